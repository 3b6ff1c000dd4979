/*
 * Collects the entity, reference month, output folder and file groups, and hands them to
 * m_geracao, which was built with this window as its view. The run reports back through the
 * GeracaoView overrides: it adds and completes rows in the file list, moves the two progress bars
 * and locks the controls. Every handler that can re-enter the event loop holds an Ocupacao, which
 * counts nesting in m_ocupada. A close that arrives while that count is above zero is put off
 * through m_fechaAoLiberar and replayed from the event loop by libera. A close during a run
 * becomes the cancel instead.
 */
#include "Gera.h"

#include "data/DataModule.h"
#include "export/Funcoes.h"
#include "platform/errors.h"
#include "platform/icons.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/systemerrors.h"
#include "registers/RegisterWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// An error that leaves a handler of the window (a database's, with its own text) is shown as the
// application shows any error that leaves an event handler: in its box, under its title.
void MostraErroDaAplicacao(const AppError& e, QWidget* dono) {
    ShowMessage(QStringLiteral("VED - IR"), SystemErrorText(e.message()), MsgIcon::Error, dono);
}

// The machine's locale reads month names in upper case on these lists.
QString maiusculas(const QString& s) { return s.toUpper(); }
} // namespace

// The window's own code runs for as long as one of these lives (handlers nest: a cancel inside a run).
class TFrmGera::Ocupacao {
  public:
    // Only the outermost guard releases the window. For example, a run raises the count to 1 and a
    // cancel inside it raises it to 2; the cancel's return brings it back to 1 with no release,
    // and the run's return brings it to 0 and calls libera.
    explicit Ocupacao(TFrmGera& janela) : m_janela(janela) { ++m_janela.m_ocupada; }
    ~Ocupacao() {
        if (--m_janela.m_ocupada == 0) m_janela.libera();
    }
    // Copying is forbidden so that each increment is matched by exactly one decrement.
    Ocupacao(const Ocupacao&) = delete;
    Ocupacao& operator=(const Ocupacao&) = delete;

  private:
    TFrmGera& m_janela;
};

// The handler that held the window is still returning (a button's click, a close event): a close
// put off meanwhile comes from the event loop.
void TFrmGera::libera() {
    if (m_fechaAoLiberar) {
        // The flag is cleared before scheduling, so a later release does not queue a second close.
        m_fechaAoLiberar = false;
        // A zero timer fires only after the handler that held the window has fully returned. The
        // recheck covers another handler that started in between. Because the timer has this
        // window as its context, it is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this] {
            if (!ocupada()) FechaJanelaFilha(this);
        });
    }
    // Emitted on every release, whether or not a close was pending.
    emit Liberada();
}

QIcon IconeEstado(int estado) {
    switch (estado) {
    case 0:
        return Icone(QStringLiteral("estado-erro"));
    case 1:
        return Icone(QStringLiteral("estado-ok"));
    case 2:
        return Icone(QStringLiteral("estado-vazio"));
    // Covers 3, "being filled", and any other value.
    default:
        return Icone(QStringLiteral("estado-andamento"));
    }
}

QString FormataEntidade(const QString& codigo) {
    QString numero;
    try {
        // A code that fails to parse throws AppError, and the raw code is then shown unchanged.
        numero = Arredonda(QStringView(codigo), 0); // whole units, halves away from zero
    } catch (const AppError&) {
        return codigo;
    }
    // The sign is removed before padding so it does not count as a digit: "-2" becomes "-" + "02".
    if (numero.startsWith(u'-')) return u'-' + Completa_zeros(numero.mid(1), 2);
    return Completa_zeros(numero, 2);
}

QString TFrmGera::PastaInicialDialogo() {
    // Where the court's import system keeps its data; this machine rarely has it, then the home folder.
    const QString pasta = NativePath(QStringLiteral("C:\\ACP2007\\- Dados - ACP 2007\\Acpd"));
    // Falls back to the home folder when that path is not an existing directory.
    return QFileInfo(pasta).isDir() ? pasta : QDir::homePath();
}

