// The travel files of the month: the tickets and the daily allowances of advances that have been
// accounted for.
#include "Geracao.h"

#include "Funcoes.h"
#include "LinhaDespesa.h"
#include "data/DataModule.h"

using namespace linha;
using namespace despesa;

namespace {
// Both BILHETES and DIARIAS pass this prefix to resolverEmpenho together with the EMPENHO column,
// so their required-field checks are built the same way.
const QString kResolverAdiantamento =
    QStringLiteral("MÓDULO CONTAS - PRESTAÇÃO DE CONTAS > ADIANTAMENTO - (EMPENHO N° ");

// An hour written with ":" (hh:mm or hh:mm:ss) as its four digits of hours and minutes.
ItemLinha hora(const char* coluna) {
    // Removes every colon from the column's text, so "08:30" becomes "0830". The result goes out
    // as a numeric field of width 4. The lambda is mutable so it can call non-const members of its
    // own copy of the Coluna.
    return calculado(N, 4, [c = Coluna(coluna)](const DataTable& t) mutable {
        QString texto = c.texto(t);
        texto.remove(u':');
        return texto;
    });
}
} // namespace

// Selects the tickets whose DATABILH falls in the month and year. A row needs documents in
// DESPESADDOC (C.PKEMP not null) and a ticket number whose first character is not empty. The LEFT
// JOIN to DESPESADDOC can repeat an advance once per document, and DISTINCT collapses those
// repeats.
void Geracao::BILHETES() {
    const Resolver resolver = resolverEmpenho(kResolverAdiantamento, QStringLiteral("EMPENHO"));
    ArquivoExportacao a;
    a.nome = QStringLiteral("Bilhete.txt");
    a.arquivoLog = QStringLiteral("BILHETES.TXT");
    a.sql = QStringLiteral(
        "SELECT DISTINCT D.EMPRESA, EXTRACT(YEAR FROM A.DATAE) AS ANO_EMPENHO, "
        "D.PODER||D.ORGAO||D.UNIDADE AS UNIDADE, A.NEMPG AS EMPENHO,B.NUMBILH AS NUM_BILH, E.INSMF AS "
        "DOC,E.NOME, B.DATASAI AS DT_SAIDA, B.HORASAI AS HORA_SAIDA, B.HORACHE AS HORA_CHEGADA, "
        "B.DESTINO,B.MATRICULA,B.NOMESERV,B.DATACHE AS DT_RETOR, CAST(SUBSTRING(B.MOTIVO FROM 1 FOR 120) "
        "AS VARCHAR(120)) AS MOTIVO, B.VALORBILH AS VLR_BILH,B.DATABILH AS DT_BILH, A.DTPAG AS "
        "PAG_EMPENHO FROM VIEWLIQ V INNER JOIN DESPES A ON A.PKEMP = V.PKEMP LEFT JOIN DESPESAD B ON "
        "A.PKEMP = B.PKEMP LEFT JOIN DESPESADDOC C ON A.PKEMP = C.PKEMP INNER JOIN DESDIS D ON D.FICHA = "
        "A.FICHA INNER JOIN DESFOR E ON E.CODIF = A.CODIF WHERE C.PKEMP IS NOT NULL AND B.NUMBILH IS NOT "
        "NULL AND (SUBSTRING(B.NUMBILH FROM 1 FOR 1) <> '') AND EXTRACT(MONTH FROM B.DATABILH) = ? AND "
        "EXTRACT(YEAR FROM B.DATABILH) = ? ");
    // The two placeholders of the query are, in order, the month and then the year of DATABILH.
    a.parametros = mesEAno();
    // The line opens with the common expense header keyed on the EMPENHO column. The ticket fields
    // are then appended in the layout's fixed order, so reordering them changes the file format.
    a.linha = cabecaDespesa("EMPENHO");
    // Only the fields wrapped in exige are checked as required. NUM_BILH, DOC, NOME, both hours,
    // DT_BILH and PAG_EMPENHO are written as they come, and vazio(C, 16) fills its position with a
    // blank of that width.
    a.linha += {
        campo(C, "NUM_BILH", 15),
        campo(N, "DOC", 14),
        campo(C, "NOME", 50),
        campo(D, "DT_SAIDA", 8, exige(QStringLiteral("CAMPO DATA DE SAÍDA NÃO PODE SER VAZIO"), resolver)),
        hora("HORA_SAIDA"),
        campo(C, "DESTINO", 25, exige(QStringLiteral("CAMPO DESTINO NÃO PODE SER VAZIO"), resolver)),
        campo(C, "MATRICULA", 10, exige(QStringLiteral("CAMPO MATRICULA NÃO PODE SER VAZIO"), resolver)),
        campo(C, "NOMESERV", 30,
              exige(QStringLiteral("CAMPO NOME DO SERVIDOR NÃO PODE SER VAZIO"), resolver)),
        campo(D, "DT_RETOR", 8,
              exige(QStringLiteral("CAMPO DATA DE RETORNO DO SERVIDOR NÃO PODE SER VAZIO"), resolver)),
        hora("HORA_CHEGADA"),
        campo(C, "MOTIVO", 120, exige(QStringLiteral("CAMPO MOTIVO NÃO PODE SER VAZIO"), resolver)),
        campo(V, "VLR_BILH", 16,
              exige(QStringLiteral("CAMPO VALOR DO BILHETE NÃO PODE SER VAZIO"), resolver)),
        vazio(C, 16),
        campo(D, "DT_BILH", 8),
        campo(D, "PAG_EMPENHO", 8),
    };
    Escreve(a);
}

