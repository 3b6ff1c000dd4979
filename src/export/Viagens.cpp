// The travel files of the month: the tickets and the daily allowances of advances that have been
// accounted for.
#include "Geracao.h"

#include "Funcoes.h"
#include "LinhaDespesa.h"
#include "data/DataModule.h"

using namespace linha;
using namespace despesa;

namespace {
const QString kResolverAdiantamento =
    QStringLiteral("MÓDULO CONTAS - PRESTAÇÃO DE CONTAS > ADIANTAMENTO - (EMPENHO N° ");

QVector<Value> mesEAno() {
    return {Value::text(Mes), Value::text(AnoExercicio)};
}

// An hour written with ":" (hh:mm or hh:mm:ss) as its four digits of hours and minutes.
ItemLinha hora(const QString& coluna) {
    return calculado(QStringLiteral("N"), 4, [c = Coluna(coluna)](const DataTable& t) mutable {
        QString texto = c.texto(t);
        texto.remove(u':');
        return texto;
    });
}
} // namespace

void Geracao::BILHETES() {
    const QString arquivoLog = QStringLiteral("BILHETES.TXT");
    const TextoDaLinha resolver = resolverEmpenho(kResolverAdiantamento, QStringLiteral("EMPENHO"));
    auto exige = [&](const QString& coluna, const QString& descricao) {
        return verificaVazio(*this, arquivoLog, coluna, descricao, resolver);
    };
    ArquivoExportacao a;
    a.nome = QStringLiteral("Bilhete.txt");
    a.arquivoLog = arquivoLog;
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
    a.parametros = mesEAno();
    a.linha = {
        literal(QStringLiteral("00000")),
        campo(QStringLiteral("N"), QStringLiteral("ANO_EMPENHO"), 4),
        campo(QStringLiteral("N"), QStringLiteral("UNIDADE"), 6),
        campo(QStringLiteral("C"), QStringLiteral("EMPENHO"), 10),
        campo(QStringLiteral("C"), QStringLiteral("NUM_BILH"), 15),
        campo(QStringLiteral("N"), QStringLiteral("DOC"), 14),
        campo(QStringLiteral("C"), QStringLiteral("NOME"), 50),
        exige(QStringLiteral("DT_SAIDA"), QStringLiteral("CAMPO DATA DE SAÍDA NÃO PODE SER VAZIO")),
        campo(QStringLiteral("D"), QStringLiteral("DT_SAIDA"), 8),
        hora(QStringLiteral("HORA_SAIDA")),
        exige(QStringLiteral("DESTINO"), QStringLiteral("CAMPO DESTINO NÃO PODE SER VAZIO")),
        campo(QStringLiteral("C"), QStringLiteral("DESTINO"), 25),
        exige(QStringLiteral("MATRICULA"), QStringLiteral("CAMPO MATRICULA NÃO PODE SER VAZIO")),
        campo(QStringLiteral("C"), QStringLiteral("MATRICULA"), 10),
        exige(QStringLiteral("NOMESERV"), QStringLiteral("CAMPO NOME DO SERVIDOR NÃO PODE SER VAZIO")),
        campo(QStringLiteral("C"), QStringLiteral("NOMESERV"), 30),
        exige(QStringLiteral("DT_RETOR"),
              QStringLiteral("CAMPO DATA DE RETORNO DO SERVIDOR NÃO PODE SER VAZIO")),
        campo(QStringLiteral("D"), QStringLiteral("DT_RETOR"), 8),
        hora(QStringLiteral("HORA_CHEGADA")),
        exige(QStringLiteral("MOTIVO"), QStringLiteral("CAMPO MOTIVO NÃO PODE SER VAZIO")),
        campo(QStringLiteral("C"), QStringLiteral("MOTIVO"), 120),
        exige(QStringLiteral("VLR_BILH"), QStringLiteral("CAMPO VALOR DO BILHETE NÃO PODE SER VAZIO")),
        campo(QStringLiteral("V"), QStringLiteral("VLR_BILH"), 16),
        literal(Formata(QStringLiteral("C"), QString(), 16)),
        campo(QStringLiteral("D"), QStringLiteral("DT_BILH"), 8),
        campo(QStringLiteral("D"), QStringLiteral("PAG_EMPENHO"), 8),
    };
    Escreve(a);
}

void Geracao::DIARIAS() {
    const QString arquivoLog = QStringLiteral("DIARIAS.TXT");
    const TextoDaLinha resolver = resolverEmpenho(kResolverAdiantamento, QStringLiteral("EMPENHO"));
    auto exige = [&](const QString& coluna, const QString& descricao) {
        return verificaVazio(*this, arquivoLog, coluna, descricao, resolver);
    };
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
    a.linha = {
        literal(QStringLiteral("00000")),
        campo(QStringLiteral("N"), QStringLiteral("ANO_EMPENHO"), 4),
        campo(QStringLiteral("N"), QStringLiteral("UNIDADE"), 6),
        campo(QStringLiteral("C"), QStringLiteral("EMPENHO"), 10),
        exige(QStringLiteral("MATRICULA"), QStringLiteral("CAMPO MATRICULA NÃO PODE SER VAZIO")),
        campo(QStringLiteral("C"), QStringLiteral("MATRICULA"), 10),
        exige(QStringLiteral("NOMESERV"), QStringLiteral("CAMPO NOME DO SERVIDOR NÃO PODE SER VAZIO")),
        campo(QStringLiteral("C"), QStringLiteral("NOMESERV"), 30),
        exige(QStringLiteral("DESTINO"), QStringLiteral("CAMPO DESTINO NÃO PODE SER VAZIO")),
        campo(QStringLiteral("C"), QStringLiteral("DESTINO"), 25),
        exige(QStringLiteral("DT_SAIDA"), QStringLiteral("CAMPO DATA DE SAÍDA NÃO PODE SER VAZIO")),
        campo(QStringLiteral("D"), QStringLiteral("DT_SAIDA"), 8),
        literal(Formata(QStringLiteral("N"), QString(), 4)),
        exige(QStringLiteral("DT_RETOR"), QStringLiteral("CAMPO DATA DE RETORNO NÃO PODE SER VAZIO")),
        campo(QStringLiteral("D"), QStringLiteral("DT_RETOR"), 8),
        literal(Formata(QStringLiteral("N"), QString(), 4)),
        campo(QStringLiteral("C"), QStringLiteral("MOTIVO"), 120),
        exige(QStringLiteral("VLR_DIARIA"), QStringLiteral("CAMPO VALOR DA DIÁRIA NÃO PODE SER VAZIO")),
        campo(QStringLiteral("V"), QStringLiteral("VLR_DIARIA"), 16),
        campo(QStringLiteral("N"), QStringLiteral("QUANTIDADE"), 5),
        campo(QStringLiteral("D"), QStringLiteral("PAG_EMPENHO"), 8),
    };
    Escreve(a);
}
