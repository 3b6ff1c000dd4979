// The files fed by the local registers (managing unit, expense authorisers, funded debt,
// legislation) and the four files that are always written empty.
#include "Geracao.h"

#include "Funcoes.h"

using namespace linha;

namespace {
// Menu paths passed with each exige message of the matching file, naming where the missing value
// is entered.
const QString kResolverUnidade = QStringLiteral("MÓDULO VED/IR - PARÂMETROS > UNIDADE GESTORA");
const QString kResolverOrdenador = QStringLiteral("MÓDULO VED/IR - PARÂMETROS > ORDENADOR DE DESPESAS");
const QString kResolverLegislacao = QStringLiteral("MÓDULO VED/IR - PARAMETROS > CADASTRO DE LEGISLAÇÃO");
} // namespace

void Geracao::UNIDADE() {
    const QString& r = kResolverUnidade;
    ArquivoExportacao a;
    a.nome = QStringLiteral("Unidade.txt");
    a.fonte = ArquivoExportacao::Fonte::Registro;
    a.registro = QStringLiteral("UNIDADE_VEDIR.XML");
    // No entity filter is asked for, so the register's records go out whatever entity is chosen.
    a.filtro = ArquivoExportacao::Filtro::Nenhum;
    // A "0000" literal, blank fillers and the fields at the widths given, which add up to 373
    // characters; FAX, CNPJ and SITE carry no exige, so they alone may be empty without a message.
    a.linha = {
        literal(QStringLiteral("0000")),
        brancos(73),
        campo(N, "DDD", 4, exige(QStringLiteral("CAMPO DDD NÃO PODE SER VAZIO"), r)),
        campo(N, "TELEFONE", 8, exige(QStringLiteral("CAMPO TELEFONE NÃO PODE SER VAZIO"), r)),
        campo(N, "FAX", 8),
        brancos(25),
        campo(N, "CNPJ", 14),
        campo(C, "TIPO_LOGRADOURO", 3,
              exige(QStringLiteral("CAMPO TIPO DE LOGRADOURO NÃO PODE SER VAZIO"), r)),
        campo(C, "LOGRADOURO", 40, exige(QStringLiteral("CAMPO LOGRADOURO NÃO PODE SER VAZIO"), r)),
        campo(C, "COMPLEMENTO", 20, exige(QStringLiteral("CAMPO COMPLEMENTO NÃO PODE SER VAZIO"), r)),
        campo(C, "BAIRRO", 30, exige(QStringLiteral("CAMPO BAIRRO NÃO PODE SER VAZIO"), r)),
        campo(C, "NUMERO", 6, exige(QStringLiteral("CAMPO NUMERO NÃO PODE SER VAZIO"), r)),
        campo(N, "CEP", 8, exige(QStringLiteral("CAMPO CEP NÃO PODE SER VAZIO"), r)),
        campo(V, "PERC_EDUCACAO", 5,
              exige(QStringLiteral("CAMPO PERCENTUAL DE DESPESA PARA A EDUCAÇÃO NÃO PODE SER VAZIO"), r)),
        campo(V, "PERC_PESSOAL", 5,
              exige(QStringLiteral("CAMPO PERCENTUAL DE DESPESAS PARA PESSOAL NÃO PODE SER VAZIO"), r)),
        campo(C, "EMAIL", 60,
              exige(QStringLiteral("CAMPO EMAIL DO RESPONSÁVEL PELA UNIDADE ORÇAMENTARIA OU PELO ACP NÃO "
                                   "PODE SER VAZIO"),
                    r)),
        campo(C, "SITE", 60),
    };
    Escreve(a);
}

