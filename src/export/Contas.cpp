// The accounting side of the month: the chart of accounts ("Contas.txt"), the account movements
// ("MovCon.txt"), the bank reconciliation at the month's last day ("Concilia.txt") and the revenue
// collected per revenue code ("Lancada.txt").
#include "Geracao.h"

#include "Funcoes.h"
#include "data/DataModule.h"

#include <memory>

using namespace linha;

namespace {
// The text MovCon.txt writes for a sum of zero: thirteen zeros, a point and two zeros. That is
// sixteen characters, the width of the amount fields it replaces.
const QString kValorZero = QStringLiteral("0000000000000.00");

// NIVEL: the level whose code equals the account's own code, "09" when none does.
QString expressaoNivel(bool doisBrancos) {
    // Eight WHEN branches test the columns N1 to N8 in order, and the first one equal to B.balco
    // wins, giving '01' to '08'. For n = 3 the branch reads WHEN B.balco = B.N3 THEN '03'. The
    // flag only puts two blanks instead of one before THEN from the second level on, so the SQL
    // means the same either way.
    QString s = QStringLiteral("CASE ");
    for (int n = 1; n <= 8; ++n) {
        const QString brancos = (doisBrancos && n > 1) ? QStringLiteral("  ") : QStringLiteral(" ");
        s += QStringLiteral("WHEN B.balco = B.N%1%2THEN '0%1' ").arg(n).arg(brancos);
    }
    return s + QStringLiteral("ELSE '09' END AS NIVEL, ");
}

// The month condition of the revenue queries: month and year bound as parameters.
const QString kMesReceita =
    QStringLiteral("AND EXTRACT(MONTH FROM A.DTLAN) = ? AND EXTRACT(YEAR FROM A.DTLAN) = ? ");
} // namespace

