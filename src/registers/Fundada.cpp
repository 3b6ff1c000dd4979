/*
 * Builds the definition of the funded-debt register and hands it to TFrmRegistro, which runs the
 * window from it. The definition names the file, its fields and eight grid columns: the date mask
 * on DTLEI and the amount format on both amounts. The constructor publishes the window in the
 * global FrmFundada, and the destructor clears that pointer.
 */
#include "Fundada.h"

#include "RegisterFiles.h"

// Set by each constructor and cleared by the destructor; null while no window exists.
TFrmFundada* FrmFundada = nullptr;

namespace {
DefinicaoRegistro definicaoFundada() {
    DefinicaoRegistro d;
    d.arquivo = ArquivoFundada;
    d.campos = CamposFundada();
    // Every column takes its field's default width and stays editable. With FormatoValor, 1500.5
    // shows as "1.500,50".
    d.colunas = {
        {QStringLiteral("EMPRESA"), QStringLiteral("Entidade"), 0, false, {}, {}},
        {QStringLiteral("LEI_AUT_DIVIDA"),
         QStringLiteral("Lei Autorizativa Divida Fundada"),
         0,
         false,
         {},
         {}},
        {QStringLiteral("DTLEI"), QStringLiteral("Data da Lei"), 0, false, MascaraData, {}},
        {QStringLiteral("VALOR_AUT_LEI"),
         QStringLiteral("Vlr. Autorizado pela Lei"),
         0,
         false,
         {},
         FormatoValor},
        {QStringLiteral("NUM_CONTRATO"), QStringLiteral("Número Contrato"), 0, false, {}, {}},
        {QStringLiteral("VALOR_CONTRATO"), QStringLiteral("Valor do Contrato"), 0, false, {}, FormatoValor},
        {QStringLiteral("ESPECIE_DIVIDA"), QStringLiteral("Espécie Dívida"), 0, false, {}, {}},
        {QStringLiteral("CPF_CNPJ"), QStringLiteral("CPF/CNPJ do Contratado da Dívida"), 0, false, {}, {}},
    };
    d.titulo = QStringLiteral("Cadastro da Dívida Fundada");
    d.cabecalho = QStringLiteral("Cadastro da Dívida Fundada");
    d.incluirExcluir = true;
    d.legendaFechar = QStringLiteral("Fecha&r");
    d.alterarExigeRegistro = true;
    d.cancelaRecarrega = true;
    d.msgExcluido = QStringLiteral("Arquivo Salvo com Sucesso!");
    d.legendaExcluido = QStringLiteral("Atenção");
    d.iconeExcluido = MsgIcon::Warning;
    // The contract amount is copied as a number, the other fields by their text.
    d.copiaTipada = {QStringLiteral("VALOR_CONTRATO")};
    return d;
}
} // namespace

TFrmFundada::TFrmFundada(QWidget* parent) : TFrmRegistro(definicaoFundada(), parent) {
    setObjectName(QStringLiteral("FrmFundada"));
    FrmFundada = this;
}

TFrmFundada::~TFrmFundada() {
    // A later window overwrites the pointer, so destroying an earlier one leaves the pointer on
    // the later window.
    if (FrmFundada == this) FrmFundada = nullptr;
}
