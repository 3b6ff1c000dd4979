// The budget files: the six files of the annual group (the approved budget) and the five files of
// the monthly group that carry the month's budget changes (decrees, appropriation changes, and the
// units, projects and programmes of the appropriations without initial amount changed in the month).
//
// The reference month and the exercise year reach the monthly queries as bound parameters; the
// month test compares the extracted month with the month's two-digit text as the database converts it.
#include "Geracao.h"

#include "data/DataModule.h"

using namespace linha;

namespace {
// The type of the project or activity of "Dotacao.txt": the first character of its code, where a
// "0" (the contingency reserve's codes) is written "9". The column is looked up once per source.
ItemLinha tipoProjativDotacao() {
    struct Coluna {
        const DataTable* tabela = nullptr;
        int indice = -1;
    };
    return calculado(N, 1, [c = Coluna{}](const DataTable& t) mutable {
        if (c.tabela != &t) {
            c.indice = t.requireField(QStringLiteral("TIPO_PROJATIV"));
            c.tabela = &t;
        }
        const QString tipo = t.value(c.indice).asString();
        return tipo == QStringLiteral("0") ? QStringLiteral("9") : tipo;
    });
}

const QString kResolverParametros = QStringLiteral("MÓDULO ORÇAMENTO - MENU PARÂMENTROS > ORÇAMENTÁRIO");
const QString kResolverPpa = QStringLiteral("MÓDULO PPA/LDO - MENU CADASTROS > INFORMAÇÕES");
const QString kResolverFichas = QStringLiteral("MÓDULO ORÇAMENTO - MANUTENÇÃO DAS FICHAS DE DESPESA/RECEITA");
const QString kResolverContas = QStringLiteral("MÓDULO CONTAS");
const QString kFonteVazia = QStringLiteral("NÚMERO DA FONTE DE RECURSO NÃO PODE SER VAZIO");

// The month's appropriations without initial amount that had a change of any sign in the month
// (the selection shared by the monthly units, projects and programmes).
const QString kAlteradasNoMes =
    QStringLiteral("WHERE A.EXTRA = 'N' AND A.DOTAC = 0 AND EXTRACT(MONTH FROM C.DTLAN) = ? "
                   "AND EXTRACT(YEAR FROM C.DTLAN) = (SELECT CADCLI.MEXER FROM CADCLI)");
} // namespace

// ---- Annual group ----

void Geracao::ORCAMTO() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("Orcamto.txt");
    a.sql = QStringLiteral(
        "SELECT B.MEXER AS ANO, A.DTLEI AS DT_LEI_APROVACAO, A.LEI AS NU_LEIAPROVACAO, (SELECT "
        "PPA_CADASTRO.DTLEI "
        "FROM PPA_CADASTRO WHERE PPA_CADASTRO.TIPO_LANC = 'NV' AND PPA_CADASTRO.MODULO = 'LDO') AS "
        "DT_LEIDIRETRIZES, (SELECT PPA_CADASTRO.LEI FROM PPA_CADASTRO WHERE PPA_CADASTRO.TIPO_LANC = 'NV' "
        "AND "
        "PPA_CADASTRO.MODULO = 'LDO') AS NU_LEIDIRETRIZES, A.DTLEI AS DT_DATAQDD, A.LEI AS NUM_DECRETOQDD "
        "FROM "
        "PARAMORC A,CADCLI B");
    // The budget law is the same for every entity: the file ignores the chosen one.
    a.filtro = ArquivoExportacao::Filtro::Limpa;
    a.linha = {
        literal(QStringLiteral("000000")),
        campo(N, "ANO", 4),
        campo(D, "DT_LEI_APROVACAO", 8,
              exige(QStringLiteral("DATA DA LEI DE APROVAÇÃO NÃO PODE SER VAZIO"), kResolverParametros)),
        campo(C, "NU_LEIAPROVACAO", 10,
              exige(QStringLiteral("NÚMERO DA LEI DE APROVAÇÃO NÃO PODE SER VAZIO"), kResolverParametros)),
        campo(D, "DT_LEIDIRETRIZES", 8,
              exige(QStringLiteral("DATA DA LEI DE DIRETRIZES NÃO PODE SER VAZIO"), kResolverPpa)),
        campo(C, "NU_LEIDIRETRIZES", 10,
              exige(QStringLiteral("NÚMERO DA LEI DE DIRETRIZES NÃO PODE SER VAZIO"), kResolverPpa)),
        campo(D, "DT_DATAQDD", 8,
              exige(QStringLiteral("DATA DO DECRETO DO QUADRO DE DETALHAMENTO DA DESPESA NÃO PODE SER VAZIO"),
                    kResolverParametros)),
        campo(C, "NUM_DECRETOQDD", 10,
              exige(QStringLiteral("NÚMERO DO DECRETO DO QUADRO DE DETALHAMENTO DA DESPESA NÃO PODE "
                                   "SER VAZIO"),
                    kResolverParametros)),
    };
    Escreve(a);
}

