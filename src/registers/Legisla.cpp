/*
 * Defines the legislation register and passes it to TFrmRegistro. The definition holds its file,
 * three fields and three grid columns, with ARQUIVO 451 pixels wide. The global FrmLegis points at
 * the window from its construction until its own destruction.
 */
#include "Legisla.h"

#include "RegisterFiles.h"

TFrmLegis* FrmLegis = nullptr;

namespace {
DefinicaoRegistro definicaoLegislacao() {
    DefinicaoRegistro d;
    d.arquivo = ArquivoLegislacao;
    d.campos = CamposLegislacao();
    d.colunas = {
        {QStringLiteral("ARQUIVO"), QStringLiteral("Arquivo"), 451, false, {}, {}},
        {QStringLiteral("TIPO"), QStringLiteral("Tipo"), 0, false, {}, {}},
        {QStringLiteral("LEI"), QStringLiteral("Lei"), 0, false, {}, {}},
    };
    d.titulo = QStringLiteral("FrmLegis");
    d.cabecalho = QStringLiteral("Cadastro de Subsídios a Vereadores");
    d.incluirExcluir = true;
    d.legendaFechar = QStringLiteral("Fecha&r");
    d.alterarExigeRegistro = true;
    d.cancelaRecarrega = true;
    d.msgExcluido = QStringLiteral("Registro Excluído com Sucesso!");
    d.legendaExcluido = QStringLiteral("OK");
    d.iconeExcluido = MsgIcon::Information;
    return d;
}
} // namespace

TFrmLegis::TFrmLegis(QWidget* parent) : TFrmRegistro(definicaoLegislacao(), parent) {
    setObjectName(QStringLiteral("FrmLegis"));
    FrmLegis = this;
}

TFrmLegis::~TFrmLegis() {
    // Cleared only while it still names this window, so a newer window's pointer survives.
    if (FrmLegis == this) FrmLegis = nullptr;
}