// The generator keeps a reference to this window as its view. With WA_DeleteOnClose an accepted
// close deletes the window, which is why closes wait while its code is on the stack.
TFrmGera::TFrmGera(QWidget* parent) : QWidget(parent), m_geracao(*this) {
    setObjectName(QStringLiteral("FrmGera"));
    setWindowTitle(QStringLiteral("Gerador de Arquivos"));
    setAttribute(Qt::WA_DeleteOnClose);
    montaTela();
}

TFrmGera::~TFrmGera() = default;

void TFrmGera::montaTela() {
    // The controls scroll where the screen is small (800 by 600); "&Gerar" and "Fecha&r" stay under
    // them, always in sight.
    auto* externo = new QVBoxLayout(this);
    externo->setContentsMargins(0, 0, 0, 0);
    // The scroll area takes stretch 1 in the outer layout, and its content widget resizes with it.
    rolagem = new QScrollArea(this);
    rolagem->setObjectName(QStringLiteral("rolagem"));
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto* conteudo = new QWidget(rolagem);
    rolagem->setWidget(conteudo);
    externo->addWidget(rolagem, 1);
    auto* raiz = new QVBoxLayout(conteudo);

    auto* titulo = new QLabel(QStringLiteral("Gerador de Arquivos TXT para o ACP"), this);
    QFont ft = titulo->font();
    ft.setBold(true);
    ft.setPointSize(ft.pointSize() + 4);
    titulo->setFont(ft);
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setFrameShape(QFrame::Panel);
    titulo->setFrameShadow(QFrame::Raised);
    titulo->setMinimumHeight(36);
    raiz->addWidget(titulo);

    // Row 0 holds the labels, row 1 the combos; the group box spans rows 0 to 2 of column 2; the
    // folder label and its line take rows 2 and 3 across columns 0 and 1.
    auto* grade = new QGridLayout;
    cbent = new QComboBox(this);
    cbent->setObjectName(QStringLiteral("cbent"));
    cbent->setEditable(false);
    auto* lEnt = new QLabel(QStringLiteral("Entidade"), this);
    lEnt->setBuddy(cbent);
    grade->addWidget(lEnt, 0, 0);
    grade->addWidget(cbent, 1, 0);

    CbMes = new QComboBox(this);
    CbMes->setObjectName(QStringLiteral("CbMes"));
    CbMes->setEditable(false);
    CbMes->setMaxVisibleItems(12);
    // The run receives the combo's index as op.mes, so the order of kMeses is the month number
    // counted from 0.
    for (const QString& m : kMeses) CbMes->addItem(maiusculas(m));
    auto* lMes = new QLabel(QStringLiteral("Mês de Referência"), this);
    lMes->setBuddy(CbMes);
    grade->addWidget(lMes, 0, 1);
    grade->addWidget(CbMes, 1, 1);

    box = new QGroupBox(QStringLiteral("Tipos de Arquivos a serem Gerados"), this);
    box->setObjectName(QStringLiteral("box"));
    auto* lb = new QVBoxLayout(box);
    boxAnual = new QCheckBox(QStringLiteral("Orçamento Anual"), box);
    boxMensal = new QCheckBox(QStringLiteral("Informes Mensais"), box);
    boxAnual->setChecked(true);
    boxMensal->setChecked(true);
    lb->addWidget(boxAnual);
    lb->addWidget(boxMensal);
    grade->addWidget(box, 0, 2, 3, 1);

    edtLocal = new QLineEdit(this);
    edtLocal->setObjectName(QStringLiteral("edtLocal"));
    // Read-only, so the folder reaches the field only through sbClick, whether from sb or from
    // escolhePasta.
    edtLocal->setReadOnly(true);
    auto* lLocal = new QLabel(QStringLiteral("Pasta onde os arquivos serão gerados"), this);
    lLocal->setBuddy(edtLocal);
    sb = new QToolButton(this);
    sb->setObjectName(QStringLiteral("sb"));
    sb->setIcon(Icone(QStringLiteral("pasta")));
    sb->setAutoRaise(true);
    sb->setToolTip(QStringLiteral("Selecione onde o Arquivo será Gerado"));
    sb->setAccessibleName(QStringLiteral("Escolher pasta"));
    auto* linhaLocal = new QHBoxLayout;
    linhaLocal->addWidget(edtLocal);
    linhaLocal->addWidget(sb);
    grade->addWidget(lLocal, 2, 0, 1, 2);
    grade->addLayout(linhaLocal, 3, 0, 1, 2);
    raiz->addLayout(grade);

    lstArqs = new QTreeWidget(this);
    lstArqs->setObjectName(QStringLiteral("lstArqs"));
    lstArqs->setRootIsDecorated(false);
    lstArqs->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstArqs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstArqs->setHeaderLabels({QStringLiteral("Arquivo Gerado"), QStringLiteral("Registros"), QStringLiteral("Data"),
                              QStringLiteral("Tamanho")});
    lstArqs->setColumnWidth(0, 350);
    lstArqs->setColumnWidth(1, 70);
    lstArqs->setColumnWidth(2, 80);
    lstArqs->setColumnWidth(3, 100);
    lstArqs->setAccessibleName(QStringLiteral("Arquivos gerados"));
    raiz->addWidget(lstArqs, 1);

    auto* legenda = new QHBoxLayout;
    // These state numbers are the ones IconeEstado maps, so the legend's pictures match the
    // list's.
    const std::pair<int, const char*> itens[] = {{1, "Arquivo Gerado com Sucesso"},
                                                 {0, "Arquivo Criado com Erros"},
                                                 {3, "Arquivo sendo Preenchido"},
                                                 {2, "Arquivo sem Registros"}};
    for (const auto& [estado, texto] : itens) {
        auto* figura = new QLabel(this);
        figura->setPixmap(IconeEstado(estado).pixmap(16, 16));
        figura->setAccessibleName(QString::fromUtf8(texto));
        legenda->addWidget(figura);
        legenda->addWidget(new QLabel(QString::fromUtf8(texto), this));
        legenda->addSpacing(12);
    }
    legenda->addStretch();
    raiz->addLayout(legenda);

    p1 = new QProgressBar(this);
    p1->setObjectName(QStringLiteral("p1"));
    auto* lp1 = new QLabel(QStringLiteral("Arquivo Atual"), this);
    lp1->setBuddy(p1);
    p2 = new QProgressBar(this);
    p2->setObjectName(QStringLiteral("p2"));
    auto* lp2 = new QLabel(QStringLiteral("Progresso Geral de Criação dos Arquivos de Envio ao Tribunal de Contas"), this);
    lp2->setBuddy(p2);
    for (QProgressBar* p : {p1, p2}) {
        // A range of 0..1 shows an empty bar until the run sets its totals; a 0..0 range would
        // make QProgressBar show a busy indicator instead.
        p->setRange(0, 1);
        p->setValue(0);
    }
    raiz->addWidget(lp1);
    raiz->addWidget(p1);
    raiz->addWidget(lp2);
    raiz->addWidget(p2);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    gerar = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("&Gerar"), this);
    gerar->setObjectName(QStringLiteral("gerar"));
    Fechar = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Fecha&r"), this);
    Fechar->setObjectName(QStringLiteral("Fechar"));
    botoes->addWidget(gerar);
    botoes->addWidget(Fechar);
    // The buttons sit outside the scroll area, below it. They take the style's margin on the sides
    // and bottom, and none on top since the scroll area is already above.
    const int margem = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    botoes->setContentsMargins(margem, 0, margem, margem);
    externo->addLayout(botoes);

    connect(sb, &QToolButton::clicked, this, &TFrmGera::sbClick);
    connect(gerar, &QPushButton::clicked, this, &TFrmGera::gerarClick);
    connect(Fechar, &QPushButton::clicked, this, &TFrmGera::FecharClick);
}

