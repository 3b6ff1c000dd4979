// The commitment files of the month: the commitments with their supplier checks, the liquidations
// with their annulments, the invoices and the annulments of commitments.
#include "Geracao.h"

#include "Funcoes.h"
#include "LinhaDespesa.h"
#include "data/DataModule.h"
#include "platform/taxid.h"

using namespace linha;
using namespace despesa;

namespace {
// The check components of the commitments file.
const TEvCheckCPF Valida_CPF;
// The CNPJ check applies to suppliers whose TIPO_FORNEC is 2, which the query gives to CODTIP 01.
// Every other CODTIP becomes 1 and gets the CPF check.
const TEvCheckCNPJ Valida_CNPJ;

} // namespace

// Writes one line per commitment of the month that has a positive amount, a non-extra distribution
// and any TPEM other than RD. TIPO_EMPENHO maps OR and AD to 1, ES to 2 and GL to 3. An annulment
// (AN or DA) takes the type of the commitment its PKEMPA points at. The same resolver goes to the
// source check and to the document check.
void Geracao::EMPENHO() {
    const Resolver resolver = resolverEmpenho(kResolverContas, QStringLiteral("EMPENHO"));
    ArquivoExportacao a;
    a.nome = QStringLiteral("Empenho.txt");
    a.sql = QStringLiteral(
        "SELECT B.EMPRESA,B.SUBFUNCAO,EXTRACT(YEAR FROM A.DATAE) AS ANO_EMPENHO,coalesce(e.numconv, 'Sem "
        "Convênio') as numconv, B.PODER||B.ORGAO||B.UNIDADE AS UNIDADE,A.NEMPG AS EMPENHO, "
        "A.CATEGORIA,A.GRUPO,A.MODALIDADE,A.ELEMENTO,A.DESDOBRO,B.FONCODIGO,B.PROJATIV, A.VADEM,D.PRODU "
        "AS HISTO1, CAST(SUBSTRING(A.PRODU FROM 1 FOR 254) AS VARCHAR(254)) AS HISTO2, CASE WHEN A.TPEM "
        "= 'OR' THEN '1' WHEN A.TPEM = 'AD' THEN '1' WHEN A.TPEM = 'ES' THEN '2' WHEN A.TPEM = 'GL' THEN "
        "'3' WHEN A.TPEM IN ('AN', 'DA') THEN  (SELECT CASE                          WHEN DES.TPEM = "
        "'OR' THEN '1'                          WHEN DES.TPEM = 'AD' THEN '1'                          "
        "WHEN DES.TPEM = 'ES' THEN '2'                          WHEN DES.TPEM = 'GL' THEN '3'            "
        "              ELSE '1' END FROM DESPES DES                          INNER JOIN DESDIS DESD ON "
        "DESD.FICHA = DES.FICHA                          WHERE DES.PKEMP = A.PKEMPA AND DES.VADEM > 0    "
        "                      AND DESD.EXTRA = 'N') ELSE '01' END AS TIPO_EMPENHO, "
        "A.DATAE,COALESCE(F.NUMPRO,'Sem Licitação') AS NUMPRO,COALESCE(A.CONTRATO,'Sem Contrato') AS "
        "CONTRATO,E.DATA AS DATACONV, CASE WHEN C.CODTIP = '01' THEN '2' WHEN C.CODTIP = '02' THEN '1' "
        "ELSE '1' END AS TIPO_FORNEC, C.NOME,C.INSMF AS DOC, SUBSTRING(B.PROJATIV FROM 1 FOR 1) AS "
        "TIPO_PROJATIV, CAST('S' AS VARCHAR(1)) AS PRESTACAO,B.PROGRAMA FROM DESPES A INNER JOIN DESDIS "
        "B ON B.FICHA = A.FICHA INNER JOIN DESFOR C ON C.CODIF = A.CODIF LEFT JOIN DESHIS D ON D.HISTO = "
        "A.HISTO LEFT JOIN CADCONV E ON E.CONVENIO = A.CONVENIO LEFT JOIN CADLIC F ON F.NUMLIC = "
        "A.NUMLIC WHERE B.EXTRA = 'N' AND EXTRACT(MONTH FROM A.DATAE) = ? AND EXTRACT(YEAR FROM A.DATAE) "
        "= ? AND A.VADEM > 0 AND A.TPEM <> 'RD' ");
    // Month and year, for the two EXTRACT placeholders on A.DATAE.
    a.parametros = mesEAno();

    // The supplier's document: blank, or tested as the supplier's type says, exactly as stored.
    auto documento = [doc = Coluna(QStringLiteral("DOC")),
                      tipo = Coluna(QStringLiteral("TIPO_FORNEC"))](const DataTable& t) mutable {
        // Returns the message to report, or an empty text when no check fails. The raw text is
        // validated, while the DOC field is written by rule N. Rule N drops points, slashes and
        // hyphens, so a punctuated document is written as digits only. Supplier types other than 1
        // or 2 are not tested.
        const QString texto = doc.texto(t);
        if (Branco(texto)) return QStringLiteral("CPF/CNPJ DO FORNECEDOR NÃO PODE SER VAZIO!!!");
        const int tipoFornecedor = LeInteiro(tipo.texto(t));
        if (tipoFornecedor == 1 && !Valida_CPF.Valida(texto))
            return QStringLiteral("CPF DO FORNECEDOR INVÁLIDO (") + texto + QStringLiteral(") !!!");
        if (tipoFornecedor == 2 && !Valida_CNPJ.Valida(texto))
            return QStringLiteral("CNPJ DO FORNECEDOR INVÁLIDO (") + texto + QStringLiteral(") !!!");
        return QString();
    };
    // The agreement's date stays blank without an agreement.
    auto dataConvenio = [c = Coluna(QStringLiteral("DATACONV"))](const DataTable& t) mutable {
        // Without an agreement the field is eight blanks, rule C applied to an empty text. With
        // one, rule D keeps the date's digits, dropping separators, up to eight.
        const QString data = c.texto(t);
        return Branco(data) ? Formata(C, QString(), 8) : Formata(D, data, 8);
    };

    a.linha = {
        campo(N, "SUBFUNCAO", 3),
        campo(N, "ANO_EMPENHO", 4),
        campo(N, "UNIDADE", 6),
        campo(C, "EMPENHO", 10),
        campo(N, "CATEGORIA", 1),
        campo(N, "GRUPO", 1),
        campo(N, "MODALIDADE", 2),
        campo(N, "ELEMENTO", 2),
        campo(N, "FONCODIGO", 10,
              exige(QStringLiteral("NÚMERO DA FONTE DE RECURSO NÃO PODE SER VAZIO"), resolver)),
        campo(N, "PROJATIV", 7),
        vazio(C, 10),
        vazio(C, 4),
        campo(V, "VADEM", 16),
        campo(C, "HISTO1", 255),
        campo(C, "HISTO2", 255),
        vazio(C, 130),
        campo(N, "TIPO_EMPENHO", 1),
        campo(D, "DATAE", 8),
        campo(S, "NUMPRO", 16),
        campo(C, "CONTRATO", 16),
        bruto(8, dataConvenio),
        campo(N, "TIPO_FORNEC", 1),
        campo(C, "NOME", 50),
        campo(N, "DOC", 14),
        verificaLinha(documento, resolver),
        brancos(34),
        campo(S, "NUMCONV", 16),
        brancos(33),
        campo(N, "TIPO_PROJATIV", 1),
        campo(N, "PRESTACAO", 1),
        brancos(16),
        campo(N, "PROGRAMA", 4),
    };
    Escreve(a);
}

