#pragma once
// The main window: a maximised multiple-document frame with the top bar, the side bar that opens
// the generator, the register windows and the last validation log, and the status bar.
#include <QMainWindow>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QStatusBar;
class QToolButton;
class QUrl;

// The windows that the side buttons open as the frame's one child window.
enum class JanelaFilha { Gera, Unidade, Ordenador, Conta, Legis, Fundada };
inline constexpr int QtdJanelasFilhas = 6;

// Creates a new child window; the frame takes it over.
using FabricaJanela = std::function<QWidget*()>;
// The factory that the program uses for each child window (the table is in Principal.cpp).
FabricaJanela FabricaPadrao(JanelaFilha janela);

class TFrmPrincipalJurn : public QMainWindow {
    Q_OBJECT
  public:
    explicit TFrmPrincipalJurn(QWidget* parent = nullptr);
    ~TFrmPrincipalJurn() override;

    QMdiArea* mdiArea() const { return m_mdi; }
    // The child window of the frame, or nullptr when none is open.
    QMdiSubWindow* activeChild() const;
    // Replaces the factory of one child window.
    void setFabrica(JanelaFilha janela, FabricaJanela fabrica);
    // Connects the signals of a child window to this window, as the switch does for each window it
    // creates: the generator locks the buttons during a run and asks for the log, the managing-unit
    // register asks to be reopened. Other widgets are left alone.
    void conectaFilha(QWidget* filha);
    // Enables or disables the seven side buttons and "&Sair" (locked while a generation run goes on).
    void HabilitaBotoes(bool habilita);

    // The web sites of the court (its logo) and of the maker (its logo, name and address label).
    static QUrl SiteTribunal();
    static QUrl SiteFabricante();

    // Controls that other windows use.
    QToolButton* SBGerar = nullptr;
    QToolButton* sblog = nullptr;
    QToolButton* SbUnidade = nullptr;
    QToolButton* sbOrdenador = nullptr;
    QToolButton* sbconta = nullptr;
    QToolButton* sblegis = nullptr;
    QToolButton* sbdivida = nullptr;
    QToolButton* SPFechar = nullptr;
    QStatusBar* StsMain = nullptr;
    QLabel* Exerc = nullptr;
    QLabel* Vrs = nullptr;

  public slots:
    void SBGerarClick();
    void SbUnidadeClick();
    void sbOrdenadorClick();
    void sbcontaClick();
    void sblegisClick();
    void sbdividaClick();
    void sblogClick();
    void SPFecharClick();
    void Image1Click(); // the maker's logo, name and address label
    void Image2Click(); // the court's logo
    // Ends the program in order, as the close box does, and leaves the message loop with the exit
    // code 0 (a termination signal: SIGTERM, SIGINT, SIGHUP).
    void Encerra();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* event) override;
    // Closing the main window ends the program: a generation run is cancelled as "Cancela&r" does (the
    // log so far saved), except that the file being written is dropped and its former file kept; an
    // open transaction of the account classification is rolled back, and from then on no message box
    // or question opens.
    void closeEvent(QCloseEvent* event) override;

  private:
    void FormCreate();
    void FormShow();
    void montaTela();
    QWidget* montaBarraSuperior();
    QWidget* montaBarraLateral();
    void montaBarraStatus();
    void abreJanela(JanelaFilha janela);
    void destroiFilho(QMdiSubWindow* filho);
    // What the side bar or "&Sair" asked of the child window: another window in its place (janela)
    // or, without one, its close.
    struct Pedido {
        std::optional<JanelaFilha> janela;
    };
    // Carries out a request, or keeps it (the last one wins) while the child window's own code is
    // still on the stack: a generator's run up to its last box, or any handler under a modal box or
    // dialog. It is carried out once that code has returned. False when it was kept.
    bool atende(const Pedido& pedido);
    bool filhaOcupada(QMdiSubWindow* filha) const;
    void retomaPedido();
    void fechaFilha(QMdiSubWindow* filha);
    std::optional<Pedido> m_pedido;

    QMdiArea* m_mdi = nullptr;
    std::array<FabricaJanela, QtdJanelasFilhas> m_fabricas;
    bool m_encerrando = false;
    void preparaEncerramento();
};

extern TFrmPrincipalJurn* FrmPrincipalJurn;