// Contas.txt comes from one query of three UNION ALL parts. ORDER BY 2 sorts the whole union by
// account code. Each row becomes one fixed-width line, and its checks report blank names, agencies
// and SEQ_TCE codes.
void Geracao::CONTA() {
    // RECEBE is 'N' for synthetic accounts (TIPO 'S') and 'S' for the others. It later decides the
    // account-type field and whether a blank SEQ_TCE is reported.
    const QString recebe = QStringLiteral("CASE WHEN B.TIPO  = 'S' THEN 'N' ELSE 'S' END AS RECEBE, ");
    // Tail shared by the first and third parts: they mark TIPO_CONTA '9' and keep the agency as
    // stored. The second part writes '1' instead and turns a null agency into '999999'.
    const QString colunas9 =
        QStringLiteral("CAST('9' AS VARCHAR(1)) AS TIPO_CONTA, B.D_C,A.BANCO,A.AGENCIA,A.CONTA,B.SEQ_TCE ");
    ArquivoExportacao a;
    a.nome = QStringLiteral("Contas.txt");
    // Accounts with movements (with their bank accounts), accounts with a bank account, and the
    // synthetic accounts; the entity of the run stands in the first and third parts.
    a.sql = QStringLiteral("SELECT DISTINCT CAST(? AS INTEGER) AS EMPRESA ,B.BALCO,B.TITCO, ") +
            expressaoNivel(true) + recebe + colunas9 +
            QStringLiteral("FROM CONPLA_TCE B "
                           "LEFT JOIN DESCON A ON A.BALCO_TCE = B.BALCO "
                           "INNER JOIN CONDIA_TCE C ON C.BALCO = B.BALCO "
                           "WHERE (NOT ((SUBSTRING(B.BALCO FROM 1 FOR 3) = '111') OR (B.BALCO LIKE '114' AND "
                           "B.IDENTIFICADOR_SUP_FINAN = 'F')) OR "
                           "(B.BALCO LIKE '1111101%')) "
                           "UNION ALL "
                           "SELECT DISTINCT CAST(1 AS INTEGER),B.BALCO, B.TITCO, ") +
            expressaoNivel(false) + recebe +
            QStringLiteral("CAST('1' AS VARCHAR(1)) AS TIPO_CONTA, "
                           "B.D_C,A.BANCO,COALESCE(A.AGENCIA,'999999') AS AGENCIA,A.CONTA,B.SEQ_TCE "
                           "FROM CONPLA_TCE B "
                           "INNER JOIN DESCON A ON A.BALCO_TCE = B.BALCO AND A.BALCO NOT LIKE '3111%' "
                           "LEFT JOIN CONDIA_TCE C ON C.BALCO = B.BALCO "
                           "UNION ALL "
                           "SELECT DISTINCT CAST(?  AS INTEGER),B.BALCO,B.TITCO, ") +
            expressaoNivel(false) + recebe + colunas9 +
            QStringLiteral("FROM CONPLA_TCE B LEFT JOIN DESCON A ON A.BALCO_TCE = B.BALCO "
                           "WHERE B.TIPO = 'S' "
                           "ORDER BY 2 ASCENDING");
    // The two texts fill the two CAST(? AS INTEGER) placeholders, those of the first and third
    // parts, in that order; the second part carries the literal 1 instead.
    a.parametros = {Value::text(Entidade), Value::text(Entidade)};

    // Formatted once as four digits, with separators dropped and zeros on the left, and written at
    // both ends of every line.
    const QString ano = Formata(N, AnoExercicio, 4);
    a.linha = {
        literal(QStringLiteral("0000")),
        literal(ano),
        campo(C, "BALCO", 34),
        calculado(C, 50,
                  [titco = Coluna("TITCO")](const DataTable& t) mutable {
                      // A blank name is written as NÃO CONSTA instead of an empty field.
                      const QString nome = titco.texto(t);
                      return Branco(nome) ? QStringLiteral("NÃO CONSTA") : nome;
                  }),
        verifica(QStringLiteral("TITCO"),
                 QStringLiteral("NOME DA CONTA DO PLANO DE CONTAS NÃO PODE SER VAZIO"),
                 QStringLiteral("MÓDULO CONTAS")),
        campo(N, "NIVEL", 2),
        campo(C, "RECEBE", 1),
        // The nature, when not recorded, follows the account's class.
        calculado(C, 1,
                  [dc = Coluna("D_C"), balco = Coluna("BALCO")](const DataTable& t) mutable {
                      // A recorded D_C that is not blank is used as it is. Otherwise the first
                      // character of BALCO decides: 1, 3, 5 or 7 give D, and 2, 4, 6 or 8 give C,
                      // so account 31110 becomes D and 21880 becomes C. Any other first character,
                      // or an empty code, keeps the blank D_C.
                      const QString natureza = dc.texto(t);
                      if (!Branco(natureza)) return natureza;
                      const QString conta = balco.texto(t);
                      const QChar classe = conta.isEmpty() ? QChar() : conta.front();
                      if (classe == u'1' || classe == u'3' || classe == u'5' || classe == u'7')
                          return QStringLiteral("D");
                      if (classe == u'2' || classe == u'4' || classe == u'6' || classe == u'8')
                          return QStringLiteral("C");
                      return natureza;
                  }),
        calculado(C, 34,
                  [nivel = Coluna("NIVEL"), balco = Coluna("BALCO")](const DataTable& t) mutable {
                      // First-level accounts have no superior and write a blank. The others look
                      // their code up in DM->CdsConpla_tce, and an account not found there also
                      // writes a blank.
                      if (nivel.texto(t) == u"01") return QString();
                      return Busca_nivel_superior(balco.texto(t));
                  }),
        vazio(N, 8),
        vazio(N, 9),
        // The treasury cash (bank "000") is reported with bank 9999 and agency 999999.
        calculado(N, 4,
                  [banco = Coluna("BANCO")](const DataTable& t) mutable {
                      // Only the exact text 000 is replaced; any other bank code goes to the
                      // four-digit numeric field as read.
                      const QString b = banco.texto(t);
                      return b == u"000" ? QStringLiteral("9999") : b;
                  }),
        verificaSe(
            [agencia = Coluna("AGENCIA"), tipo = Coluna("TIPO_CONTA")](const DataTable& t) mutable {
                // Rows of TIPO_CONTA '9', which come from the first and third parts, are exempt.
                // So this message only concerns rows of the second part, the accounts joined to a
                // bank account.
                return Branco(agencia.texto(t)) && tipo.texto(t) != u"9";
            },
            QStringLiteral("CÓDIGO DA AGÊNCIA NÃO PODE SER VAZIO"),
            QStringLiteral("MÓDULO CONTAS - MENU CONTA CORRENTE > MANUTENÇÃO")),
        calculado(N, 6,
                  [banco = Coluna("BANCO"), agencia = Coluna("AGENCIA")](const DataTable& t) mutable {
                      // Tests the bank, not the agency, so the treasury cash gets 999999 whatever
                      // agency is stored.
                      return banco.texto(t) == u"000" ? QStringLiteral("999999") : agencia.texto(t);
                  }),
        campo(C, "CONTA", 10),
        calculado(N, 1,
                  [recebe = Coluna("RECEBE"), tipo = Coluna("TIPO_CONTA")](const DataTable& t) mutable {
                      // An account that receives writes its TIPO_CONTA: 1 for a second-part row, 9
                      // otherwise. A synthetic account has RECEBE 'N' and writes 9 whichever part
                      // it came from.
                      return recebe.texto(t) == u"S" ? tipo.texto(t) : QStringLiteral("9");
                  }),
        verificaSe([recebe = Coluna("RECEBE"), seq = Coluna("SEQ_TCE")](
                       const DataTable& t) mutable { return recebe.texto(t) == u"S" && Branco(seq.texto(t)); },
                   QStringLiteral("CÓDIGO DO TRIBUNAL NÃO PODE SER VAZIO"),
                   QStringLiteral("MÓDULO VED/IR - PARÂMETROS > CLASSIFICAÇÃO DAS CONTAS")),
        campo(C, "SEQ_TCE", 3),
        literal(ano),
    };
    Escreve(a);
}

