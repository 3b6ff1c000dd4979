#pragma once
// What the four register windows share: a grid over the working table `Cdsxml` loaded from the
// register file, a browse mode and an edit mode (the window is in browse mode exactly when
// "&Alterar" is enabled), the close button that closes in browse mode and cancels in edit mode, and
// the register save that rewrites the whole file from the scratch table `CdsMemoria`.
#include "RegisterGrid.h"
#include "platform/messages.h"

#include <QByteArray>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <initializer_list>

class QLabel;
class QLineEdit;
class TravaRegistro;

// The look that the register windows, the account classification and its search share: the buttons
// of the bars with their pictures, the header strip and the bottom bar. (Colours and fonts: RegisterGrid.h.)
enum class FiguraBotao { Incluir, Alterar, Excluir, Confirmar, Fechar };
QIcon IconeBotao(FiguraBotao figura);
// A button of a window's bars: 123 by 40, its picture beside the caption, Verdana 8 point; it lights
// up under the mouse and shows the hand cursor.
QToolButton* BotaoJanela(QWidget* pai, const QString& nome, const QString& legenda, FiguraBotao figura);
// Connects a button of a window's bars to its handler. A press that comes while code of the program
// waits for the database (only an accessibility tool's can: the wait drops the user's clicks) starts
// nothing in the middle of that code's call.
void AoClicar(QToolButton* botao, QObject* dono, std::function<void()> acao);
// A caption with its "&" mnemonic; screen readers and tooltips get the plain words.
void DefineLegenda(QToolButton* botao, const QString& legenda);
// Closes a window, with the frame around it when it is a child of the main window (else the empty
// frame would stay on screen).
void FechaJanelaFilha(QWidget* janela);
// The small picture button at the right end of a search box.
// Gives a search box its width where there is room, and lets it narrow on a small screen (down to
// a few characters) so that the search button at its right end stays in sight.
void LarguraPesquisa(QLineEdit* caixa, int largura);
QToolButton* BotaoPesquisa(QWidget* pai, const QString& nome);
// The header strip across the top: 25 high, bold MS Sans Serif 8 point, left-aligned.
QLabel* CabecalhoJanela(QWidget* pai, const QString& texto);
// The bottom bar, 48 high, with the buttons given aligned to the right (the last one rightmost).
QWidget* BarraInferior(QWidget* pai, std::initializer_list<QWidget*> botoes);

// How one register window differs from the others.
struct DefinicaoRegistro {
    QString arquivo; // the register file ("ORDENADOR_VEDIR.XML")
    QVector<FieldDef> campos;
    QVector<ColunaRegistro> colunas;
    QString titulo;                    // window caption
    QString cabecalho;                 // header text
    bool incluirExcluir = false;       // the bar has "&Incluir" and "&Excluir" besides "&Alterar"
    QString legendaFechar;             // the close button's caption when the window opens
    bool alterarExigeRegistro = false; // "&Alterar" on an empty register warns instead of editing
    bool cancelaRecarrega = true;      // a cancel reloads the file
    QString msgExcluido;               // the message after "&Excluir", with its caption and icon
    QString legendaExcluido;
    MsgIcon iconeExcluido = MsgIcon::Warning;
    QStringList copiaTipada; // fields the save copies as typed values rather than by their text
};

class TFrmRegistro : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmRegistro(DefinicaoRegistro definicao, QWidget* parent = nullptr);
    ~TFrmRegistro() override;

    const DefinicaoRegistro& definicao() const { return m_def; }
    // Browse mode: "&Alterar" is enabled.
    bool modoConsulta() const { return btnalterar->isEnabled(); }
    // The register could not be loaded: only closing is left, so that nothing overwrites the file.
    bool registroIndisponivel() const { return m_indisponivel; }

    DataTable Cdsxml;
    DataTable CdsMemoria;
    RegisterModel* DsXml = nullptr;
    RegisterGrid* DBGrid1 = nullptr;
    QLabel* Cabecalho = nullptr;
    QToolButton* BtnIncluir = nullptr;
    QToolButton* btnalterar = nullptr;
    QToolButton* BtnExcluir = nullptr;
    QToolButton* btnconfirmar = nullptr;
    QToolButton* btnfechar = nullptr;

  public slots:
    void BtnIncluirClick();
    void btnalterarClick();
    void BtnExcluirClick();
    void btnconfirmarClick();
    void btnfecharClick();

  protected:
    virtual void FormShow();
    void FormClose();
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

    // Pieces of the pattern.
    void carrega();           // closes Cdsxml and loads the register file into it
    void criaVazioSeFaltar(); // writes the empty register when its file is missing
    void entraEdicao();
    void voltaConsulta(); // the close button in edit mode
    // The register save; with recarrega false it stops once the file is written (the seeding). It
    // writes only while the file is still the one loaded (see TravaRegistro), held by the given lock or
    // by one of its own.
    void GravaRegistro(bool recarrega = true, TravaRegistro* trava = nullptr);
    // Closes the window (its frame when it is a child window of the main window).
    void fechaJanela();
    // Runs a handler; an error it raises is reported and abandons the rest of it.
    bool executa(const std::function<void()>& acao);
    void marcaIndisponivel();

  private:
    void montaTela();
    DefinicaoRegistro m_def;
    QByteArray m_assinatura; // of the register file as last loaded
    bool m_indisponivel = false;
    bool m_mostrada = false;
};
