// The test database: every query the program sends to the accounting database prepares and runs
// against the schema script, and the demo municipality gives each export file something to write.
#include "testenv.h"

#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/firebird.h"

#include <QTest>

namespace {

// The run state of a generation for January 2013, entity 01.
const QString Mes = QStringLiteral("01");
const QString Ano = QStringLiteral("2013");
const QString UltimoDia = QStringLiteral("31");
const QString Entidade = QStringLiteral("01");

QString LevelExpression(bool twoBlanks) {
    QString s = QStringLiteral("CASE ");
    for (int n = 1; n <= 8; ++n)
        s += QStringLiteral("WHEN B.balco = B.N%1%2THEN '0%1' ")
                 .arg(n)
                 .arg(twoBlanks && n >= 2 ? QStringLiteral("  ") : QStringLiteral(" "));
    return s + QStringLiteral("ELSE '09' END AS NIVEL, ");
}

QString ContasQuery() {
    const QString recebe =
        QStringLiteral("CASE WHEN B.TIPO  = 'S' THEN 'N' ") + QStringLiteral("ELSE 'S' END AS RECEBE, ");
    const QString piece7 =
        QStringLiteral("CAST('9' AS VARCHAR(1)) AS TIPO_CONTA, B.D_C,A.BANCO,A.AGENCIA,A.CONTA,B.SEQ_TCE ");
    return QStringLiteral("SELECT DISTINCT CAST('") + Entidade +
           QStringLiteral("' AS INTEGER) AS EMPRESA ,B.BALCO,B.TITCO, ") + LevelExpression(true) + recebe +
           piece7 + QStringLiteral("FROM CONPLA_TCE B ") +
           QStringLiteral("LEFT JOIN DESCON A ON A.BALCO_TCE = B.BALCO ") +
           QStringLiteral("INNER JOIN CONDIA_TCE C ON C.BALCO = B.BALCO ") +
           QStringLiteral("WHERE (NOT ((SUBSTRING(B.BALCO FROM 1 FOR 3) = '111') OR (B.BALCO LIKE '114' AND "
                          "B.IDENTIFICADOR_SUP_FINAN = 'F')) OR ") +
           QStringLiteral("(B.BALCO LIKE '1111101%')) ") + QStringLiteral("UNION ALL ") +
           QStringLiteral("SELECT DISTINCT CAST(1 AS INTEGER),B.BALCO, B.TITCO, ") + LevelExpression(false) +
           recebe + QStringLiteral("CAST('1' AS VARCHAR(1)) AS TIPO_CONTA, ") +
           QStringLiteral("B.D_C,A.BANCO,COALESCE(A.AGENCIA,'999999') AS AGENCIA,A.CONTA,B.SEQ_TCE ") +
           QStringLiteral("FROM CONPLA_TCE B ") +
           QStringLiteral("INNER JOIN DESCON A ON A.BALCO_TCE = B.BALCO AND A.BALCO NOT LIKE '3111%' ") +
           QStringLiteral("LEFT JOIN CONDIA_TCE C ON C.BALCO = B.BALCO ") + QStringLiteral("UNION ALL ") +
           QStringLiteral("SELECT DISTINCT CAST('") + Entidade +
           QStringLiteral("'  AS INTEGER),B.BALCO,B.TITCO, ") + LevelExpression(false) + recebe + piece7 +
           QStringLiteral("FROM CONPLA_TCE B LEFT JOIN DESCON A ON A.BALCO_TCE = B.BALCO ") +
           QStringLiteral("WHERE B.TIPO = 'S' ") + QStringLiteral("ORDER BY 2 ASCENDING");
}

QString LancadaQuery() {
    const QString month = QStringLiteral("AND EXTRACT(MONTH FROM A.DTLAN) = '") + Mes + QStringLiteral("' ") +
                          QStringLiteral("AND EXTRACT(YEAR FROM A.DTLAN) = '") + Ano + QStringLiteral("' ");
    const QString deduction =
        QStringLiteral("SELECT B.EMPRESA, '9'||substring(C.CODRE from 2 for 9) as codre, ");
    const QString joins = QStringLiteral("FROM RECEIT A ") +
                          QStringLiteral("INNER JOIN RECDIS B ON B.FICHA = A.FICHA ") +
                          QStringLiteral("INNER JOIN RECDIS C ON C.FICHA = A.FICHADEDUZ ");
    return QStringLiteral(
               "SELECT B.EMPRESA, substring(B.CODRE from 1 for 10) as codre, CAST('1' AS VARCHAR(1)) AS "
               "TIPO, SUM(A.VAREC) AS VALOR FROM RECEIT A INNER JOIN RECDIS B ON B.FICHA = A.FICHA WHERE "
               "A.VAREC > 0 AND EXTRACT(MONTH FROM A.DTLAN) = '") +
           Mes + QStringLiteral("' ") + QStringLiteral("AND EXTRACT(YEAR FROM A.DTLAN) = '") + Ano +
           QStringLiteral("' ") + QStringLiteral("AND B.EXTRA = 'N' ") +
           QStringLiteral("AND B.CODRE NOT LIKE '95%' ") +
           QStringLiteral("GROUP BY B.EMPRESA,substring(B.CODRE from 1 for 10) ") +
           QStringLiteral("UNION ALL ") +
           QStringLiteral("SELECT B.EMPRESA, substring(B.CODRE from 1 for 10) as codre, ") +
           QStringLiteral("CAST('2' AS VARCHAR(1)) AS TIPO, ") + QStringLiteral("SUM(A.VAREC) AS VALOR ") +
           QStringLiteral("FROM RECEIT A ") + QStringLiteral("INNER JOIN RECDIS B ON B.FICHA = A.FICHA ") +
           QStringLiteral("WHERE A.VAREC < 0 ") + QStringLiteral("AND B.CODRE NOT LIKE '95%' ") + month +
           QStringLiteral("AND B.EXTRA = 'N' ") +
           QStringLiteral("GROUP BY B.EMPRESA,substring(B.CODRE from 1 for 10) ") +
           QStringLiteral("UNION ALL ") + deduction + QStringLiteral("CAST('2' AS VARCHAR(1)) AS TIPO, ") +
           QStringLiteral("SUM(A.VAREC) AS VALOR ") + joins + QStringLiteral("WHERE A.VAREC > 0 ") + month +
           QStringLiteral("AND B.EXTRA = 'N' ") + QStringLiteral("AND B.CODRE LIKE '95%' ") +
           QStringLiteral("GROUP BY B.EMPRESA,substring(C.CODRE from 2 for 9) ") +
           QStringLiteral("UNION ALL ") + deduction + QStringLiteral("CAST('1' AS VARCHAR(1)) AS TIPO, ") +
           QStringLiteral("SUM(A.VAREC) * -1 AS VALOR ") + joins + QStringLiteral("WHERE A.VAREC < 0 ") +
           month + QStringLiteral("AND B.EXTRA = 'N' ") + QStringLiteral("AND B.CODRE LIKE '95%' ") +
           QStringLiteral("GROUP BY B.EMPRESA,substring(C.CODRE from 2 for 9) ");
}

struct QueryCase {
    const char* name;
    QString sql;
    bool demoWrites; // the demo database gives the query at least one row
};

QVector<QueryCase> Queries() {
    const QString monthA = QStringLiteral("' ");
    QVector<QueryCase> q;

    // Data module, main window, report, register windows
    q.append({"data module accounts S",
              QStringLiteral("SELECT CONPLA_TCE.* FROM CONPLA_TCE  where TIPO = 'S'"), true});
    q.append({"data module accounts A",
              QStringLiteral("SELECT CONPLA_TCE.* FROM CONPLA_TCE where TIPO = 'A'"), true});
    q.append({"client", QStringLiteral("select * from cadcli"), true});
    q.append({"logo", QStringLiteral("select * from logo"), true});
    q.append({"exercise year", QStringLiteral("SELECT MEXER FROM CADCLI"), true});
    q.append({"entities", QStringLiteral("SELECT * FROM TABEMPRESA"), true});
    q.append({"managing unit seed", QStringLiteral("select CGC,clnt1 from cadcli"), true});
    q.append({"parent accounts",
              QStringLiteral(
                  "SELECT A.BALCO, CASE WHEN A.N7 <> A.BALCO THEN A.N7 WHEN A.N6 <> A.BALCO THEN A.N6 WHEN "
                  "A.N5 <> A.BALCO THEN A.N5 WHEN A.N4 <> A.BALCO THEN A.N4 WHEN A.N3 <> A.BALCO THEN A.N3 "
                  "WHEN A.N2 <> A.BALCO THEN A.N2 WHEN A.N1 <> A.BALCO THEN A.N1 END AS NIVEL_SUPERIOR FROM "
                  "CONPLA_TCE A "),
              true});

    // Account classification
    q.append(
        {"classification list",
         QStringLiteral(
             "SELECT DISTINCT A.BALCO, A.d_c, A.TITCO, A.seq_tce FROM CONPLA_TCE A INNER JOIN CONDIA_TCE "
             "B ON B.BALCO = A.BALCO WHERE A.TIPO = 'A' ORDER BY 1 "),
         true});
    q.append(
        {"classification list after confirm",
         QStringLiteral(
             "SELECT DISTINCT A.BALCO, A.d_c, A.TITCO, A.seq_tce FROM CONPLA_TCE A INNER JOIN CONDIA_TCE "
             "B ON B.BALCO = A.BALCO ORDER BY 1 "),
         true});
    q.append({"classification search by code",
              QStringLiteral("SELECT * FROM CONPLA_TCE WHERE BALCO = '111110101'"), true});
    q.append({"classification search by title",
              QStringLiteral("SELECT * FROM CONPLA_TCE WHERE TITCO LIKE '%BANCO%'"), true});

    // Annual budget files
    q.append(
        {"Orcamto.txt",
         QStringLiteral(
             "SELECT B.MEXER AS ANO, A.DTLEI AS DT_LEI_APROVACAO, A.LEI AS NU_LEIAPROVACAO, (SELECT "
             "PPA_CADASTRO.DTLEI FROM PPA_CADASTRO WHERE PPA_CADASTRO.TIPO_LANC = 'NV' AND "
             "PPA_CADASTRO.MODULO = 'LDO') AS DT_LEIDIRETRIZES, (SELECT PPA_CADASTRO.LEI FROM "
             "PPA_CADASTRO WHERE PPA_CADASTRO.TIPO_LANC = 'NV' AND PPA_CADASTRO.MODULO = 'LDO') AS "
             "NU_LEIDIRETRIZES, A.DTLEI AS DT_DATAQDD, A.LEI AS NUM_DECRETOQDD FROM PARAMORC A,CADCLI B"),
         true});
    q.append({"Uniorc.txt annual",
              QStringLiteral(
                  "SELECT DISTINCT A.EMPRESA, A.PODER||A.ORGAO||A.UNIDADE AS UNIDADE, B.NOME FROM DESORC A "
                  "INNER JOIN TABUNIDADE B ON B.PODER = A.PODER AND B.ORGAO = A.ORGAO AND B.UNIDADE = "
                  "A.UNIDADE WHERE A.PODER NOT IN (90,99)"),
              true});
    q.append(
        {"Projat.txt annual",
         QStringLiteral(
             "SELECT DISTINCT A.EMPRESA, A.PROJATIV, B.NOME AS NOME, B.NOME AS OBJETIVO, CASE WHEN "
             "B.TIPO = '1' THEN '1' WHEN B.TIPO = '2' THEN '2' WHEN B.TIPO = '3' THEN '9' WHEN B.TIPO = "
             "'4' THEN '9' END AS TIPO FROM DESORC A INNER JOIN TABPROJATIV B ON B.PROJATIV = A.PROJATIV "
             "WHERE A.PODER NOT IN (90) "),
         true});
    q.append(
        {"Itemrec.txt",
         QStringLiteral(
             "SELECT DISTINCT A.EMPRESA, SUBSTRING(A.CODRE FROM 1 FOR 4)|| SUBSTRING(A.CODRE FROM 6 FOR "
             "2)|| SUBSTRING(A.CODRE FROM 9 FOR 2) AS CODRE, SUM(A.TOTOR) AS VALOR FROM RECORC A WHERE "
             "A.CODRE NOT LIKE '95%' GROUP BY A.EMPRESA, SUBSTRING(A.CODRE FROM 1 FOR 4), "
             "SUBSTRING(A.CODRE FROM 6 FOR 2), SUBSTRING(A.CODRE FROM 9 FOR 2) UNION ALL SELECT DISTINCT "
             "A.EMPRESA, '9'||SUBSTRING(B.CODRE FROM 2 FOR 3)|| SUBSTRING(B.CODRE FROM 6 FOR 2)|| "
             "SUBSTRING(B.CODRE FROM 9 FOR 2) AS CODRE, SUM(B.VALOR) * -1 AS VALOR FROM RECORC_DEDUCOES "
             "B INNER JOIN RECORC A ON A.CODRE = B.CODRE_REF GROUP BY A.EMPRESA, SUBSTRING(B.CODRE FROM 2 "
             "FOR 3), SUBSTRING(B.CODRE FROM 6 FOR 2), SUBSTRING(B.CODRE FROM 9 FOR 2) "),
         true});
    q.append(
        {"Dotacao.txt",
         QStringLiteral(
             "SELECT A.EMPRESA, A.CATEGORIA, A.GRUPO, A.MODALIDADE, A.ELEMENTO, "
             "A.PODER||A.ORGAO||A.UNIDADE AS UNIDADE, A.FONCODIGO, A.PROJATIV, A.SUBFUNCAO, SUM(A.DOTAC) "
             "AS DOTACAO, A.FUNCAO, SUBSTRING(A.PROJATIV FROM 1 FOR 1) AS TIPO_PROJATIV, A.PROGRAMA FROM "
             "DESORC A GROUP BY A.EMPRESA,A.CATEGORIA,A.GRUPO,A.MODALIDADE,A.ELEMENTO, "
             "A.PODER,A.ORGAO,A.UNIDADE,A.FONCODIGO,A.PROJATIV, A.FUNCAO,A.SUBFUNCAO,A.PROGRAMA "),
         true});
    q.append({"Programa.txt annual",
              QStringLiteral(
                  "SELECT DISTINCT A.EMPRESA, A.PROGRAMA, B.NOME FROM DESORC A INNER JOIN TABPROGRAMA B ON "
                  "B.PROGRAMA = A.PROGRAMA WHERE A.PODER NOT IN (90,99)"),
              true});

    // Monthly budget files
    q.append(
        {"MovFun.txt",
         QStringLiteral(
             "SELECT DISTINCT C.EMPRESA, A.DECRETO||extract(year from a.dtlan)  AS DECRETO, CAST('9' AS "
             "VARCHAR(1)) AS TIPO, A.DTLAN, A.LEI||'-'||A.DTLEI AS LEI, A.DECRETO AS NUMDIARIO, "
             "C.PODER||C.ORGAO||C.UNIDADE AS UNIDADE FROM CADDECRETO A LEFT JOIN DESALD B ON B.DECRETO = "
             "A.DECRETO LEFT JOIN DESDIS C ON C.FICHA = B.FICHA WHERE EXTRACT(MONTH FROM B.DTLAN) = '") +
             Mes + monthA + QStringLiteral("AND EXTRACT(YEAR FROM B.DTLAN) = '") + Ano + QStringLiteral("' "),
         true});
    q.append(
        {"Uniorc.txt monthly",
         QStringLiteral(
             "SELECT DISTINCT A.EMPRESA, A.PODER||A.ORGAO||A.UNIDADE AS UNIDADE, B.NOME FROM DESDIS A "
             "INNER JOIN TABUNIDADE B ON B.PODER = A.PODER AND B.ORGAO = A.ORGAO AND B.UNIDADE = "
             "A.UNIDADE INNER JOIN DESALD C ON C.FICHA = A.FICHA WHERE A.EXTRA = 'N' AND A.DOTAC = 0 AND "
             "EXTRACT(MONTH FROM C.DTLAN) = '") +
             Mes + monthA +
             QStringLiteral("AND EXTRACT(YEAR FROM C.DTLAN) = (SELECT CADCLI.MEXER FROM CADCLI) "),
         true});
    q.append({"Projat.txt monthly",
              QStringLiteral(
                  "SELECT  DISTINCT A.EMPRESA, A.PROJATIV, B.NOME AS NOME, B.NOME AS OBJETIVO, "
                  "SUBSTRING(A.PROJATIV FROM 1 FOR 1) AS TIPO FROM DESDIS A INNER JOIN TABPROJATIV B ON "
                  "B.PROJATIV = A.PROJATIV INNER JOIN DESALD C ON C.FICHA = A.FICHA WHERE A.EXTRA = 'N' AND "
                  "A.DOTAC = 0 AND EXTRACT(MONTH FROM C.DTLAN) = '") +
                  Mes + monthA +
                  QStringLiteral("AND EXTRACT(YEAR FROM C.DTLAN) = (SELECT CADCLI.MEXER FROM CADCLI) "),
              true});
    q.append(
        {"MovDot.txt",
         QStringLiteral(
             "SELECT B.CATEGORIA,B.GRUPO,B.MODALIDADE,B.ELEMENTO, B.PODER||B.ORGAO||B.UNIDADE AS "
             "UNIDADE,B.FONCODIGO,  B.PROJATIV,A.DECRETO||extract(year from a.dtlan) as DECRETO,CAST('9' AS "
             "VARCHAR(1)) AS TIPO_FUNDAMENTO, CASE WHEN SUM(A.VALOR) < 0 THEN SUM(A.VALOR) * -1 ELSE "
             "SUM(A.VALOR) "
             "END AS VALOR, CASE  WHEN B.DOTAC = 0 AND B.CREDITO = 'EX' AND A.VALOR > 0 THEN '3' WHEN "
             "B.DOTAC = 0  "
             "AND A.VALOR > 0 THEN '2' WHEN B.DOTAC <> 0 AND A.VALOR > 0 THEN '1' WHEN A.VALOR < 0 THEN '4' "
             "END AS "
             "TIPO,  C.DTLAN,B.FUNCAO,B.SUBFUNCAO,SUBSTRING(B.PROJATIV FROM 1 FOR 1) AS TIPO_PROJATIV,  "
             "B.programa, B.EMPRESA  FROM DESALD A  INNER JOIN DESDIS B ON B.FICHA = A.FICHA  INNER JOIN "
             "CADDECRETO C ON C.DECRETO = A.DECRETO  WHERE B.EXTRA = 'N'  AND EXTRACT(MONTH FROM C.DTLAN) = "
             "'") +
             Mes + monthA + QStringLiteral("AND EXTRACT(YEAR FROM C.DTLAN) = '") + Ano + monthA +
             QStringLiteral(
                 "GROUP BY B.CATEGORIA, B.GRUPO, B.MODALIDADE, B.ELEMENTO, B.PODER, B.ORGAO, B.UNIDADE, ") +
             QStringLiteral(
                 "B.FONCODIGO, B.PROJATIV, A.DECRETO||extract(year from a.dtlan), C.DTLAN, B.FUNCAO, "
                 "B.SUBFUNCAO, B.PROGRAMA, B.EMPRESA,") +
             QStringLiteral("CASE  ") +
             QStringLiteral("WHEN B.DOTAC = 0 AND B.CREDITO = 'EX'  AND A.VALOR > 0 THEN '3' ") +
             QStringLiteral("WHEN B.DOTAC = 0  AND A.VALOR > 0 THEN '2' ") +
             QStringLiteral("WHEN B.DOTAC <> 0 AND A.VALOR > 0 THEN '1' ") +
             QStringLiteral("WHEN A.VALOR < 0 THEN '4' END  "),
         true});
    q.append({"Programa.txt monthly",
              QStringLiteral(
                  "SELECT DISTINCT A.EMPRESA, A.PROGRAMA, B.NOME FROM DESDIS A  INNER JOIN TABPROGRAMA B ON "
                  "B.PROGRAMA = A.PROGRAMA INNER JOIN DESALD C ON C.FICHA = A.FICHA WHERE A.EXTRA = 'N' AND "
                  "A.DOTAC = 0 AND EXTRACT(MONTH FROM C.DTLAN) = '") +
                  Mes + monthA +
                  QStringLiteral("AND EXTRACT(YEAR FROM C.DTLAN) = (SELECT CADCLI.MEXER FROM CADCLI)"),
              true});

    // Accounts, reconciliation and revenue files
    q.append({"Contas.txt", ContasQuery(), true});
    q.append({"MovCon.txt",
              QStringLiteral(
                  "SELECT  A.UG AS EMPRESA, B.MEXER ANO_CONTA, A.BALCO AS CONTA, CASE  WHEN A.ie = 1 THEN "
                  "'1' WHEN A.IE IN (32,33,34) THEN '3' ELSE '2' END TIPO,  SUM(coalesce(A.DEBIT,0)) AS "
                  "DEBITO, SUM(coalesce(A.CREDI,0)) AS CREDITO  FROM CONDIA_TCE A,CADCLI B WHERE "
                  "EXTRACT(MONTH FROM A.DATAE) = '") +
                  Mes + monthA + QStringLiteral("AND EXTRACT(YEAR FROM A.DATAE) = '") + Ano + monthA +
                  QStringLiteral("GROUP BY A.UG,B.MEXER,A.BALCO, ") + QStringLiteral("CASE ") +
                  QStringLiteral("WHEN A.ie = 1 THEN '1' ") +
                  QStringLiteral("WHEN A.IE IN (32,33,34) THEN '3' ") + QStringLiteral("ELSE '2' END  ") +
                  QStringLiteral("HAVING (SUM(coalesce(A.DEBIT,0)) <> 0 or SUM(coalesce(A.CREDI,0)) <> 0) "),
              true});
    q.append(
        {"Concilia.txt",
         QStringLiteral(
             "SELECT B.EMPRESA, EXTRACT(YEAR FROM B.DTLAN) AS ANO_CONTA, B.BALCO,A.NOME,A.SALDO AS "
             "VALOR,CASE WHEN A.GRUPO = '0' THEN '1' WHEN A.GRUPO = '1' THEN '2' WHEN A.GRUPO = '2' THEN "
             "'5' WHEN A.GRUPO = '3' THEN '4' WHEN A.GRUPO = '4' THEN '3' END AS TIPO FROM CONCILIA('") +
             UltimoDia + QStringLiteral(".") + Mes + QStringLiteral(".") + Ano + QStringLiteral("') A ") +
             QStringLiteral("INNER JOIN DESCON B ON B.CONTA = A.CONTA ") +
             QStringLiteral("WHERE GRUPO < 5 ") + QStringLiteral("AND B.BALCO NOT LIKE '3111%' "),
         true});
    q.append({"Lancada.txt", LancadaQuery(), true});

    // Commitment files
    q.append(
        {"Empenho.txt",
         QStringLiteral(
             "SELECT B.EMPRESA,B.SUBFUNCAO,EXTRACT(YEAR FROM A.DATAE) AS ANO_EMPENHO,coalesce(e.numconv, "
             "'Sem "
             "Convênio') as numconv, B.PODER||B.ORGAO||B.UNIDADE AS UNIDADE,A.NEMPG AS EMPENHO, "
             "A.CATEGORIA,A.GRUPO,A.MODALIDADE,A.ELEMENTO,A.DESDOBRO,B.FONCODIGO,B.PROJATIV, A.VADEM,D.PRODU "
             "AS "
             "HISTO1, CAST(SUBSTRING(A.PRODU FROM 1 FOR 254) AS VARCHAR(254)) AS HISTO2, CASE WHEN A.TPEM = "
             "'OR' "
             "THEN '1' WHEN A.TPEM = 'AD' THEN '1' WHEN A.TPEM = 'ES' THEN '2' WHEN A.TPEM = 'GL' THEN '3' "
             "WHEN "
             "A.TPEM IN ('AN', 'DA') THEN  (SELECT CASE                          WHEN DES.TPEM = 'OR' THEN "
             "'1'    "
             "                      WHEN DES.TPEM = 'AD' THEN '1'                          WHEN DES.TPEM = "
             "'ES' "
             "THEN '2'                          WHEN DES.TPEM = 'GL' THEN '3'                          ELSE "
             "'1' END "
             "FROM DESPES DES                          INNER JOIN DESDIS DESD ON DESD.FICHA = DES.FICHA      "
             "     "
             "               WHERE DES.PKEMP = A.PKEMPA AND DES.VADEM > 0                          AND "
             "DESD.EXTRA = "
             "'N') ELSE '01' END AS TIPO_EMPENHO, A.DATAE,COALESCE(F.NUMPRO,'Sem Licitação') AS "
             "NUMPRO,COALESCE(A.CONTRATO,'Sem Contrato') AS CONTRATO,E.DATA AS DATACONV, CASE WHEN C.CODTIP "
             "= "
             "'01' THEN '2' WHEN C.CODTIP = '02' THEN '1' ELSE '1' END AS TIPO_FORNEC, C.NOME,C.INSMF AS "
             "DOC, "
             "SUBSTRING(B.PROJATIV FROM 1 FOR 1) AS TIPO_PROJATIV, CAST('S' AS VARCHAR(1)) AS "
             "PRESTACAO,B.PROGRAMA FROM DESPES A INNER JOIN DESDIS B ON B.FICHA = A.FICHA INNER JOIN DESFOR "
             "C ON "
             "C.CODIF = A.CODIF LEFT JOIN DESHIS D ON D.HISTO = A.HISTO LEFT JOIN CADCONV E ON E.CONVENIO = "
             "A.CONVENIO LEFT JOIN CADLIC F ON F.NUMLIC = A.NUMLIC WHERE B.EXTRA = 'N' AND EXTRACT(MONTH "
             "FROM "
             "A.DATAE) = '") +
             Mes + monthA + QStringLiteral("AND EXTRACT(YEAR FROM A.DATAE) = '") + Ano + monthA +
             QStringLiteral("AND A.VADEM > 0 AND A.TPEM <> 'RD' "),
         true});
    q.append(
        {"Liquida.txt",
         QStringLiteral(
             "SELECT C.EMPRESA,  EXTRACT(YEAR FROM B.DATAE) AS ANO_EMPENHO,  "
             "C.PODER||C.ORGAO||C.UNIDADE AS UNIDADE, B.NEMPG,  A.DATAE,  d.datae as DATA_ANULACAO, CASE "
             "WHEN D.DATAE IS NOT NULL THEN A.NUMSUB ELSE NULL END AS NUMANULACAO, CASE WHEN "
             "sum(A.VADEM) > 0 THEN SUM(A.VADEM)  ELSE sum(A.VADEM) * -1 END AS VALOR  FROM VIEWLIQ A  "
             "INNER JOIN DESPES B ON B.PKEMP = A.PKEMP  INNER JOIN DESDIS C ON C.FICHA = b.FICHA  LEFT "
             "JOIN VIEWLIQ D ON D.PKEMP = A.PKEMP AND D.NUMSUBA = A.NUMSUB AND EXTRACT(MONTH FROM "
             "D.DATAE) = '") +
             Mes + QStringLiteral("' AND EXTRACT(YEAR FROM D.DATAE) = '") + Ano + monthA +
             QStringLiteral("WHERE EXTRACT(MONTH FROM A.DATAE) = '") + Mes + monthA +
             QStringLiteral("AND EXTRACT(YEAR FROM A.DATAE) = '") + Ano + monthA +
             QStringLiteral("AND C.EXTRA = 'N' AND A.VADEM > 0 ") +
             QStringLiteral("GROUP BY C.EMPRESA, EXTRACT(YEAR FROM B.DATAE),  ") +
             QStringLiteral("C.PODER||C.ORGAO||C.UNIDADE, B.NEMPG, A.DATAE,  ") +
             QStringLiteral("d.datae, CASE WHEN D.DATAE IS NOT NULL THEN A.NUMSUB ") +
             QStringLiteral("ELSE NULL END ") + QStringLiteral("  ") + QStringLiteral("union all ") +
             QStringLiteral(" ") + QStringLiteral("SELECT C.EMPRESA,   ") +
             QStringLiteral("EXTRACT(YEAR FROM B.DATAE) AS ANO_EMPENHO,  ") +
             QStringLiteral("C.PODER||C.ORGAO||C.UNIDADE AS UNIDADE, B.NEMPG,  ") +
             QStringLiteral("d.DATAE,  ") + QStringLiteral("a.datae as DATA_ANULACAO, ") +
             QStringLiteral("D.NUMSUB as NUMANULACAO, ") +
             QStringLiteral("CASE WHEN sum(A.VADEM) > 0 THEN SUM(A.VADEM)  ") +
             QStringLiteral("ELSE sum(A.VADEM) * -1 END AS VALOR  ") + QStringLiteral("FROM VIEWLIQ A  ") +
             QStringLiteral("INNER JOIN DESPES B ON B.PKEMP = A.PKEMP  ") +
             QStringLiteral("INNER JOIN DESDIS C ON C.FICHA = b.FICHA  ") +
             QStringLiteral("LEFT JOIN VIEWLIQ D ON D.PKEMP = A.PKEMP AND D.NUMSUBA = A.NUMSUB  ") +
             QStringLiteral("WHERE EXTRACT(MONTH FROM a.DATAE) = '") + Mes + monthA +
             QStringLiteral("AND EXTRACT(YEAR FROM a.DATAE) = '") + Ano + monthA +
             QStringLiteral("and extract(month from d.datae) <> extract(month from a.datae) ") +
             QStringLiteral("and extract(year from d.datae) = extract(year from a.datae) ") +
             QStringLiteral("AND C.EXTRA = 'N' AND A.VADEM < 0 ") +
             QStringLiteral("GROUP BY C.EMPRESA, EXTRACT(YEAR FROM B.DATAE),  ") +
             QStringLiteral("C.PODER||C.ORGAO||C.UNIDADE, B.NEMPG, A.DATAE,  ") +
             QStringLiteral("d.datae, D.NUMSUB "),
         true});
    q.append({"Nota.txt",
              QStringLiteral(
                  "SELECT C.EMPRESA,EXTRACT(YEAR FROM B.DATAE) AS ANO_EMPENHO, C.PODER||C.ORGAO||C.UNIDADE "
                  "AS UNIDADE, B.NEMPG,A.NOTA,A.SERIE,D.INSMF AS DOC, COALESCE(A.VALOR,0) AS VALOR,'NÃO "
                  "CONSTA' AS OBJETO,A.DTLAN, D.NOME,B.DTPAG, CASE WHEN D.CODTIP = '01' THEN '2' WHEN "
                  "D.CODTIP = '02' THEN '1' ELSE '1' END TIPO_FORNEC FROM NOTA A INNER JOIN DESPES B ON "
                  "B.PKEMP = A.PKEMP INNER JOIN DESDIS C ON C.FICHA = B.FICHA INNER JOIN DESFOR D ON D.CODIF "
                  "= B.CODIF WHERE EXTRACT(MONTH FROM A.DTLAN) = '") +
                  Mes + monthA + QStringLiteral("AND EXTRACT(YEAR FROM A.DTLAN) = '") + Ano +
                  QStringLiteral("'"),
              true});
    q.append(
        {"Estorno.txt",
         QStringLiteral(
             "SELECT B.EMPRESA,  EXTRACT(YEAR FROM A.DATAE) AS ANO_EMPENHO, B.PODER||B.ORGAO||B.UNIDADE "
             "AS UNIDADE, COALESCE(C.NEMPG,A.NEMPG) AS EMPENHO, A.PKEMP, A.DATAE AS DT_ESTORNO, A.VADEM "
             "* -1 AS VALOR, CAST(SUBSTRING(A.PRODU FROM 1 FOR 120) AS VARCHAR(120)) AS MOTIVO, CASE "
             "WHEN (SELECT DISTINCT V.PKEMP FROM VIEWLIQ V WHERE V.PKEMP = C.PKEMP AND V.VADEM > 0) IS "
             "NULL THEN 'N' ELSE 'S' END AS LIQUIDADA FROM DESPES A INNER JOIN DESDIS B ON B.FICHA = "
             "A.FICHA LEFT JOIN DESPES C ON C.PKEMP = A.PKEMPA WHERE A.TPEM IN ('AN', 'DA')  AND A.VADEM "
             "< 0 AND EXTRACT(MONTH FROM A.DATAE) = '") +
             Mes + monthA + QStringLiteral("AND EXTRACT(YEAR FROM A.DATAE) = '") + Ano + monthA,
         true});

    // Payment files
    q.append(
        {"Pagamto.txt",
         QStringLiteral(
             "SELECT R.EMPRESA,  EXTRACT(YEAR FROM A.DATAE) AS ANO_EMPENHO,  B.PODER||B.ORGAO||B.UNIDADE "
             "AS UNIDADE,  A.NEMPG,R.DTLAN,C.BANCO,C.AGENCIA,  C.CONTA, SUM(R.VALOR) AS VAPAG FROM "
             "RATEIO_PAGAMENTO R  INNER JOIN DESPES A ON A.PKEMP = R.PKEMP  INNER JOIN DESDIS B ON "
             "B.FICHA = A.FICHA  INNER JOIN DESCON C ON C.CONTA = R.CONTA  WHERE B.EXTRA = 'N' AND "
             "EXTRACT(MONTH FROM R.DTLAN) = '") +
             Mes + monthA + QStringLiteral("AND EXTRACT(YEAR FROM R.DTLAN) = '") + Ano + monthA +
             QStringLiteral("GROUP BY R.EMPRESA, EXTRACT(YEAR FROM A.DATAE),  ") +
             QStringLiteral("B.PODER, B.ORGAO, B.UNIDADE, A.NEMPG, R.DTLAN,  ") +
             QStringLiteral("C.BANCO, C.AGENCIA, C.CONTA  ") +
             QStringLiteral("ORDER BY A.NEMPG, R.DTLAN, EXTRACT(YEAR FROM A.DATAE)"),
         true});
    q.append({"Folha.txt",
              QStringLiteral(
                  "SELECT DISTINCT B.EMPRESA, EXTRACT(YEAR FROM A.DATAE) AS ANO_EMPENHO, "
                  "B.PODER||B.ORGAO||B.UNIDADE AS UNIDADE, A.NEMPG AS EMPENHO, V.VADEM AS VLR_FOLHA, "
                  "EXTRACT(YEAR FROM V.DATAE) AS ANO_REF, CASE EXTRACT(MONTH FROM V.DATAE) WHEN 1 THEN '01' "
                  "WHEN 2 THEN '02' WHEN 3 THEN '03' WHEN 4 THEN '04' WHEN 5 THEN '05' WHEN 6 THEN '06' WHEN "
                  "7 THEN '07' WHEN 8 THEN '08' WHEN 9 THEN '09' WHEN 10 THEN '10' WHEN 11 THEN '11' WHEN 12 "
                  "THEN '12' END AS MES_REF, CAST(SUBSTRING(A.PRODU FROM 1 FOR 120) AS VARCHAR(120)) AS "
                  "DESC_FOLHA, R.DTLAN AS PAG_EMPENHO FROM VIEWLIQ V INNER JOIN DESPES A ON A.PKEMP = "
                  "V.PKEMP INNER JOIN DESDIS B ON B.FICHA = A.FICHA INNER JOIN DESSUB D ON D.PKEMP = V.PKEMP "
                  "AND D.NUMLIQ = V.NUMSUB INNER JOIN RATEIO_PAGAMENTO R ON R.PKEMP = V.PKEMP AND R.NUMSUB = "
                  "D.NUMSUB WHERE V.VADEM > 0 AND SUBSTRING(B.CATEC FROM 1 FOR 3) = '3.1' AND EXTRACT(MONTH "
                  "FROM r.dtlan) = '") +
                  Mes + monthA + QStringLiteral("AND EXTRACT(YEAR FROM r.dtlan) = '") + Ano +
                  QStringLiteral("'"),
              true});
    q.append(
        {"Retemp.txt",
         QStringLiteral(
             "SELECT R.EMPRESA,  EXTRACT(YEAR FROM A.DATAE) AS ANO_EMPENHO,  B.PODER||B.ORGAO||B.UNIDADE "
             "AS UNIDADE, R.NEMPG AS EMPENHO, C.BALCO AS conta,  SUM(DES.VALOR) AS VLR_RET, R.DTLAN AS "
             "DT_PAG FROM DESCSUB DES INNER JOIN RATEIO_PAGAMENTO R ON R.PKEMP = DES.PKEMP AND R.numsub = "
             "DES.NUMSUB INNER JOIN DESPES A ON A.PKEMP = R.PKEMP INNER JOIN DESDIS B ON B.FICHA = "
             "A.FICHA INNER JOIN RECDIS C ON C.FICHA = DES.FICHA WHERE B.EXTRA = 'N' AND EXTRACT(MONTH "
             "FROM R.DTLAN) = '") +
             Mes + monthA + QStringLiteral("AND EXTRACT(YEAR FROM R.DTLAN) =  '") + Ano + monthA +
             QStringLiteral("AND R.cheqn NOT LIKE '%DESCON%' ") +
             QStringLiteral("GROUP BY R.EMPRESA, EXTRACT(YEAR FROM A.DATAE), B.PODER, B.ORGAO, B.UNIDADE, ") +
             QStringLiteral("R.NEMPG, R.DTLAN, C.BALCO"),
         true});

    // Travel files
    q.append(
        {"Bilhete.txt",
         QStringLiteral(
             "SELECT DISTINCT D.EMPRESA, EXTRACT(YEAR FROM A.DATAE) AS ANO_EMPENHO, "
             "D.PODER||D.ORGAO||D.UNIDADE AS UNIDADE, A.NEMPG AS EMPENHO,B.NUMBILH AS NUM_BILH, E.INSMF "
             "AS DOC,E.NOME, B.DATASAI AS DT_SAIDA, B.HORASAI AS HORA_SAIDA, B.HORACHE AS HORA_CHEGADA, "
             "B.DESTINO,B.MATRICULA,B.NOMESERV,B.DATACHE AS DT_RETOR, CAST(SUBSTRING(B.MOTIVO FROM 1 FOR "
             "120) AS VARCHAR(120)) AS MOTIVO, B.VALORBILH AS VLR_BILH,B.DATABILH AS DT_BILH, A.DTPAG AS "
             "PAG_EMPENHO FROM VIEWLIQ V INNER JOIN DESPES A ON A.PKEMP = V.PKEMP LEFT JOIN DESPESAD B ON "
             "A.PKEMP = B.PKEMP LEFT JOIN DESPESADDOC C ON A.PKEMP = C.PKEMP INNER JOIN DESDIS D ON "
             "D.FICHA = A.FICHA INNER JOIN DESFOR E ON E.CODIF = A.CODIF WHERE C.PKEMP IS NOT NULL AND "
             "B.NUMBILH IS NOT NULL AND (SUBSTRING(B.NUMBILH FROM 1 FOR 1) <> '') AND EXTRACT(MONTH FROM "
             "B.DATABILH) = '") +
             Mes + monthA + QStringLiteral("AND EXTRACT(YEAR FROM B.DATABILH) = '") + Ano + monthA,
         true});
    q.append(
        {"Diarias.txt",
         QStringLiteral(
             "SELECT E.EMPRESA, EXTRACT(YEAR FROM A.DATAE) AS ANO_EMPENHO, E.PODER||E.ORGAO||E.UNIDADE "
             "AS UNIDADE, A.NEMPG AS EMPENHO,B.MATRICULA,B.NOMESERV, B.DESTINO,B.DATASAI AS "
             "DT_SAIDA,B.DATACHE AS DT_RETOR, SUBSTRING(B.MOTIVO FROM 1 FOR 120) AS MOTIVO, "
             "SUM(C.TOTAL) AS VLR_DIARIA, (SELECT COUNT(*) FROM DESPESADDOC WHERE PKEMP = V.PKEMP) AS "
             "QUANTIDADE, A.DTPAG AS PAG_EMPENHO FROM VIEWLIQ V INNER JOIN DESPES A ON A.PKEMP = V.PKEMP "
             "LEFT JOIN DESPESAD B ON A.PKEMP = B.PKEMP LEFT JOIN DESPESADDOC C ON A.PKEMP = C.PKEMP "
             "INNER JOIN DESFOR D ON D.CODIF = A.CODIF INNER JOIN DESDIS E ON E.FICHA = A.FICHA") +
             QStringLiteral(" WHERE ") +
             QStringLiteral(
                 "C.PKEMP IS NOT NULL AND (B.NUMBILH IS NULL OR SUBSTRING(B.NUMBILH FROM 1 FOR 1) = '') "
                 "AND EXTRACT(MONTH FROM V.DATAE) = '") +
             Mes + QStringLiteral("' AND EXTRACT(YEAR FROM V.DATAE) = '") + Ano + QStringLiteral("' ") +
             QStringLiteral("GROUP BY E.EMPRESA,A.DATAE,E.PODER,E.ORGAO,E.UNIDADE, ") +
             QStringLiteral("A.NEMPG,B.MATRICULA,B.NOMESERV,B.DESTINO, ") +
             QStringLiteral("B.DATASAI,B.DATACHE, ") +
             QStringLiteral("SUBSTRING(B.MOTIVO FROM 1 FOR 120), ") + QStringLiteral("V.PKEMP,A.DTPAG "),
         true});
    return q;
}

ConnectionParams Params(const QString& database) {
    ConnectionParams p;
    p.database = database;
    p.user = QStringLiteral("MOBRANTE");
    p.password = QStringLiteral("mubz");
    return p;
}

QStringList Column(FbConnection& c, const QString& sql) {
    QStringList out;
    auto cur = c.openQuery(sql);
    while (cur->next())
        out << cur->value(0).asString();
    return out;
}

} // namespace