// Each line is one account's month total per entity, year and movement kind. IE 1 gives kind 1, IE
// 32, 33 or 34 gives kind 3, and any other IE gives kind 2. Debits and credits are summed with
// nulls as zero, and HAVING drops groups whose two sums are both zero.
void Geracao::MOVCON() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("MovCon.txt");
    a.sql = QStringLiteral("SELECT  A.UG AS EMPRESA, B.MEXER ANO_CONTA, A.BALCO AS CONTA, CASE  WHEN A.ie = "
                           "1 THEN '1' WHEN A.IE IN "
                           "(32,33,34) THEN '3' ELSE '2' END TIPO,  SUM(coalesce(A.DEBIT,0)) AS DEBITO, "
                           "SUM(coalesce(A.CREDI,0)) AS "
                           "CREDITO  FROM CONDIA_TCE A,CADCLI B WHERE EXTRACT(MONTH FROM A.DATAE) = ? "
                           "AND EXTRACT(YEAR FROM A.DATAE) = ? "
                           "GROUP BY A.UG,B.MEXER,A.BALCO, "
                           "CASE "
                           "WHEN A.ie = 1 THEN '1' "
                           "WHEN A.IE IN (32,33,34) THEN '3' "
                           "ELSE '2' END  "
                           "HAVING (SUM(coalesce(A.DEBIT,0)) <> 0 or SUM(coalesce(A.CREDI,0)) <> 0) ");
    // Month and year, for the two EXTRACT placeholders on A.DATAE.
    a.parametros = mesEAno();
    // A sum of zero is written as its literal, the other sums as amounts.
    auto valor = [](const char* coluna) {
        // A sum equal to zero as a float is written as kValorZero. Any other sum is formatted by
        // rule V, so the text 1234,5 becomes 0000000001234.50. A negative sum puts its minus sign
        // in place of the first filling zero: -000000001234.50.
        return bruto(16, [c = Coluna(coluna)](const DataTable& t) mutable {
            const Value& v = c.de(t);
            return v.asFloat() == 0 ? kValorZero : Formata(V, v.asString(), 16);
        });
    };
    a.linha = {
        literal(QStringLiteral("000000")),
        campo(N, "ANO_CONTA", 4),
        campo(C, "CONTA", 34),
        campo(N, "TIPO", 1),
        valor("DEBITO"),
        valor("CREDITO"),
    };
    Escreve(a);
}

