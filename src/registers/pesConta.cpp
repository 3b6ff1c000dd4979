#include "pesConta.h"

#include "RegisterFiles.h"

#include "platform/datapacket.h"
#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/paths.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TFrmPesConta* FrmPesConta = nullptr;

namespace {
QPushButton* botao(const QString& nome, const QString& texto, QStyle::StandardPixmap figura, QWidget* pai) {
    auto* b = new QPushButton(pai->style()->standardIcon(figura), texto, pai);
    b->setObjectName(nome);
    b->setFixedSize(123, 40);
    QFont f(QStringList{QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")}, 8);
    b->setFont(f);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    return b;
}
} // namespace

TFrmPesConta::TFrmPesConta(QWidget* parent) : QDialog(parent), cdsxml(CamposElenco()) {
    FrmPesConta = this;
    setObjectName(QStringLiteral("FrmPesConta"));
    setWindowTitle(QStringLiteral("Pesquisa Contas do Tribunal"));
    setModal(true);
    // Only the accounts of the chart's last level are offered.
    cdsxml.setFilterEquals(QStringLiteral("ULT_NIVEL"), QStringLiteral("S"));
    montaTela();
    resize(640, 480);
    // Centred on the screen, not on the window that opens it.
    if (QScreen* tela = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}

TFrmPesConta::~TFrmPesConta() {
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
    edtpes->setFixedWidth(481 - 22);
    edtpes->setAccessibleName(QStringLiteral("Pesquisa"));
    // Typed letters become capitals.
    connect(edtpes, &QLineEdit::textEdited, this, [this](const QString& texto) {
        const QString maiusculo = texto.toUpper();
        if (maiusculo == texto) return;
        const int pos = edtpes->cursorPosition();
        edtpes->setText(maiusculo);
        edtpes->setCursorPosition(pos);
    });
    pes = new QToolButton(barra);
    pes->setObjectName(QStringLiteral("pes"));
    pes->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    pes->setFixedSize(22, 22);
    pes->setToolTip(QStringLiteral("Pesquisar"));
    pes->setAccessibleName(QStringLiteral("Pesquisar"));
    pes->setCursor(Qt::PointingHandCursor);
    linha->addWidget(edtpes);
    linha->addWidget(pes);
    linha->addStretch();
    lb->addLayout(linha);
    raiz->addWidget(barra);

    DBGrid1 = new GradeConta(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DataSource1 = new ModeloTabela(&cdsxml,
                                   {{QStringLiteral("SEQ"), QStringLiteral("Código"), 0},
                                    {QStringLiteral("CONTA"), QStringLiteral("Elenco"), 130},
                                    {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 228},
                                    {QStringLiteral("ULT_NIVEL"), QStringLiteral("Último Nível"), 0}},
                                   this);
    DBGrid1->setModel(DataSource1);
    DBGrid1->setColumnWidth(1, 130);
    DBGrid1->setColumnWidth(2, 228);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->setAccessibleName(QStringLiteral("Contas do Tribunal"));
    raiz->addWidget(DBGrid1, 1);

    auto* rodape = new QWidget(this);
    rodape->setFixedHeight(48);
    auto* lr = new QHBoxLayout(rodape);
    lr->setContentsMargins(4, 4, 4, 4);
    lr->addStretch();
    btnconfirmar = botao(QStringLiteral("btnconfirmar"), QStringLiteral("&Confirmar"),
                         QStyle::SP_DialogApplyButton, rodape);
    btnfechar =
        botao(QStringLiteral("btnfechar"), QStringLiteral("&Fechar"), QStyle::SP_DialogCloseButton, rodape);
    lr->addWidget(btnconfirmar);
    lr->addWidget(btnfechar);
    raiz->addWidget(rodape);

    connect(pes, &QToolButton::clicked, this, &TFrmPesConta::pesClick);
    connect(btnconfirmar, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnfechar, &QPushButton::clicked, this, &TFrmPesConta::btnfecharClick);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual) {
                if (atual.isValid()) cdsxml.setRecNo(atual.row() + 1);
                DataSource1->avisaIndicador();
            });
}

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
    if (!QFileInfo(NativePath(caminho)).isFile()) {
        problema = QStringLiteral("Arquivo do Elenco de Contas do Tribunal não encontrado:\n") +
                   DisplayPath(caminho);
    } else {
        try {
            cdsxml.close();
            LoadDataPacketFixed(cdsxml, NativePath(caminho));
            cdsxml.open();
        } catch (const AppError& e) {
            problema = e.message();
        }
    }
    DataSource1->recarrega();
    if (problema.isEmpty()) {
        cdsxml.first();
        sincronizaGrade();
        return;
    }
    // Without the chart there is nothing to pick: the window closes with the result cancel, once it
    // has been shown (the modal loop must be running to see it close).
    QMetaObject::invokeMethod(
        this,
        [this, problema] {
            ShowMessage(QStringLiteral("Atenção"), problema, MsgIcon::Warning, this);
            reject();
        },
        Qt::QueuedConnection);
}

void TFrmPesConta::sincronizaGrade() {
    const int linha = cdsxml.recNo() - 1;
    if (linha >= 0 && linha < DataSource1->rowCount()) DBGrid1->setCurrentIndex(DataSource1->index(linha, 0));
}

QString TFrmPesConta::SeqAtual() const {
    if (!cdsxml.active() || cdsxml.isEmpty()) return {};
    return cdsxml.value(QStringLiteral("SEQ")).asString();
}

void TFrmPesConta::pesClick() {
    const QString texto = edtpes->text();
    if (texto.trimmed().isEmpty() || !cdsxml.active()) return;
    if (RadioButton1->isChecked()) {
        // The court number: the row whose number equals the number typed.
        bool ok = false;
        const qlonglong numero = texto.trimmed().toLongLong(&ok);
        if (!ok) {
            ShowMessage(QStringLiteral("VED - IR"), QStringLiteral("'%1' não é um número válido.").arg(texto),
                        MsgIcon::Error, this);
            return;
        }
        const int seq = cdsxml.fieldIndex(QStringLiteral("SEQ"));
        for (int i = 0; i < cdsxml.recordCount(); ++i) {
            const Value& v = cdsxml.visibleRow(i)[seq];
            if (!v.isNull() && v.asInteger() == numero) {
                cdsxml.setRecNo(i + 1);
                sincronizaGrade();
                return;
            }
        }
        return;
    }
    // The chart code or the title: the first row that begins with the text as typed, whatever the case.
    const int campo =
        cdsxml.fieldIndex(RadioButton2->isChecked() ? QStringLiteral("CONTA") : QStringLiteral("DESCRICAO"));
    for (int i = 0; i < cdsxml.recordCount(); ++i) {
        if (cdsxml.visibleRow(i)[campo].asString().startsWith(texto, Qt::CaseInsensitive)) {
            cdsxml.setRecNo(i + 1);
            sincronizaGrade();
            return;
        }
    }
}

void TFrmPesConta::btnfecharClick() {
    reject();
}