void Geracao::ORDENADO() {
    const QString& r = kResolverOrdenador;
    ArquivoExportacao a;
    a.nome = QStringLiteral("Ordenado.txt");
    a.fonte = ArquivoExportacao::Fonte::Registro;
    a.registro = QStringLiteral("ORDENADOR_VEDIR.XML");
    a.filtro = ArquivoExportacao::Filtro::Nenhum;
    // Each authoriser line starts with a "000000" literal; every field but CPF is checked by
    // exige, each message pointing to the authoriser parameters screen.
    a.linha = {
        literal(QStringLiteral("000000")),
        campo(N, "CPF", 11),
        campo(D, "DATA_INICIO", 8,
              exige(QStringLiteral("CAMPO DATA DE INÍCIO DO CARGO NÃO PODE SER VAZIO"), r)),
        campo(D, "DATA_FINAL", 8, exige(QStringLiteral("CAMPO DATA FINAL DO CARGO NÃO PODE SER VAZIO"), r)),
        campo(C, "MATRICULA", 10, exige(QStringLiteral("CAMPO MATRICULA NA UNIDADE NÃO PODE SER VAZIO"), r)),
        campo(C, "CODIGO_CARGO", 10,
              exige(QStringLiteral("CAMPO CÓDIGO DO CARGO OCUPADO NÃO PODE SER VAZIO"), r)),
        campo(C, "NOME", 50, exige(QStringLiteral("CAMPO NOME DO ORDENADOR NÃO PODE SER VAZIO"), r)),
        campo(C, "TIPO_LOGR", 3, exige(QStringLiteral("CAMPO TIPO DE LOGRADOURO NÃO PODE SER VAZIO"), r)),
        campo(C, "LOGRADOURO", 40, exige(QStringLiteral("CAMPO LOGRADOURO NÃO PODE SER VAZIO"), r)),
        campo(C, "COMPLEMENTO", 20, exige(QStringLiteral("CAMPO COMPLEMENTO NÃO PODE SER VAZIO"), r)),
        campo(C, "BAIRRO", 30, exige(QStringLiteral("CAMPO BAIRRO NÃO PODE SER VAZIO"), r)),
        campo(C, "NUMERO", 6, exige(QStringLiteral("CAMPO NUMERO NÃO PODE SER VAZIO"), r)),
        campo(N, "CEP", 8, exige(QStringLiteral("CAMPO CEP NÃO PODE SER VAZIO"), r)),
        campo(N, "TIPO_CARGO", 1, exige(QStringLiteral("CAMPO TIPO DE CARGO NÃO PODE SER VAZIO"), r)),
    };
    Escreve(a);
}

void Geracao::FUNDADA() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("Fundada.txt");
    a.fonte = ArquivoExportacao::Fonte::Registro;
    a.registro = QStringLiteral("FUNDADA_VEDIR.XML");
    // The funded-debt register is optional, and unlike the other registers its rows are filtered
    // by entity.
    a.registroOpcional = true;
    a.filtro = ArquivoExportacao::Filtro::Entidade;
    // No field here carries an exige check, so empty values are written without a message.
    a.linha = {
        literal(QStringLiteral("000000")),
        campo(C, "LEI_AUT_DIVIDA", 10),
        campo(D, "DTLEI", 8),
        campo(V, "VALOR_AUT_LEI", 16),
        campo(C, "NUM_CONTRATO", 16),
        campo(V, "VALOR_CONTRATO", 16),
        literal(Formata(C, QStringLiteral("001"), 3)),
        campo(N, "ESPECIE_DIVIDA", 1),
        campo(N, "CPF_CNPJ", 14),
    };
    Escreve(a);
}

void Geracao::LEGISLACAO() {
    const QString& r = kResolverLegislacao;
    ArquivoExportacao a;
    a.nome = QStringLiteral("Legisla.txt");
    a.fonte = ArquivoExportacao::Fonte::Registro;
    a.registro = QStringLiteral("LEGISLACAO_VEDIR.XML");
    // Optional like FUNDADA, but not filtered by entity; all three fields are required through
    // exige.
    a.registroOpcional = true;
    a.filtro = ArquivoExportacao::Filtro::Nenhum;
    a.linha = {
        literal(QStringLiteral("000000")),
        campo(C, "ARQUIVO", 30, exige(QStringLiteral("CAMPO ARQUIVO NÃO PODE SER VAZIO"), r)),
        campo(N, "TIPO", 2, exige(QStringLiteral("CAMPO TIPO NÃO PODE SER VAZIO"), r)),
        campo(C, "LEI", 16, exige(QStringLiteral("CAMPO LEI NÃO PODE SER VAZIO"), r)),
    };
    Escreve(a);
}

// These four files are always produced empty through arquivoVazio, whatever the month's data.
void Geracao::EMENTA() { arquivoVazio(QStringLiteral("Ementa.txt")); }
void Geracao::RECIBOS() { arquivoVazio(QStringLiteral("Recibos.txt")); }
void Geracao::DIVERSO() { arquivoVazio(QStringLiteral("Diverso.txt")); }
void Geracao::MOVDIV() { arquivoVazio(QStringLiteral("Movdiv.txt")); }
