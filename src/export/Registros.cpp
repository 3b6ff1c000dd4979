// The files fed by the local registers (managing unit, expense authorisers, funded debt,
// legislation) and the four files that are always written empty.
#include "Geracao.h"

#include "Funcoes.h"

using namespace linha;

namespace {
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
    a.filtro = ArquivoExportacao::Filtro::Nenhum;
    a.linha = {
        literal(QStringLiteral("0000")),
        brancos(73),
        verifica(QStringLiteral("DDD"), QStringLiteral("CAMPO DDD NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("N"), QStringLiteral("DDD"), 4),
        verifica(QStringLiteral("TELEFONE"), QStringLiteral("CAMPO TELEFONE NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("N"), QStringLiteral("TELEFONE"), 8),
        campo(QStringLiteral("N"), QStringLiteral("FAX"), 8),
        brancos(25),
        campo(QStringLiteral("N"), QStringLiteral("CNPJ"), 14),
        verifica(QStringLiteral("TIPO_LOGRADOURO"), QStringLiteral("CAMPO TIPO DE LOGRADOURO NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("C"), QStringLiteral("TIPO_LOGRADOURO"), 3),
        verifica(QStringLiteral("LOGRADOURO"), QStringLiteral("CAMPO LOGRADOURO NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("C"), QStringLiteral("LOGRADOURO"), 40),
        verifica(QStringLiteral("COMPLEMENTO"), QStringLiteral("CAMPO COMPLEMENTO NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("C"), QStringLiteral("COMPLEMENTO"), 20),
        verifica(QStringLiteral("BAIRRO"), QStringLiteral("CAMPO BAIRRO NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("C"), QStringLiteral("BAIRRO"), 30),
        verifica(QStringLiteral("NUMERO"), QStringLiteral("CAMPO NUMERO NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("C"), QStringLiteral("NUMERO"), 6),
        verifica(QStringLiteral("CEP"), QStringLiteral("CAMPO CEP NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("N"), QStringLiteral("CEP"), 8),
        verifica(QStringLiteral("PERC_EDUCACAO"),
                 QStringLiteral("CAMPO PERCENTUAL DE DESPESA PARA A EDUCAÇÃO NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("V"), QStringLiteral("PERC_EDUCACAO"), 5),
        verifica(QStringLiteral("PERC_PESSOAL"),
                 QStringLiteral("CAMPO PERCENTUAL DE DESPESAS PARA PESSOAL NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("V"), QStringLiteral("PERC_PESSOAL"), 5),
        verifica(QStringLiteral("EMAIL"),
                 QStringLiteral("CAMPO EMAIL DO RESPONSÁVEL PELA UNIDADE ORÇAMENTARIA OU PELO ACP NÃO PODE SER VAZIO"),
                 r),
        campo(QStringLiteral("C"), QStringLiteral("EMAIL"), 60),
        campo(QStringLiteral("C"), QStringLiteral("SITE"), 60),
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
    a.linha = {
        literal(QStringLiteral("000000")),
        campo(QStringLiteral("N"), QStringLiteral("CPF"), 11),
        verifica(QStringLiteral("DATA_INICIO"), QStringLiteral("CAMPO DATA DE INÍCIO DO CARGO NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("D"), QStringLiteral("DATA_INICIO"), 8),
        verifica(QStringLiteral("DATA_FINAL"), QStringLiteral("CAMPO DATA FINAL DO CARGO NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("D"), QStringLiteral("DATA_FINAL"), 8),
        verifica(QStringLiteral("MATRICULA"), QStringLiteral("CAMPO MATRICULA NA UNIDADE NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("C"), QStringLiteral("MATRICULA"), 10),
        verifica(QStringLiteral("CODIGO_CARGO"), QStringLiteral("CAMPO CÓDIGO DO CARGO OCUPADO NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("C"), QStringLiteral("CODIGO_CARGO"), 10),
        verifica(QStringLiteral("NOME"), QStringLiteral("CAMPO NOME DO ORDENADOR NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("C"), QStringLiteral("NOME"), 50),
        verifica(QStringLiteral("TIPO_LOGR"), QStringLiteral("CAMPO TIPO DE LOGRADOURO NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("C"), QStringLiteral("TIPO_LOGR"), 3),
        verifica(QStringLiteral("LOGRADOURO"), QStringLiteral("CAMPO LOGRADOURO NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("C"), QStringLiteral("LOGRADOURO"), 40),
        verifica(QStringLiteral("COMPLEMENTO"), QStringLiteral("CAMPO COMPLEMENTO NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("C"), QStringLiteral("COMPLEMENTO"), 20),
        verifica(QStringLiteral("BAIRRO"), QStringLiteral("CAMPO BAIRRO NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("C"), QStringLiteral("BAIRRO"), 30),
        verifica(QStringLiteral("NUMERO"), QStringLiteral("CAMPO NUMERO NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("C"), QStringLiteral("NUMERO"), 6),
        verifica(QStringLiteral("CEP"), QStringLiteral("CAMPO CEP NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("N"), QStringLiteral("CEP"), 8),
        verifica(QStringLiteral("TIPO_CARGO"), QStringLiteral("CAMPO TIPO DE CARGO NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("N"), QStringLiteral("TIPO_CARGO"), 1),
    };
    Escreve(a);
}

void Geracao::FUNDADA() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("Fundada.txt");
    a.fonte = ArquivoExportacao::Fonte::Registro;
    a.registro = QStringLiteral("FUNDADA_VEDIR.XML");
    a.registroOpcional = true;
    a.filtro = ArquivoExportacao::Filtro::Entidade;
    a.linha = {
        literal(QStringLiteral("000000")),
        campo(QStringLiteral("C"), QStringLiteral("LEI_AUT_DIVIDA"), 10),
        campo(QStringLiteral("D"), QStringLiteral("DTLEI"), 8),
        campo(QStringLiteral("V"), QStringLiteral("VALOR_AUT_LEI"), 16),
        campo(QStringLiteral("C"), QStringLiteral("NUM_CONTRATO"), 16),
        campo(QStringLiteral("V"), QStringLiteral("VALOR_CONTRATO"), 16),
        literal(Formata(QStringLiteral("C"), QStringLiteral("001"), 3)),
        campo(QStringLiteral("N"), QStringLiteral("ESPECIE_DIVIDA"), 1),
        campo(QStringLiteral("N"), QStringLiteral("CPF_CNPJ"), 14),
    };
    Escreve(a);
}

void Geracao::LEGISLACAO() {
    const QString& r = kResolverLegislacao;
    ArquivoExportacao a;
    a.nome = QStringLiteral("Legisla.txt");
    a.fonte = ArquivoExportacao::Fonte::Registro;
    a.registro = QStringLiteral("LEGISLACAO_VEDIR.XML");
    a.registroOpcional = true;
    a.filtro = ArquivoExportacao::Filtro::Nenhum;
    a.linha = {
        literal(QStringLiteral("000000")),
        verifica(QStringLiteral("ARQUIVO"), QStringLiteral("CAMPO ARQUIVO NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("C"), QStringLiteral("ARQUIVO"), 30),
        verifica(QStringLiteral("TIPO"), QStringLiteral("CAMPO TIPO NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("N"), QStringLiteral("TIPO"), 2),
        verifica(QStringLiteral("LEI"), QStringLiteral("CAMPO LEI NÃO PODE SER VAZIO"), r),
        campo(QStringLiteral("C"), QStringLiteral("LEI"), 16),
    };
    Escreve(a);
}

void Geracao::EMENTA() { arquivoVazio(QStringLiteral("Ementa.txt")); }
void Geracao::RECIBOS() { arquivoVazio(QStringLiteral("Recibos.txt")); }
void Geracao::DIVERSO() { arquivoVazio(QStringLiteral("Diverso.txt")); }
void Geracao::MOVDIV() { arquivoVazio(QStringLiteral("Movdiv.txt")); }