// The query has two parts. The first takes the month's liquidations (positive VADEM) and joins an
// annulment of the same month whose NUMSUBA is the liquidation's NUMSUB; NUMANULACAO and
// DATA_ANULACAO stay null without one. The second takes the month's annulments (negative VADEM)
// whose joined row D falls in another month of the same year. In both parts VALOR is the magnitude
// of the sum.
void Geracao::LIQUIDA() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("Liquida.txt");
    // A liquidation of the month with its annulment in the same month, and an annulment of the month
    // of a liquidation of another month.
    a.sql = QStringLiteral(
        "SELECT C.EMPRESA,  EXTRACT(YEAR FROM B.DATAE) AS ANO_EMPENHO,  C.PODER||C.ORGAO||C.UNIDADE AS "
        "UNIDADE, B.NEMPG,  A.DATAE,  d.datae as DATA_ANULACAO, CASE WHEN D.DATAE IS NOT NULL THEN "
        "A.NUMSUB ELSE NULL END AS NUMANULACAO, CASE WHEN sum(A.VADEM) > 0 THEN SUM(A.VADEM)  ELSE "
        "sum(A.VADEM) * -1 END AS VALOR  FROM VIEWLIQ A  INNER JOIN DESPES B ON B.PKEMP = A.PKEMP  INNER "
        "JOIN DESDIS C ON C.FICHA = b.FICHA  LEFT JOIN VIEWLIQ D ON D.PKEMP = A.PKEMP AND D.NUMSUBA = "
        "A.NUMSUB AND EXTRACT(MONTH FROM D.DATAE) = ? AND EXTRACT(YEAR FROM D.DATAE) = ? WHERE "
        "EXTRACT(MONTH FROM A.DATAE) = ? AND EXTRACT(YEAR FROM A.DATAE) = ? AND C.EXTRA = 'N' AND "
        "A.VADEM > 0 GROUP BY C.EMPRESA, EXTRACT(YEAR FROM B.DATAE),  C.PODER||C.ORGAO||C.UNIDADE, "
        "B.NEMPG, A.DATAE,  d.datae, CASE WHEN D.DATAE IS NOT NULL THEN A.NUMSUB ELSE NULL END   union "
        "all  SELECT C.EMPRESA,   EXTRACT(YEAR FROM B.DATAE) AS ANO_EMPENHO,  "
        "C.PODER||C.ORGAO||C.UNIDADE AS UNIDADE, B.NEMPG,  d.DATAE,  a.datae as DATA_ANULACAO, D.NUMSUB "
        "as NUMANULACAO, CASE WHEN sum(A.VADEM) > 0 THEN SUM(A.VADEM)  ELSE sum(A.VADEM) * -1 END AS "
        "VALOR  FROM VIEWLIQ A  INNER JOIN DESPES B ON B.PKEMP = A.PKEMP  INNER JOIN DESDIS C ON C.FICHA "
        "= b.FICHA  LEFT JOIN VIEWLIQ D ON D.PKEMP = A.PKEMP AND D.NUMSUBA = A.NUMSUB  WHERE "
        "EXTRACT(MONTH FROM a.DATAE) = ? AND EXTRACT(YEAR FROM a.DATAE) = ? and extract(month from "
        "d.datae) <> extract(month from a.datae) and extract(year from d.datae) = extract(year from "
        "a.datae) AND C.EXTRA = 'N' AND A.VADEM < 0 GROUP BY C.EMPRESA, EXTRACT(YEAR FROM B.DATAE),  "
        "C.PODER||C.ORGAO||C.UNIDADE, B.NEMPG, A.DATAE,  d.datae, D.NUMSUB ");
    // Six placeholders in text order: month and year for the annulment join, then for the first
    // part's WHERE, then for the second part's WHERE.
    a.parametros = mesEAno() + mesEAno() + mesEAno();
    // The head shared with NOTA and ESTORNO, given the column that holds the commitment number in
    // this query.
    a.linha = cabecaDespesa("NEMPG");
    a.linha += {
        campo(D, "DATAE", 8),
        campo(V, "VALOR", 16),
        campo(N, "NUMANULACAO", 1),
        campo(D, "DATA_ANULACAO", 8),
    };
    Escreve(a);
}