void Geracao::UNIORC() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("Uniorc.txt");
    a.sql = QStringLiteral(
        "SELECT DISTINCT A.EMPRESA, A.PODER||A.ORGAO||A.UNIDADE AS UNIDADE, B.NOME FROM DESORC A INNER JOIN "
        "TABUNIDADE B ON B.PODER = A.PODER AND B.ORGAO = A.ORGAO AND B.UNIDADE = A.UNIDADE WHERE A.PODER NOT "
        "IN "
        "(90,99)");
    a.linha = {literal(QStringLiteral("00000")), campo(N, "UNIDADE", 6), campo(C, "NOME", 100)};
    Escreve(a);
}

void Geracao::PROJAT() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("Projat.txt");
    a.sql = QStringLiteral(
        "SELECT DISTINCT A.EMPRESA, A.PROJATIV, B.NOME AS NOME, B.NOME AS OBJETIVO, CASE WHEN B.TIPO = '1' "
        "THEN "
        "'1' WHEN B.TIPO = '2' THEN '2' WHEN B.TIPO = '3' THEN '9' WHEN B.TIPO = '4' THEN '9' END AS TIPO "
        "FROM "
        "DESORC A INNER JOIN TABPROJATIV B ON B.PROJATIV = A.PROJATIV WHERE A.PODER NOT IN (90) ");
    a.linha = {literal(QStringLiteral("000000")), campo(N, "PROJATIV", 6), campo(C, "NOME", 100),
               campo(C, "OBJETIVO", 240), campo(N, "TIPO", 1)};
    Escreve(a);
}

void Geracao::ITEMREC() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("Itemrec.txt");
    // The revenue per code, then the deductions per code (first digit 9) with their sign turned.
    a.sql = QStringLiteral(
        "SELECT DISTINCT A.EMPRESA, SUBSTRING(A.CODRE FROM 1 FOR 4)|| SUBSTRING(A.CODRE FROM 6 FOR 2)|| "
        "SUBSTRING(A.CODRE FROM 9 FOR 2) AS CODRE, SUM(A.TOTOR) AS VALOR FROM RECORC A WHERE A.CODRE NOT "
        "LIKE "
        "'95%' GROUP BY A.EMPRESA, SUBSTRING(A.CODRE FROM 1 FOR 4), SUBSTRING(A.CODRE FROM 6 FOR 2), "
        "SUBSTRING(A.CODRE FROM 9 FOR 2) UNION ALL SELECT DISTINCT A.EMPRESA, '9'||SUBSTRING(B.CODRE FROM 2 "
        "FOR "
        "3)|| SUBSTRING(B.CODRE FROM 6 FOR 2)|| SUBSTRING(B.CODRE FROM 9 FOR 2) AS CODRE, SUM(B.VALOR) * -1 "
        "AS "
        "VALOR FROM RECORC_DEDUCOES B INNER JOIN RECORC A ON A.CODRE = B.CODRE_REF GROUP BY A.EMPRESA, "
        "SUBSTRING(B.CODRE FROM 2 FOR 3), SUBSTRING(B.CODRE FROM 6 FOR 2), SUBSTRING(B.CODRE FROM 9 FOR 2) ");
    a.linha = {literal(QStringLiteral("000000")), campo(N, "CODRE", 8), campo(V, "VALOR", 16)};
    Escreve(a);
}

void Geracao::DOTACAO() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("Dotacao.txt");
    a.sql = QStringLiteral(
        "SELECT A.EMPRESA, A.CATEGORIA, A.GRUPO, A.MODALIDADE, A.ELEMENTO, A.PODER||A.ORGAO||A.UNIDADE AS "
        "UNIDADE, A.FONCODIGO, A.PROJATIV, A.SUBFUNCAO, SUM(A.DOTAC) AS DOTACAO, A.FUNCAO, "
        "SUBSTRING(A.PROJATIV "
        "FROM 1 FOR 1) AS TIPO_PROJATIV, A.PROGRAMA FROM DESORC A GROUP BY "
        "A.EMPRESA,A.CATEGORIA,A.GRUPO,A.MODALIDADE,A.ELEMENTO, "
        "A.PODER,A.ORGAO,A.UNIDADE,A.FONCODIGO,A.PROJATIV, "
        "A.FUNCAO,A.SUBFUNCAO,A.PROGRAMA ");
    a.linha = {
        campo(N, "CATEGORIA", 1),
        campo(N, "GRUPO", 1),
        campo(N, "MODALIDADE", 2),
        campo(N, "ELEMENTO", 2),
        campo(N, "UNIDADE", 6),
        campo(N, "FONCODIGO", 10, exige(kFonteVazia, kResolverFichas)),
        campo(N, "PROJATIV", 7),
        brancos(3),
        campo(N, "SUBFUNCAO", 3),
        campo(V, "DOTACAO", 16),
        campo(N, "FUNCAO", 2),
        tipoProjativDotacao(),
        campo(N, "PROGRAMA", 4),
    };
    Escreve(a);
}

