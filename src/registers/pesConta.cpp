/*
 * Runs a modal dialog for choosing an account from the court chart. The constructor filters cdsxml
 * to last-level rows and lays out the search bar, the grid and the bottom bar. The first show
 * loads the chart file; if the file is missing or unreadable, a queued message follows and the
 * dialog is rejected. The search button moves the grid to the first visible row matching the typed
 * number, chart code or title. "&Confirmar" accepts and "&Fechar" rejects, and the caller reads
 * the choice through SeqAtual.
 */
#include "pesConta.h"

#include "RegisterFiles.h"
#include "RegisterWindow.h"

#include "platform/datapacket.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/value.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Set by the constructor; the destructor clears it only while it still points at that instance.
TFrmPesConta* FrmPesConta = nullptr;

// The filter is set before any data is loaded, so the rows the load brings in are filtered from
// the start.
TFrmPesConta::TFrmPesConta(QWidget* parent) : QDialog(parent), cdsxml(CamposElenco()) {
    FrmPesConta = this;
    setObjectName(QStringLiteral("FrmPesConta"));
    setWindowTitle(QStringLiteral("Pesquisa Contas do Tribunal"));
    setModal(true);
    // Only the accounts of the chart's last level are offered.
    cdsxml.setFilterEquals(QStringLiteral("ULT_NIVEL"), QStringLiteral("S"));
    montaTela();
    // Resizing comes first because the centring below uses rect(). At 640 by 480, the top-left
    // lands 320 and 240 pixels from the screen centre.
    resize(640, 480);
    // Centred on the screen, not on the window that opens it.
    if (QScreen* tela = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}

// Clearing the grid's model comes before child destruction, while cdsxml still exists.
TFrmPesConta::~TFrmPesConta() {
    // The grid goes with the window's children; it must not outlive the chart it shows.
    DBGrid1->setRegisterModel(nullptr);
    if (FrmPesConta == this) FrmPesConta = nullptr;
}

void TFrmPesConta::montaTela() {
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    auto* barra = new QWidget(this);
    barra->setFixedHeight(48);
    auto* lb = new QVBoxLayout(barra);
    lb->setContentsMargins(7, 2, 7, 2);
    lb->setSpacing(2);
    auto* radios = new QHBoxLayout;
    RadioButton1 = new QRadioButton(QStringLiteral("Código"), barra);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("Elenco"), barra);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton3 = new QRadioButton(QStringLiteral("Descrição"), barra);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    radios->addWidget(RadioButton1);
    radios->addWidget(RadioButton2);
    radios->addWidget(RadioButton3);
    radios->addStretch();
    lb->addLayout(radios);
    auto* linha = new QHBoxLayout;
    linha->setSpacing(0);
    edtpes = new QLineEdit(barra);
    edtpes->setObjectName(QStringLiteral("edtpes"));
    // The box leaves room for the 22-pixel search button: 481 - 22 = 459 at most, and 120 at
    // least.
    LarguraPesquisa(edtpes, 481 - 22);
    edtpes->setAccessibleName(QStringLiteral("Pesquisa"));
    // Typed letters become capitals.
    connect(edtpes, &QLineEdit::textEdited, this, [this](const QString& texto) {
        const QString maiusculo = texto.toUpper();
        // Already-capital text returns early, so the cursor is not disturbed.
        if (maiusculo == texto) return;
        const int pos = edtpes->cursorPosition();
        edtpes->setText(maiusculo);
        // setText moves the cursor to the end; putting back the old position keeps typing in the
        // middle of the text in place.
        edtpes->setCursorPosition(pos);
    });
    pes = BotaoPesquisa(barra, QStringLiteral("pes"));
    linha->addWidget(edtpes, 1);
    linha->addWidget(pes);
    linha->addStretch();
    lb->addLayout(linha);
    raiz->addWidget(barra);

    DBGrid1 = new RegisterGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DataSource1 =
        new RegisterModel(cdsxml,
                          {{QStringLiteral("SEQ"), QStringLiteral("Código"), 0, true, {}, {}},
                           {QStringLiteral("CONTA"), QStringLiteral("Elenco"), 130, true, {}, {}},
                           {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 228, true, {}, {}},
                           {QStringLiteral("ULT_NIVEL"), QStringLiteral("Último Nível"), 0, true, {}, {}}},
                          this);
    DBGrid1->setRegisterModel(DataSource1);
    DBGrid1->setAccessibleName(QStringLiteral("Contas do Tribunal"));
    raiz->addWidget(DBGrid1, 1);

    btnconfirmar = BotaoJanela(this, QStringLiteral("btnconfirmar"), QStringLiteral("&Confirmar"),
                               FiguraBotao::Confirmar);
    btnfechar =
        BotaoJanela(this, QStringLiteral("btnfechar"), QStringLiteral("&Fechar"), FiguraBotao::Fechar);
    raiz->addWidget(BarraInferior(this, {btnconfirmar, btnfechar}));

    connect(pes, &QToolButton::clicked, this, &TFrmPesConta::pesClick);
    // Confirm accepts directly with the current row; the caller then reads SeqAtual.
    connect(btnconfirmar, &QToolButton::clicked, this, &QDialog::accept);
    connect(btnfechar, &QToolButton::clicked, this, &TFrmPesConta::btnfecharClick);
}

