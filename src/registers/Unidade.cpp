#include "Unidade.h"

#include "RegisterFiles.h"
#include "data/DataModule.h"
#include "platform/errors.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

TFrmUnidade* FrmUnidade = nullptr;

namespace {
DefinicaoRegistro definicaoUnidade() {
    DefinicaoRegistro d;
    d.arquivo = ArquivoUnidade;
    d.campos = CamposUnidade();
    d.colunas = {
        {QStringLiteral("CNPJ"), QStringLiteral("CNPJ"), 127, true, {}, {}},
        {QStringLiteral("NOME"), QStringLiteral("Nome"), 357, true, {}, {}},
        {QStringLiteral("DDD"), QStringLiteral("DDD"), 0, false, {}, {}},
        {QStringLiteral("TELEFONE"), QStringLiteral("Telefone"), 0, false, {}, {}},
        {QStringLiteral("FAX"), QStringLiteral("Fax"), 0, false, {}, {}},
        {QStringLiteral("TIPO_LOGRADOURO"), QStringLiteral("Tipo Logr."), 0, false, {}, {}},
        {QStringLiteral("LOGRADOURO"), QStringLiteral("Logradouro"), 0, false, {}, {}},
        {QStringLiteral("COMPLEMENTO"), QStringLiteral("Complemento"), 0, false, {}, {}},
        {QStringLiteral("BAIRRO"), QStringLiteral("Bairro"), 0, false, {}, {}},
        {QStringLiteral("NUMERO"), QStringLiteral("Numero"), 0, false, {}, {}},
        {QStringLiteral("CEP"), QStringLiteral("CEP"), 0, false, {}, {}},
        {QStringLiteral("PERC_PESSOAL"), QStringLiteral("Perc. Despesa Pessoal"), 0, false, {}, {}},
        {QStringLiteral("PERC_EDUCACAO"), QStringLiteral("Perc. Despesa Educação"), 0, false, {}, {}},
        {QStringLiteral("EMAIL"), QStringLiteral("E-mail Responsável"), 0, false, {}, {}},
        {QStringLiteral("SITE"), QStringLiteral("Site"), 0, false, {}, {}},
    };
    d.titulo = QStringLiteral("Parâmetros da Unidade Gestora");
    d.cabecalho = QStringLiteral("Configuração dos Parâmetros da Unidade Gestora");
    d.incluirExcluir = false;
    d.legendaFechar = QStringLiteral("&Fechar");
    d.alterarExigeRegistro = false;
    // A cancel keeps the changes on screen; the next "&Confirmar" saves them.
    d.cancelaRecarrega = false;
    return d;
}
} // namespace

TFrmUnidade::TFrmUnidade(QWidget* parent) : TFrmRegistro(definicaoUnidade(), parent) {
    setObjectName(QStringLiteral("FrmUnidade"));
    FrmUnidade = this;
    DsXml->AfterInsert = [this] { CdsxmlAfterInsert(); };
}

TFrmUnidade::~TFrmUnidade() {
    if (FrmUnidade == this) FrmUnidade = nullptr;
}

void TFrmUnidade::CdsxmlAfterInsert() {
    if (CdsxmlTag != 1) DsXml->cancel();
}

void TFrmUnidade::FormShow() {
    if (ExisteRegistro(definicao().arquivo)) {
        carrega();
        return;
    }
    // Seeds the register with the entity's CNPJ and name, then reopens the window on it.
    struct Semeadura {
        int& tag;
        ~Semeadura() { tag = 0; }
    } semeadura{CdsxmlTag};
    CdsxmlTag = 1;
    if (!DM) throw AppError(QStringLiteral("Não há conexão com o banco de dados."));
    DM->Consulta(QStringLiteral("select CGC,clnt1 from cadcli"));
    DM->CdsAux.first();

    Cdsxml.close();
    // Another workstation created the register first: it is loaded as it is, never seeded twice.
    if (!CriaRegistroVazio(definicao().arquivo, definicao().campos)) {
        carrega();
        return;
    }
    carrega();
    DsXml->append();
    auto copia = [this](const char* campo, const char* coluna) {
        const int f = Cdsxml.requireField(QString::fromLatin1(campo));
        Cdsxml.setValue(f,
                        ValorDoTexto(Cdsxml.fields()[f], DM->CdsAux.asString(QString::fromLatin1(coluna))));
    };
    copia("CNPJ", "CGC");
    copia("NOME", "CLNT1");
    DsXml->post();
    GravaRegistro(false);
    CdsxmlTag = 0;
    // The window must not go away inside its own show handling: the replacement waits for the event loop.
    QTimer::singleShot(0, this, [this] { reabre(); });
}

void TFrmUnidade::reabre() {
    // As the frame's child window, the main window's switch closes and destroys this window before
    // it opens the new one; anywhere else the window closes itself first.
    auto* quadro = qobject_cast<QMdiSubWindow*>(parentWidget());
    QMdiArea* area = quadro ? quadro->mdiArea() : nullptr;
    QMdiSubWindow* atual = area ? area->currentSubWindow() : nullptr;
    if (area && !atual) {
        const QList<QMdiSubWindow*> filhas = area->subWindowList(QMdiArea::ActivationHistoryOrder);
        atual = filhas.isEmpty() ? nullptr : filhas.last();
    }
    if (!quadro || atual != quadro) fechaJanela();
    emit Reabrir();
}