void TFrmGera::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The list is loaded on the first show only; later shows, such as a restore from minimized,
    // keep the current selection.
    if (m_mostrada) return;
    m_mostrada = true;
    // The query may process events while it waits for the database, so a close that arrives
    // meanwhile is put off.
    const Ocupacao ocupacao(*this);
    try {
        FormShow();
    } catch (const AppError& e) {
        MostraErroDaAplicacao(e, this);
    }
}

void TFrmGera::FormShow() {
    // The rows are read afterwards from DM->CdsAux.
    DM->Consulta(QStringLiteral("SELECT * FROM TABEMPRESA"));
    cbent->clear();
    // "00 - CONSOLIDADO" is always index 0, ahead of the table's rows.
    cbent->addItem(QStringLiteral("00 - CONSOLIDADO"));
    for (DM->CdsAux.first(); !DM->CdsAux.eof(); DM->CdsAux.next()) {
        // A code stored as " 7 " is trimmed to "7" and shown as "07 - " followed by the name, all
        // in upper case.
        const QString codigo = DM->CdsAux.asString(QStringLiteral("empresa")).trimmed();
        cbent->addItem(maiusculas(FormataEntidade(codigo) + QStringLiteral(" - ") +
                                  DM->CdsAux.asString(QStringLiteral("nome"))));
    }
    cbent->setCurrentIndex(0);
    CbMes->setCurrentIndex(0);
}