void Geracao::PROGRAMA() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("Programa.txt");
    a.sql = QStringLiteral("SELECT DISTINCT A.EMPRESA, A.PROGRAMA, B.NOME FROM DESORC A INNER JOIN "
                           "TABPROGRAMA B ON B.PROGRAMA = "
                           "A.PROGRAMA WHERE A.PODER NOT IN (90,99)");
    a.linha = {literal(QStringLiteral("000000    ")), campo(N, "PROGRAMA", 4), campo(C, "NOME", 100),
               campo(C, "NOME", 255)};
    Escreve(a);
}

// ---- Monthly group ----

void Geracao::MOVFUN() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("MovFun.txt");
    // The decrees with a change dated (by the change's own date) in the month, per entity and unit
    // of the changed appropriations.
    a.sql = QStringLiteral(
        "SELECT DISTINCT C.EMPRESA, A.DECRETO||extract(year from a.dtlan)  AS DECRETO, CAST('9' AS "
        "VARCHAR(1)) AS "
        "TIPO, A.DTLAN, A.LEI||'-'||A.DTLEI AS LEI, A.DECRETO AS NUMDIARIO, C.PODER||C.ORGAO||C.UNIDADE AS "
        "UNIDADE FROM CADDECRETO A LEFT JOIN DESALD B ON B.DECRETO = A.DECRETO LEFT JOIN DESDIS C ON C.FICHA "
        "= "
        "B.FICHA WHERE EXTRACT(MONTH FROM B.DTLAN) = ? AND EXTRACT(YEAR FROM B.DTLAN) = ? ");
    a.parametros = mesEAno();
    a.linha = {
        literal(QStringLiteral("000000")),
        campo(C, "DECRETO", 16),
        campo(N, "TIPO", 1),
        campo(D, "DTLAN", 8),
        campo(C, "LEI", 50, exige(QStringLiteral("NÚMERO DA LEI NÃO PODE SER VAZIO"), kResolverContas)),
        campo(N, "NUMDIARIO", 6),
        literal(QStringLiteral(" ")),
        campo(N, "EMPRESA", 6),
    };
    Escreve(a);
}

void Geracao::UNIORC_MES() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("Uniorc.txt");
    a.sql =
        QStringLiteral(
            "SELECT DISTINCT A.EMPRESA, A.PODER||A.ORGAO||A.UNIDADE AS UNIDADE, B.NOME FROM DESDIS A INNER "
            "JOIN TABUNIDADE B ON B.PODER = A.PODER AND B.ORGAO = A.ORGAO AND B.UNIDADE = A.UNIDADE INNER "
            "JOIN "
            "DESALD C ON C.FICHA = A.FICHA ") +
        kAlteradasNoMes + QStringLiteral(" ");
    a.parametros = {Value::text(Mes)};
    a.linha = {literal(QStringLiteral("00000")), campo(N, "UNIDADE", 6), campo(C, "NOME", 100)};
    Escreve(a);
}

void Geracao::PROJAT_MES() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("Projat.txt");
    a.sql = QStringLiteral("SELECT  DISTINCT A.EMPRESA, A.PROJATIV, B.NOME AS NOME, B.NOME AS OBJETIVO, "
                           "SUBSTRING(A.PROJATIV "
                           "FROM 1 FOR 1) AS TIPO FROM DESDIS A INNER JOIN TABPROJATIV B ON B.PROJATIV = "
                           "A.PROJATIV INNER JOIN "
                           "DESALD C ON C.FICHA = A.FICHA ") +
            kAlteradasNoMes + QStringLiteral(" ");
    a.parametros = {Value::text(Mes)};
    // The code is 7 wide here (6 in the annual file); the type is the code's first character as it is.
    a.linha = {literal(QStringLiteral("000000")), campo(N, "PROJATIV", 7), campo(C, "NOME", 100),
               campo(C, "OBJETIVO", 240), campo(N, "TIPO", 1)};
    Escreve(a);
}