// This is the complement of BILHETES. It takes advances that have documents but no ticket number
// (null, or an empty first character), and it filters by V.DATAE instead of a ticket date.
// Grouping includes V.PKEMP, so the sum of C.TOTAL and the subquery count of DESPESADDOC rows are
// figured per advance. Unlike BILHETES, no arquivoLog is set.
void Geracao::DIARIAS() {
    const Resolver resolver = resolverEmpenho(kResolverAdiantamento, QStringLiteral("EMPENHO"));
    ArquivoExportacao a;
    a.nome = QStringLiteral("Diarias.txt");
    a.sql = QStringLiteral(
        "SELECT E.EMPRESA, EXTRACT(YEAR FROM A.DATAE) AS ANO_EMPENHO, E.PODER||E.ORGAO||E.UNIDADE AS "
        "UNIDADE, A.NEMPG AS EMPENHO,B.MATRICULA,B.NOMESERV, B.DESTINO,B.DATASAI AS DT_SAIDA,B.DATACHE "
        "AS DT_RETOR, SUBSTRING(B.MOTIVO FROM 1 FOR 120) AS MOTIVO, SUM(C.TOTAL) AS VLR_DIARIA, (SELECT "
        "COUNT(*) FROM DESPESADDOC WHERE PKEMP = V.PKEMP) AS QUANTIDADE, A.DTPAG AS PAG_EMPENHO FROM "
        "VIEWLIQ V INNER JOIN DESPES A ON A.PKEMP = V.PKEMP LEFT JOIN DESPESAD B ON A.PKEMP = B.PKEMP "
        "LEFT JOIN DESPESADDOC C ON A.PKEMP = C.PKEMP INNER JOIN DESFOR D ON D.CODIF = A.CODIF INNER "
        "JOIN DESDIS E ON E.FICHA = A.FICHA WHERE C.PKEMP IS NOT NULL AND (B.NUMBILH IS NULL OR "
        "SUBSTRING(B.NUMBILH FROM 1 FOR 1) = '') AND EXTRACT(MONTH FROM V.DATAE) = ? AND EXTRACT(YEAR "
        "FROM V.DATAE) = ? GROUP BY E.EMPRESA,A.DATAE,E.PODER,E.ORGAO,E.UNIDADE, "
        "A.NEMPG,B.MATRICULA,B.NOMESERV,B.DESTINO, B.DATASAI,B.DATACHE, SUBSTRING(B.MOTIVO FROM 1 FOR "
        "120), V.PKEMP,A.DTPAG ");
    a.parametros = mesEAno();
    a.linha = cabecaDespesa("EMPENHO");
    // The query selects no hours, so each date here is followed by vazio(N, 4) in the place
    // BILHETES fills with hora. MOTIVO is not required here, while BILHETES requires it.
    a.linha += {
        campo(C, "MATRICULA", 10, exige(QStringLiteral("CAMPO MATRICULA NÃO PODE SER VAZIO"), resolver)),
        campo(C, "NOMESERV", 30,
              exige(QStringLiteral("CAMPO NOME DO SERVIDOR NÃO PODE SER VAZIO"), resolver)),
        campo(C, "DESTINO", 25, exige(QStringLiteral("CAMPO DESTINO NÃO PODE SER VAZIO"), resolver)),
        campo(D, "DT_SAIDA", 8, exige(QStringLiteral("CAMPO DATA DE SAÍDA NÃO PODE SER VAZIO"), resolver)),
        vazio(N, 4),
        campo(D, "DT_RETOR", 8, exige(QStringLiteral("CAMPO DATA DE RETORNO NÃO PODE SER VAZIO"), resolver)),
        vazio(N, 4),
        campo(C, "MOTIVO", 120),
        campo(V, "VLR_DIARIA", 16,
              exige(QStringLiteral("CAMPO VALOR DA DIÁRIA NÃO PODE SER VAZIO"), resolver)),
        campo(N, "QUANTIDADE", 5),
        campo(D, "PAG_EMPENHO", 8),
    };
    Escreve(a);
}