// Writes one line per invoice dated in the month, joined to its commitment, distribution and
// supplier; TIPO_FORNEC follows the same CODTIP mapping as in EMPENHO. VALOR is written twice,
// first under the check and then plainly, and OBJETO is always the literal NÃO CONSTA.
void Geracao::NOTA() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("Nota.txt");
    a.sql = QStringLiteral(
        "SELECT C.EMPRESA,EXTRACT(YEAR FROM B.DATAE) AS ANO_EMPENHO, C.PODER||C.ORGAO||C.UNIDADE AS "
        "UNIDADE, B.NEMPG,A.NOTA,A.SERIE,D.INSMF AS DOC, COALESCE(A.VALOR,0) AS VALOR,'NÃO CONSTA' AS "
        "OBJETO,A.DTLAN, D.NOME,B.DTPAG, CASE WHEN D.CODTIP = '01' THEN '2' WHEN D.CODTIP = '02' THEN "
        "'1' ELSE '1' END TIPO_FORNEC FROM NOTA A INNER JOIN DESPES B ON B.PKEMP = A.PKEMP INNER JOIN "
        "DESDIS C ON C.FICHA = B.FICHA INNER JOIN DESFOR D ON D.CODIF = B.CODIF WHERE EXTRACT(MONTH FROM "
        "A.DTLAN) = ? AND EXTRACT(YEAR FROM A.DTLAN) = ?");
    a.parametros = mesEAno();
    a.linha = cabecaDespesa("NEMPG");
    a.linha += {
        campo(C, "NOTA", 10),
        campo(C, "SERIE", 3),
        vazio(C, 3),
        campo(N, "DOC", 14),
        campo(V, "VALOR", 16,
              exige(QStringLiteral("VALOR DA NOTA NÃO PODE SER VAZIO"),
                    resolverEmpenho(kResolverContas, QStringLiteral("NEMPG")))),
        campo(C, "OBJETO", 120),
        campo(D, "DTLAN", 8),
        campo(V, "VALOR", 16),
        campo(C, "NOME", 50),
        campo(D, "DTPAG", 8),
        campo(N, "TIPO_FORNEC", 1),
    };
    Escreve(a);
}