void Geracao::CONCILIA() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("Concilia.txt");
    // Reads the procedure CONCILIA for one date and keeps the items of GRUPO below 5. It
    // translates group 0 to 1, 1 to 2, 2 to 5, 3 to 4 and 4 to 3, and leaves out items whose BALCO
    // starts with 3111.
    a.sql = QStringLiteral("SELECT B.EMPRESA, EXTRACT(YEAR FROM B.DTLAN) AS ANO_CONTA, "
                           "B.BALCO,A.NOME,A.SALDO AS VALOR,CASE WHEN "
                           "A.GRUPO = '0' THEN '1' WHEN A.GRUPO = '1' THEN '2' WHEN A.GRUPO = '2' THEN '5' "
                           "WHEN A.GRUPO = '3' THEN "
                           "'4' WHEN A.GRUPO = '4' THEN '3' END AS TIPO FROM CONCILIA(?) A "
                           "INNER JOIN DESCON B ON B.CONTA = A.CONTA "
                           "WHERE GRUPO < 5 "
                           "AND B.BALCO NOT LIKE '3111%' ");
    // The reconciliation at the month's last day, as the date text day.month.year.
    a.parametros = {Value::text(UltimoDia + u'.' + Mes + u'.' + AnoExercicio)};

    // An item whose amount rounds to zero writes no line but keeps its record number. The amount is
    // rounded on its decimal digits (halves away from zero) and kept as exact text, so a half cent
    // always rounds up and an amount of 14 integer digits keeps its cents.
    auto arredondado = std::make_shared<QString>();
    // pula and the VALOR field share one rounded text through the shared pointer. So the field
    // holds this row's amount only if pula has run on the row before its line is built. Arredonda
    // keeps the comma form: 12,345 gives 12,35, while 0,004 rounds to 0 and that row is skipped.
    a.pula = [valor = Coluna("VALOR"), arredondado](const DataTable& t) mutable {
        const QString texto = valor.texto(t);
        *arredondado = Branco(texto) ? QStringLiteral("0") : Arredonda(texto, 2);
        return *arredondado == u"0";
    };
    a.linha = {
        literal(QStringLiteral("000000")),
        literal(Formata(N, AnoExercicio, 4)),
        campo(C, "BALCO", 34),
        calculado(N, 4, [](const DataTable& t) { return QString::number(t.recNo()); }),
        campo(C, "NOME", 30),
        calculado(V, 16, [arredondado](const DataTable&) { return *arredondado; }),
        campo(N, "TIPO", 1),
        literal(AnoExercicio + Mes + UltimoDia),
    };
    Escreve(a);
}