void TFrmGera::sbClick() {
    const Ocupacao ocupacao(*this);
    const QString pasta = Dialogs::instance().chooseFolder(QStringLiteral("Selecione onde o Arquivo será Gerado"),
                                                           PastaInicialDialogo(), this);
    // The field shows the folder as this machine writes it; the run takes it in the program's form.
    if (!pasta.isEmpty()) edtLocal->setText(DisplayPath(ProgramFolder(pasta)));
}

void TFrmGera::gerarClick() {
    OpcoesGeracao op;
    op.entidade = cbent->currentText();
    op.mes = CbMes->currentIndex();
    // A blank field is passed on unconverted, so the run sees it blank.
    op.local = edtLocal->text().trimmed().isEmpty() ? edtLocal->text() : ProgramFolder(edtLocal->text());
    op.anual = boxAnual->isChecked();
    op.mensal = boxMensal->isChecked();
    // From here to the run's last box and the log viewer it opens, the run is on the stack.
    const Ocupacao ocupacao(*this);
    try {
        m_geracao.Gera(op);
    } catch (const AppError& e) {
        // The run stops where it was; "Cancela&r" is the way out.
        MostraErroDaAplicacao(e, this);
    }
}

// travaInterface disables "&Gerar" at the start of a run; FecharClick and closeEvent read the same
// state.
bool TFrmGera::emExecucao() const { return !gerar->isEnabled(); }

void TFrmGera::FecharClick() {
    // An enabled "&Gerar" means no run, so the button reads "Fecha&r" and closes the window.
    if (gerar->isEnabled()) {
        FechaJanelaFilha(this);
        return;
    }
    const Ocupacao ocupacao(*this);
    try {
        m_geracao.Cancela();
    } catch (const AppError& e) {
        // Unlike MostraErroDaAplicacao, this uses the title "Erro" and the message without
        // SystemErrorText.
        ShowMessage(QStringLiteral("Erro"), e.message(), MsgIcon::Error, this);
    }
}

void TFrmGera::Interrompe() {
    const Ocupacao ocupacao(*this);
    m_geracao.Interrompe();
}