// Writes the annulments of the month (TPEM AN or DA with negative VADEM) with a positive VALOR.
// Each line carries the annulled commitment's number, or the annulment's own when PKEMPA matches
// no commitment. LIQUIDADA is S when the annulled commitment has any positive liquidation in
// VIEWLIQ. With no annulled commitment the subquery is null, so it is N.
void Geracao::ESTORNO() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("Estorno.txt");
    a.sql = QStringLiteral(
        "SELECT B.EMPRESA,  EXTRACT(YEAR FROM A.DATAE) AS ANO_EMPENHO, B.PODER||B.ORGAO||B.UNIDADE AS "
        "UNIDADE, COALESCE(C.NEMPG,A.NEMPG) AS EMPENHO, A.PKEMP, A.DATAE AS DT_ESTORNO, A.VADEM * -1 AS "
        "VALOR, CAST(SUBSTRING(A.PRODU FROM 1 FOR 120) AS VARCHAR(120)) AS MOTIVO, CASE WHEN (SELECT "
        "DISTINCT V.PKEMP FROM VIEWLIQ V WHERE V.PKEMP = C.PKEMP AND V.VADEM > 0) IS NULL THEN 'N' ELSE "
        "'S' END AS LIQUIDADA FROM DESPES A INNER JOIN DESDIS B ON B.FICHA = A.FICHA LEFT JOIN DESPES C "
        "ON C.PKEMP = A.PKEMPA WHERE A.TPEM IN ('AN', 'DA')  AND A.VADEM < 0 AND EXTRACT(MONTH FROM "
        "A.DATAE) = ? AND EXTRACT(YEAR FROM A.DATAE) = ? ");
    // Month and year, for the two EXTRACT placeholders on A.DATAE.
    a.parametros = mesEAno();
    a.linha = cabecaDespesa("EMPENHO");
    a.linha += {
        campo(N, "PKEMP", 6),
        campo(D, "DT_ESTORNO", 8),
        campo(V, "VALOR", 16),
        campo(C, "MOTIVO", 120),
        campo(C, "LIQUIDADA", 1),
    };
    Escreve(a);
}
