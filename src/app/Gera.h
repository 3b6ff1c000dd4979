#pragma once
// The generator window: entity, reference month, output folder and groups of files; the list of
// files written with their state; the progress of the current file and of the run; "&Gerar" and
// "Fecha&r", which reads "Cancela&r" while a run goes on.
#include "export/Geracao.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QCheckBox;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QProgressBar;
class QPushButton;
class QScrollArea;

class TFrmGera : public QWidget, public GeracaoView {
    Q_OBJECT
  public:
    explicit TFrmGera(QWidget* parent = nullptr);
    ~TFrmGera() override;

    QComboBox* cbent = nullptr;
    QComboBox* CbMes = nullptr;
    QGroupBox* box = nullptr;
    QCheckBox* boxAnual = nullptr;  // item 0, "Orçamento Anual"
    QCheckBox* boxMensal = nullptr; // item 1, "Informes Mensais"
    QLineEdit* edtLocal = nullptr;
    QToolButton* sb = nullptr;
    QTreeWidget* lstArqs = nullptr;
    QProgressBar* p1 = nullptr;
    QProgressBar* p2 = nullptr;
    QPushButton* gerar = nullptr;
    QPushButton* Fechar = nullptr;
    QScrollArea* rolagem = nullptr; // everything above "&Gerar" and "Fecha&r"

    Geracao& geracao() { return m_geracao; }
    // Whether a run is going on (or stopped by an error and not yet cancelled): "&Gerar" is disabled.
    bool emExecucao() const;
    // Whether the window's own code is on the stack: a run up to its last box and the log viewer it
    // opens, a cancel with its box, the folder dialog, an error box. Meanwhile nothing may close or
    // destroy the window: a close is put off until it is free (Liberada).
    bool ocupada() const { return m_ocupada > 0; }
    // The folder dialog's starting folder.
    static QString PastaInicialDialogo();

  signals:
    // The main window's side buttons and "&Sair": disabled while a run goes on, enabled at its end.
    void HabilitaBotoes(bool habilita);
    // A run ended with validation entries: the last log is to be shown.
    void MostraLog();
    // The window's own code has returned: it may be closed or destroyed again.
    void Liberada();

  public slots:
    void FormShow();
    void sbClick();
    void gerarClick();
    void FecharClick();
    // Ends a run for the end of the program: as "Cancela&r", but the file being written is dropped,
    // not closed under its name (see Geracao::Interrompe). Does nothing when no run is going on.
    void Interrompe();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // GeracaoView
    int adicionaArquivo(const QString& nome) override;
    QString legendaArquivo(int linha) const override;
    void completaArquivo(int linha, const QString& registros, const QString& data, const QString& tamanho,
                         int estado) override;
    void limpaArquivos() override;
    void p1Define(int total, int feitos) override;
    void p1Avanca() override;
    void p2Define(int total, int feitos) override;
    void p2Avanca() override;
    void travaInterface(bool travada) override;
    void processaMensagens() override;
    void cursorPadrao() override;
    void focaMes() override;
    void focaLocal() override;
    void escolhePasta() override;
    void abreLog() override;

  private:
    class Ocupacao;
    void montaTela();
    void libera();
    Geracao m_geracao;
    bool m_mostrada = false;
    int m_ocupada = 0;
    bool m_fechaAoLiberar = false; // a close came while the window was busy
};

// An entity code as the entity list shows it, in the number form "#00": at least two digits, a
// negative code's sign in front ("07", "123", "-02"); a code that is not a number stays as it is.
QString FormataEntidade(const QString& codigo);

// The picture of a file's state in the list (0 with errors, 1 success, 2 without records, 3 being filled).
QIcon IconeEstado(int estado);