void TFrmGera::closeEvent(QCloseEvent* event) {
    // Closing during a run (or after an error stopped one) is the cancel: the window never goes
    // away under a running generator, and no export file is left open.
    if (!gerar->isEnabled()) {
        event->ignore();
        // With "&Gerar" disabled, FecharClick goes straight to the cancel, and the window stays
        // open.
        FecharClick();
        return;
    }
    // Its own code is still on the stack (a run's last box, the folder dialog): the window closes
    // once that has returned.
    if (ocupada()) {
        event->ignore();
        m_fechaAoLiberar = true;
        return;
    }
    // Accepting deletes the window because of WA_DeleteOnClose.
    event->accept();
}

// ---- GeracaoView ----

int TFrmGera::adicionaArquivo(const QString& nome) {
    auto* item = new QTreeWidgetItem(lstArqs, QStringList{nome});
    item->setIcon(0, IconeEstado(3));
    // Every new row starts in state 3, "being filled", and that state is also stored under
    // UserRole so it can be read back.
    item->setData(0, Qt::UserRole, 3);
    lstArqs->scrollToItem(item);
    lstArqs->setFocus();
    // The row index returned here is the one the run passes back to completaArquivo and
    // legendaArquivo.
    return lstArqs->indexOfTopLevelItem(item);
}

QString TFrmGera::legendaArquivo(int linha) const {
    QTreeWidgetItem* item = lstArqs->topLevelItem(linha);
    // An index outside the list yields an empty string.
    return item ? item->text(0) : QString();
}

void TFrmGera::completaArquivo(int linha, const QString& registros, const QString& data, const QString& tamanho,
                               int estado) {
    QTreeWidgetItem* item = lstArqs->topLevelItem(linha);
    // A stale index, such as one from before limpaArquivos, is ignored.
    if (!item) return;
    item->setText(1, registros);
    item->setText(2, data);
    item->setText(3, tamanho);
    item->setIcon(0, IconeEstado(estado));
    item->setData(0, Qt::UserRole, estado);
}

void TFrmGera::limpaArquivos() { lstArqs->clear(); }

void TFrmGera::p1Define(int total, int feitos) {
    // A total of 0 still gives the range 0..1, which keeps the bar from turning into a busy
    // indicator.
    p1->setRange(0, std::max(1, total));
    p1->setValue(feitos);
}
// The increment is capped at the maximum. With a total of 3, three advances reach 3 and a fourth
// leaves it at 3.
void TFrmGera::p1Avanca() { p1->setValue(std::min(p1->maximum(), p1->value() + 1)); }
void TFrmGera::p2Define(int total, int feitos) {
    p2->setRange(0, std::max(1, total));
    p2->setValue(feitos);
}
void TFrmGera::p2Avanca() { p2->setValue(std::min(p2->maximum(), p2->value() + 1)); }

void TFrmGera::travaInterface(bool travada) {
    // This enabled state is what emExecucao, FecharClick and closeEvent read to tell whether a run
    // is on.
    gerar->setEnabled(!travada);
    Fechar->setText(travada ? QStringLiteral("Cancela&r") : QStringLiteral("Fecha&r"));
    emit HabilitaBotoes(!travada);
    // edtLocal is not in the list because it is read-only in any case; lstArqs stays usable during
    // a run.
    for (QWidget* w : std::initializer_list<QWidget*>{cbent, CbMes, sb, box}) w->setEnabled(!travada);
    // Each lock pushes one override cursor.
    if (travada)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        cursorPadrao();
}

void TFrmGera::cursorPadrao() {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

// Lets the window redraw during the run. Events handled here can re-enter the window's handlers,
// which is why the Ocupacao guards exist.
void TFrmGera::processaMensagens() { QApplication::processEvents(); }

void TFrmGera::focaMes() { CbMes->setFocus(); }
void TFrmGera::focaLocal() { edtLocal->setFocus(); }
// Goes through sbClick, so the dialog holds the window the same way.
void TFrmGera::escolhePasta() { sbClick(); }
void TFrmGera::abreLog() { emit MostraLog(); }