void Geracao::MOVDOT() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("MovDot.txt");
    // The changes under the decrees dated in the month, grouped per appropriation, decree and change
    // type: 3 an increase of an extraordinary credit, 2 of another appropriation without initial
    // amount, 1 of a budget appropriation, 4 a reduction.
    a.sql = QStringLiteral(
        "SELECT B.CATEGORIA,B.GRUPO,B.MODALIDADE,B.ELEMENTO, B.PODER||B.ORGAO||B.UNIDADE AS "
        "UNIDADE,B.FONCODIGO,  "
        "B.PROJATIV,A.DECRETO||extract(year from a.dtlan) as DECRETO,CAST('9' AS VARCHAR(1)) AS "
        "TIPO_FUNDAMENTO, "
        "CASE WHEN SUM(A.VALOR) < 0 THEN SUM(A.VALOR) * -1 ELSE SUM(A.VALOR) END AS VALOR, CASE  WHEN "
        "B.DOTAC = 0 "
        "AND B.CREDITO = 'EX' AND A.VALOR > 0 THEN '3' WHEN B.DOTAC = 0  AND A.VALOR > 0 THEN '2' WHEN "
        "B.DOTAC <> "
        "0 AND A.VALOR > 0 THEN '1' WHEN A.VALOR < 0 THEN '4' END AS TIPO,  C.DTLAN,B.FUNCAO,B.SUBFUNCAO,"
        "SUBSTRING(B.PROJATIV FROM 1 FOR 1) AS TIPO_PROJATIV,  B.programa, B.EMPRESA  FROM DESALD A  INNER "
        "JOIN "
        "DESDIS B ON B.FICHA = A.FICHA  INNER JOIN CADDECRETO C ON C.DECRETO = A.DECRETO  WHERE B.EXTRA = "
        "'N'  AND "
        "EXTRACT(MONTH FROM C.DTLAN) = ? AND EXTRACT(YEAR FROM C.DTLAN) = ? "
        "GROUP BY B.CATEGORIA, B.GRUPO, B.MODALIDADE, B.ELEMENTO, B.PODER, B.ORGAO, B.UNIDADE, "
        "B.FONCODIGO, B.PROJATIV, A.DECRETO||extract(year from a.dtlan), C.DTLAN, B.FUNCAO, B.SUBFUNCAO, "
        "B.PROGRAMA, B.EMPRESA,"
        "CASE  "
        "WHEN B.DOTAC = 0 AND B.CREDITO = 'EX'  AND A.VALOR > 0 THEN '3' "
        "WHEN B.DOTAC = 0  AND A.VALOR > 0 THEN '2' "
        "WHEN B.DOTAC <> 0 AND A.VALOR > 0 THEN '1' "
        "WHEN A.VALOR < 0 THEN '4' END  ");
    a.parametros = mesEAno();
    a.linha = {
        campo(N, "CATEGORIA", 1),
        campo(N, "GRUPO", 1),
        campo(N, "MODALIDADE", 2),
        campo(N, "ELEMENTO", 2),
        campo(N, "UNIDADE", 6),
        campo(N, "FONCODIGO", 10, exige(kFonteVazia, kResolverContas)),
        campo(N, "PROJATIV", 7),
        campo(C, "DECRETO", 16,
              exige(QStringLiteral("NÚMERO DO DECRETO NÃO PODE SER VAZIO"), kResolverContas)),
        campo(N, "TIPO_FUNDAMENTO", 1),
        campo(V, "VALOR", 16),
        campo(N, "TIPO", 1),
        brancos(7),
        campo(D, "DTLAN", 8),
        campo(N, "FUNCAO", 2),
        campo(N, "SUBFUNCAO", 3),
        literal(QStringLiteral(" ")),
        campo(N, "TIPO_PROJATIV", 1),
        campo(N, "PROGRAMA", 4),
        campo(N, "EMPRESA", 6),
    };
    Escreve(a);
}

void Geracao::PROGRAMA_MENSAL() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("Programa.txt");
    a.sql = QStringLiteral("SELECT DISTINCT A.EMPRESA, A.PROGRAMA, B.NOME FROM DESDIS A  INNER JOIN "
                           "TABPROGRAMA B ON B.PROGRAMA "
                           "= A.PROGRAMA INNER JOIN DESALD C ON C.FICHA = A.FICHA ") +
            kAlteradasNoMes;
    a.parametros = {Value::text(Mes)};
    a.linha = {literal(QStringLiteral("000000    ")), campo(N, "PROGRAMA", 4), campo(C, "NOME", 100),
               campo(C, "NOME", 255)};
    Escreve(a);
}
