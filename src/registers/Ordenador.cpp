/*
 * Defines the expense-authoriser register and passes it to TFrmRegistro. The definition holds
 * thirteen grid columns, one per field of CamposOrdenador in file order, with the date mask on
 * both dates. It sets incluirExcluir to false and the close caption to "&Fechar". The constructor
 * and destructor keep the global FrmOrdenador pointing at the live window.
 */
#include "Ordenador.h"

#include "RegisterFiles.h"

TFrmOrdenador* FrmOrdenador = nullptr;

namespace {
DefinicaoRegistro definicaoOrdenador() {
    DefinicaoRegistro d;
    d.arquivo = ArquivoOrdenador;
    d.campos = CamposOrdenador();
    // Both dates take MascaraData, so a date left as "__/__/____" is read by ValorDoTexto as an
    // empty field rather than an error.
    d.colunas = {
        {QStringLiteral("CPF"), QStringLiteral("CPF"), 0, false, {}, {}},
        {QStringLiteral("DATA_INICIO"), QStringLiteral("Data Inicio"), 0, false, MascaraData, {}},
        {QStringLiteral("DATA_FINAL"), QStringLiteral("Data Final"), 0, false, MascaraData, {}},
        {QStringLiteral("MATRICULA"), QStringLiteral("Matricula"), 0, false, {}, {}},
        {QStringLiteral("CODIGO_CARGO"), QStringLiteral("Cód.Cargo"), 0, false, {}, {}},
        {QStringLiteral("NOME"), QStringLiteral("Nome"), 0, false, {}, {}},
        {QStringLiteral("TIPO_LOGR"), QStringLiteral("Tipo Lograd."), 0, false, {}, {}},
        {QStringLiteral("LOGRADOURO"), QStringLiteral("Logradouro"), 0, false, {}, {}},
        {QStringLiteral("COMPLEMENTO"), QStringLiteral("Complemento"), 0, false, {}, {}},
        {QStringLiteral("BAIRRO"), QStringLiteral("Bairro"), 0, false, {}, {}},
        {QStringLiteral("NUMERO"), QStringLiteral("Número"), 0, false, {}, {}},
        {QStringLiteral("CEP"), QStringLiteral("Cep"), 0, false, {}, {}},
        {QStringLiteral("TIPO_CARGO"), QStringLiteral("Tipo Cargo"), 0, false, {}, {}},
    };
    d.titulo = QStringLiteral("Configuração dos Parâmetros do Ordenador de Despesa");
    d.cabecalho = QStringLiteral("Configuração dos Parâmetros do Ordenador de Despesa");
    d.incluirExcluir = false;
    d.legendaFechar = QStringLiteral("&Fechar");
    d.alterarExigeRegistro = false; // on an empty register "&Alterar" starts the first record
    d.cancelaRecarrega = true;
    return d;
}
} // namespace

TFrmOrdenador::TFrmOrdenador(QWidget* parent) : TFrmRegistro(definicaoOrdenador(), parent) {
    setObjectName(QStringLiteral("FrmOrdenador"));
    FrmOrdenador = this;
}

TFrmOrdenador::~TFrmOrdenador() {
    // Cleared only while it still names this window; a later window's pointer is kept.
    if (FrmOrdenador == this) FrmOrdenador = nullptr;
}