// Four UNION ALL parts, each limited to non-extra distributions of the month. Ordinary codes give
// their positive sums as kind 1 and negative sums as kind 2. Codes starting with 95 give their
// positive sums as kind 2 and their negative sums, sign reversed, as kind 1.
void Geracao::LANCADA() {
    ArquivoExportacao a;
    a.nome = QStringLiteral("Lancada.txt");
    // Collections and refunds per revenue code; the deductions (codes "95") are reported under the
    // code of the revenue they deduct from, with the kinds exchanged.
    const QString deducao =
        QStringLiteral("SELECT B.EMPRESA, '9'||substring(C.CODRE from 2 for 9) as codre, ");
    // B is the deduction's own distribution, which carries the 95 code; C is the distribution of
    // the revenue named by FICHADEDUZ. The code written is 9 followed by characters 2 to 10 of C's
    // code, so 1112500100 becomes 9112500100.
    const QString juncaoDeducao = QStringLiteral("FROM RECEIT A "
                                                 "INNER JOIN RECDIS B ON B.FICHA = A.FICHA "
                                                 "INNER JOIN RECDIS C ON C.FICHA = A.FICHADEDUZ ");
    a.sql = QStringLiteral(
                "SELECT B.EMPRESA, substring(B.CODRE from 1 for 10) as codre, CAST('1' AS VARCHAR(1)) AS "
                "TIPO, SUM(A.VAREC) AS VALOR FROM RECEIT A INNER JOIN RECDIS B ON B.FICHA = A.FICHA WHERE "
                "A.VAREC > 0 ") +
            kMesReceita +
            QStringLiteral("AND B.EXTRA = 'N' "
                           "AND B.CODRE NOT LIKE '95%' "
                           "GROUP BY B.EMPRESA,substring(B.CODRE from 1 for 10) "
                           "UNION ALL "
                           "SELECT B.EMPRESA, substring(B.CODRE from 1 for 10) as codre, "
                           "CAST('2' AS VARCHAR(1)) AS TIPO, "
                           "SUM(A.VAREC) AS VALOR "
                           "FROM RECEIT A "
                           "INNER JOIN RECDIS B ON B.FICHA = A.FICHA "
                           "WHERE A.VAREC < 0 "
                           "AND B.CODRE NOT LIKE '95%' ") +
            kMesReceita +
            QStringLiteral("AND B.EXTRA = 'N' "
                           "GROUP BY B.EMPRESA,substring(B.CODRE from 1 for 10) "
                           "UNION ALL ") +
            deducao + QStringLiteral("CAST('2' AS VARCHAR(1)) AS TIPO, SUM(A.VAREC) AS VALOR ") +
            juncaoDeducao + QStringLiteral("WHERE A.VAREC > 0 ") + kMesReceita +
            QStringLiteral("AND B.EXTRA = 'N' "
                           "AND B.CODRE LIKE '95%' "
                           "GROUP BY B.EMPRESA,substring(C.CODRE from 2 for 9) "
                           "UNION ALL ") +
            deducao + QStringLiteral("CAST('1' AS VARCHAR(1)) AS TIPO, SUM(A.VAREC) * -1 AS VALOR ") +
            juncaoDeducao + QStringLiteral("WHERE A.VAREC < 0 ") + kMesReceita +
            QStringLiteral("AND B.EXTRA = 'N' "
                           "AND B.CODRE LIKE '95%' "
                           "GROUP BY B.EMPRESA,substring(C.CODRE from 2 for 9) ");
    // Each of the four parts uses kMesReceita once, so eight placeholders are filled, month then
    // year, in part order.
    for (int parte = 0; parte < 4; ++parte)
        a.parametros += mesEAno();
    a.linha = {
        literal(QStringLiteral("000000")),
        campo(N, "CODRE", 8),
        campo(N, "TIPO", 1),
        // The amount is written without its sign: the kind tells collections from refunds.
        bruto(16, [valor = Coluna("VALOR")](const DataTable& t) mutable {
            // Refund sums arrive negative, and rule V writes the minus sign where the first
            // filling zero would be. Putting a 0 back there leaves the magnitude: -1234,5 gives
            // -000000001234.50, then 0000000001234.50.
            QString s = Formata(V, valor.texto(t), 16);
            if (s.startsWith(u'-')) s[0] = u'0';
            return s;
        }),
    };
    Escreve(a);
}