class TestSchema : public QObject {
    Q_OBJECT
    TestEnv env;
    QString emptyDb;
    QString demoDb;

  private slots:
    void initTestCase() {
        emptyDb = env.root() + QStringLiteral("vazio.fdb");
        demoDb = env.root() + QStringLiteral("demo.fdb");
        CreateFixtureDatabase(emptyDb);
        CreateFixtureDatabase(demoDb, {QStringLiteral("demo/demo.sql")});
    }
    void cleanup() { SetShortDateFormat(QStringLiteral("dd/mm/yyyy")); }

    void everyQueryRuns_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("demoWrites");
        for (const QueryCase& c : Queries())
            QTest::newRow(c.name) << c.sql << c.demoWrites;
    }
    // Each query prepares on the bare schema and runs over the demo municipality, which gives
    // every export file at least one line.
    void everyQueryRuns() {
        QFETCH(QString, sql);
        QFETCH(bool, demoWrites);
        SetShortDateFormat(QStringLiteral("yyyymmdd"));
        for (const QString& db : {emptyDb, demoDb}) {
            FbConnection c;
            c.attach(Params(db));
            int rows = 0;
            try {
                auto cur = c.openQuery(sql);
                while (cur->next()) {
                    for (int i = 0; i < cur->columnCount(); ++i)
                        (void)cur->value(i).asString();
                    ++rows;
                }
            } catch (const DatabaseError& e) {
                QFAIL(qPrintable(QStringLiteral("%1: %2").arg(db, e.message())));
            }
            if (db == demoDb && demoWrites) QVERIFY2(rows > 0, "the demo database gives no row");
        }
    }

    // The account tables of the data module declare these 36 columns in this order.
    void chartOfAccountsColumns() {
        FbConnection c;
        c.attach(Params(emptyDb));
        auto cur = c.openQuery(QStringLiteral("SELECT CONPLA_TCE.* FROM CONPLA_TCE where TIPO = 'A'"));
        QStringList names;
        for (const FieldDef& f : cur->fields())
            names << f.name;
        QStringList expected{QStringLiteral("BALCO"),  QStringLiteral("TITCO"), QStringLiteral("D_C"),
                             QStringLiteral("CREDIT"), QStringLiteral("DEBIT"), QStringLiteral("SALDO"),
                             QStringLiteral("TIPO"),   QStringLiteral("GRUPO"), QStringLiteral("ESPECIFIC"),
                             QStringLiteral("FUNCAO")};
        for (int n = 1; n <= 10; ++n)
            expected << QStringLiteral("N%1").arg(n);
        expected << QStringLiteral("USUARIO") << QStringLiteral("TAG") << QStringLiteral("CODIGO_TCE")
                 << QStringLiteral("SEQ_TCE") << QStringLiteral("ENCERRA") << QStringLiteral("TRANSFERE")
                 << QStringLiteral("IDENTIFICADOR_SUP_FINAN") << QStringLiteral("INVERTE_SALDO")
                 << QStringLiteral("ESCRITURACAO") << QStringLiteral("TIPO_MOVIMENTACAO")
                 << QStringLiteral("DETALHA_ABERTURA") << QStringLiteral("DETALHA_13")
                 << QStringLiteral("DETALHA_14") << QStringLiteral("N11") << QStringLiteral("N12")
                 << QStringLiteral("TIPO_CONTROLE");
        QCOMPARE(names, expected);
    }

    // The reconciliation procedure returns the items of the date asked for, in the order entered,
    // with amounts finer than a cent.
    void reconciliationByDate() {
        FbConnection c;
        c.attach(Params(emptyDb));
        const QString insert = QStringLiteral("INSERT INTO CONCILIA_ITEM (DATA_CONCILIACAO, CONTA, NOME, "
                                              "SALDO, GRUPO) VALUES (?, '1-0', ?, ?, ?)");
        c.execute(insert, {Value::date(QDate(2013, 1, 31)), Value::text(QStringLiteral("EXTRATO")),
                           Value::decimal(1000, 2), Value::text(QStringLiteral("0"))});
        c.execute(insert, {Value::date(QDate(2013, 2, 28)), Value::text(QStringLiteral("FEVEREIRO")),
                           Value::decimal(500, 2), Value::text(QStringLiteral("0"))});
        c.execute(insert, {Value::date(QDate(2013, 1, 31)), Value::text(QString::fromUtf8("TARIFA BANCÁRIA")),
                           Value::decimal(4, 3), Value::text(QStringLiteral("4"))});
        QCOMPARE(Column(c, QStringLiteral("SELECT NOME FROM CONCILIA('31.01.2013')")),
                 (QStringList{QStringLiteral("EXTRATO"), QString::fromUtf8("TARIFA BANCÁRIA")}));
        QCOMPARE(Column(c, QStringLiteral("SELECT SALDO FROM CONCILIA('31.01.2013') WHERE GRUPO < 5")),
                 (QStringList{QStringLiteral("10"), QStringLiteral("0,004")}));
        QVERIFY(Column(c, QStringLiteral("SELECT CONTA FROM CONCILIA('30.01.2013')")).isEmpty());
        c.execute(QStringLiteral("DELETE FROM CONCILIA_ITEM"));
    }

    // Codes keep what was typed: an account code is not padded, so "exactly 114" can match, and a
    // bank code reads exactly "000".
    void codesAreNotPadded() {
        FbConnection c;
        c.attach(Params(emptyDb));
        c.execute(QStringLiteral("INSERT INTO CONPLA_TCE (BALCO, TIPO) VALUES ('114', 'S')"));
        c.execute(QStringLiteral("INSERT INTO DESCON (CONTA, BANCO, AGENCIA) VALUES ('CAIXA', '000', NULL)"));
        QCOMPARE(Column(c, QStringLiteral("SELECT BALCO FROM CONPLA_TCE WHERE BALCO LIKE '114'")),
                 QStringList{QStringLiteral("114")});
        QCOMPARE(Column(c, QStringLiteral("SELECT BANCO FROM DESCON WHERE CONTA = 'CAIXA'")),
                 QStringList{QStringLiteral("000")});
        QCOMPARE(Column(c, QStringLiteral("SELECT COALESCE(AGENCIA,'999999') FROM DESCON")),
                 QStringList{QStringLiteral("999999")});
        c.execute(QStringLiteral("DELETE FROM CONPLA_TCE"));
        c.execute(QStringLiteral("DELETE FROM DESCON"));
    }

    // Liquidations can be entered through the view the reports read.
    void liquidationsThroughTheView() {
        FbConnection c;
        c.attach(Params(emptyDb));
        c.execute(
            QStringLiteral("INSERT INTO VIEWLIQ (PKEMP, NUMSUB, NUMSUBA, DATAE, VADEM) VALUES (1, 1, NULL, "
                           "'2013-01-05', 10.5)"));
        QCOMPARE(Column(c, QStringLiteral("SELECT VADEM FROM DESLIQ WHERE PKEMP = 1")),
                 QStringList{QStringLiteral("10,5")});
        c.execute(QStringLiteral("DELETE FROM VIEWLIQ"));
    }

    // The account classification writes the court number back.
    void courtNumberIsWritten() {
        FbConnection c;
        c.attach(Params(emptyDb));
        c.execute(QStringLiteral("INSERT INTO CONPLA_TCE (BALCO, TIPO) VALUES ('452110201', 'A')"));
        QCOMPARE(c.execute(QStringLiteral("UPDATE CONPLA_TCE SET SEQ_TCE = ? WHERE BALCO = ?"),
                           {Value::text(QStringLiteral("412")), Value::text(QStringLiteral("452110201"))}),
                 qint64(1));
        QCOMPARE(Column(c, QStringLiteral("SELECT SEQ_TCE FROM CONPLA_TCE WHERE BALCO = '452110201'")),
                 QStringList{QStringLiteral("412")});
        c.execute(QStringLiteral("DELETE FROM CONPLA_TCE"));
    }

    // Accented names written by the UTF-8 script read back as the same letters.
    void demoTextsKeepAccents() {
        FbConnection c;
        c.attach(Params(demoDb));
        QCOMPARE(Column(c, QStringLiteral("SELECT CLNT1 FROM CADCLI")),
                 QStringList{QString::fromUtf8("MUNICÍPIO DE SANTA AURORA")});
        QCOMPARE(Column(c, QStringLiteral("SELECT MEXER FROM CADCLI")), QStringList{QStringLiteral("2013")});
        QCOMPARE(Column(c, QStringLiteral("SELECT NOME FROM TABEMPRESA ORDER BY EMPRESA")),
                 (QStringList{QStringLiteral("PREFEITURA MUNICIPAL DE SANTA AURORA"),
                              QString::fromUtf8("CÂMARA MUNICIPAL DE SANTA AURORA"),
                              QString::fromUtf8("FUNDO MUNICIPAL DE SAÚDE DE SANTA AURORA")}));
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