// Only the first show loads the chart; m_mostrada stops later shows from reloading it.
void TFrmPesConta::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_mostrada) return;
    m_mostrada = true;
    FormShow();
}

void TFrmPesConta::FormShow() {
    edtpes->setFocus();
    const QString caminho = CaminhoElenco();
    QString problema;
    // A missing file or an AppError from the load only fills problema; any other exception
    // propagates.
    if (!QFileInfo(NativePath(caminho)).isFile()) {
        problema = QStringLiteral("Arquivo do Elenco de Contas do Tribunal não encontrado:\n") +
                   QuoteForMessage(DisplayPath(caminho));
    } else {
        try {
            DataSource1->recarrega([this, &caminho] {
                cdsxml.close();
                LoadDataPacketFixed(cdsxml, NativePath(caminho));
                cdsxml.open();
                cdsxml.first();
            });
        } catch (const AppError& e) {
            problema = e.message();
        }
    }
    if (problema.isEmpty()) return;
    // Without the chart there is nothing to pick: the window closes with the result cancel, once it
    // has been shown (the modal loop must be running to see it close).
    QMetaObject::invokeMethod(
        this,
        [this, problema] {
            // The message is parented to the dialog, and reject then ends the modal loop with the
            // result Rejected.
            ShowMessage(QStringLiteral("Atenção"), problema, MsgIcon::Warning, this);
            reject();
        },
        Qt::QueuedConnection);
}

QString TFrmPesConta::SeqAtual() const {
    // An inactive table, or one with no visible row, gives an empty string.
    if (!cdsxml.active() || cdsxml.isEmpty()) return {};
    return cdsxml.value(QStringLiteral("SEQ")).asString();
}

void TFrmPesConta::pesClick() {
    const QString texto = edtpes->text();
    // Blank text, or a chart that did not load, starts no search.
    if (texto.trimmed().isEmpty() || !cdsxml.active()) return;
    if (RadioButton1->isChecked()) {
        // The court number: the row whose number equals the number typed.
        qint64 numero = 0;
        try {
            // Text that does not parse as a number shows the AppError's message and searches
            // nothing.
            numero = StrToInt64(texto);
        } catch (const AppError& e) {
            ShowMessage(QStringLiteral("VED - IR"), e.message(), MsgIcon::Error, this);
            return;
        }
        const int seq = cdsxml.fieldIndex(QStringLiteral("SEQ"));
        for (int i = 0; i < cdsxml.recordCount(); ++i) {
            const Value& v = cdsxml.visibleRow(i)[seq];
            // Null SEQ values are skipped, and the first match wins. With no match, the cursor
            // stays where it was.
            if (!v.isNull() && v.asInteger() == numero) {
                DataSource1->localiza(i);
                return;
            }
        }
        return;
    }
    // The chart code or the title: the first row that begins with the text as typed, whatever the case.
    const int campo =
        cdsxml.fieldIndex(RadioButton2->isChecked() ? QStringLiteral("CONTA") : QStringLiteral("DESCRICAO"));
    for (int i = 0; i < cdsxml.recordCount(); ++i) {
        // The match is a case-insensitive prefix, so typing "abc" finds a row starting "ABCD".
        // Rows are scanned in visible order, and with no match nothing moves.
        if (cdsxml.visibleRow(i)[campo].asString().startsWith(texto, Qt::CaseInsensitive)) {
            DataSource1->localiza(i);
            return;
        }
    }
}

// Rejecting gives the caller the result Rejected, so whatever row is current is not taken as a
// choice.
void TFrmPesConta::btnfecharClick() {
    reject();
}
