#include "RegisterFiles.h"

#include "data/DataModule.h"
#include "platform/datapacket.h"
#include "platform/paths.h"

#include <QFileInfo>

namespace {
FieldDef texto(const char* name, int width) {
    return {QString::fromLatin1(name), FieldType::String, width};
}
FieldDef inteiro(const char* name) {
    return {QString::fromLatin1(name), FieldType::Integer, 0};
}
FieldDef real(const char* name) {
    return {QString::fromLatin1(name), FieldType::Float, 0};
}
FieldDef data(const char* name) {
    return {QString::fromLatin1(name), FieldType::Date, 0};
}
} // namespace

QVector<FieldDef> CamposUnidade() {
    return {texto("CNPJ", 18),       texto("NOME", 100),       inteiro("DDD"),
            inteiro("TELEFONE"),     inteiro("FAX"),           texto("TIPO_LOGRADOURO", 3),
            texto("LOGRADOURO", 40), texto("COMPLEMENTO", 20), texto("BAIRRO", 30),
            texto("NUMERO", 6),      inteiro("CEP"),           real("PERC_PESSOAL"),
            real("PERC_EDUCACAO"),   texto("EMAIL", 60),       texto("SITE", 60)};
}

QVector<FieldDef> CamposOrdenador() {
    return {texto("CPF", 11),          data("DATA_INICIO"), data("DATA_FINAL"),    texto("MATRICULA", 10),
            texto("CODIGO_CARGO", 10), texto("NOME", 50),   texto("TIPO_LOGR", 3), texto("LOGRADOURO", 40),
            texto("COMPLEMENTO", 20),  texto("BAIRRO", 30), texto("NUMERO", 6),    inteiro("CEP"),
            inteiro("TIPO_CARGO")};
}

QVector<FieldDef> CamposLegislacao() {
    return {texto("ARQUIVO", 30), inteiro("TIPO"), texto("LEI", 16)};
}

QVector<FieldDef> CamposFundada() {
    return {inteiro("EMPRESA"),        texto("LEI_AUT_DIVIDA", 10), data("DTLEI"),
            real("VALOR_AUT_LEI"),     texto("NUM_CONTRATO", 16),   real("VALOR_CONTRATO"),
            inteiro("ESPECIE_DIVIDA"), texto("CPF_CNPJ", 14)};
}

QVector<FieldDef> CamposElenco() {
    return {inteiro("SEQ"), texto("CONTA", 34), texto("DESCRICAO", 150), texto("ULT_NIVEL", 5)};
}

QVector<FieldDef> CamposRegistro(const QString& arquivo) {
    const QString nome = arquivo.toUpper();
    if (nome == ArquivoUnidade) return CamposUnidade();
    if (nome == ArquivoOrdenador) return CamposOrdenador();
    if (nome == ArquivoLegislacao) return CamposLegislacao();
    if (nome == ArquivoFundada) return CamposFundada();
    return {};
}

QString CaminhoRegistro(const QString& arquivo) {
    return Busca_caminho(QStringLiteral("D")) + arquivo;
}

QString CaminhoElenco() {
    return Busca_caminho(QStringLiteral("TD")) + ArquivoElenco;
}

bool ExisteRegistro(const QString& arquivo) {
    return QFileInfo(NativePath(CaminhoRegistro(arquivo))).isFile();
}

void CriaRegistroVazio(const QString& arquivo) {
    CriaRegistroVazio(arquivo, CamposRegistro(arquivo));
}

void CriaRegistroVazio(const QString& arquivo, const QVector<FieldDef>& campos) {
    DataTable vazia(campos);
    vazia.open();
    SaveDataPacket(vazia, NativePath(CaminhoRegistro(arquivo)), true);
}

void RegravaRegistro(const DataTable& tabela, const QString& arquivo) {
    SaveDataPacket(tabela, NativePath(CaminhoRegistro(arquivo)), true);
}

void CarregaRegistro(DataTable& tabela, const QString& arquivo, bool camposFixos) {
    const QString caminho = NativePath(CaminhoRegistro(arquivo));
    if (camposFixos)
        LoadDataPacketFixed(tabela, caminho);
    else
        LoadDataPacket(tabela, caminho);
}
