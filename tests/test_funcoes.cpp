// The field formatter and its helpers: every type code on its edge cases, the conversion errors
// that stop a run, month ends, the two roundings, the file size text and the parent-account lookup
// over a real database.
#include "ambientegeracao.h"

#include "export/Funcoes.h"
#include "platform/errors.h"

#include <QDate>
#include <QTest>

namespace {

// The error text an action raises, or an empty text when it raises none.
template <typename F> QString erro(F&& acao) {
    try {
        acao();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

} // namespace

class TestFuncoes : public QObject {
    Q_OBJECT

  private slots:
    // Each row gives a type code, an input, a field width and the exact expected text; for I, D,
    // N, C and S the expected text always has exactly the width, while V may come out longer and
    // the other codes come back as given.
    void formata_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<int>("tamanho");
        QTest::addColumn<QString>("esperado");
        // The code goes through fromUtf8 so that rows can use an empty code or a lower-case one as
        // easily as the known letters.
        auto row = [](const char* name, const char* tipo, const QString& valor, int tamanho,
                      const QString& esperado) {
            QTest::newRow(name) << QString::fromUtf8(tipo) << valor << tamanho << esperado;
        };
        // I, D, N: separators removed, cut on the right, zeros on the left
        row("N cpf", "N", "111.222.333-44", 11, "11122233344");
        row("N cnpj", "N", "11.222.333/0001-44", 14, "11222333000144");
        row("N empty", "N", "", 6, "000000");
        // The cut keeps the leftmost characters, so "1234567" at width 4 loses "567".
        row("N cut on the right", "N", "1234567", 4, "1234");
        // The comma is not a separator here: "12,5" stays 4 characters and gets two zeros in front
        // to reach 6.
        row("N keeps commas", "N", "12,5", 6, "0012,5");
        // Only the blank and the dash go, leaving "(92)32345678" (12 characters), which the cut at
        // 10 turns into "(92)323456".
        row("N keeps parentheses", "N", "(92) 3234-5678", 10, "(92)323456");
        // Blanks, x, X, "-", "." and "/" all go, leaving "ab", which three zeros bring to width 5;
        // other letters stay.
        row("N removes x X and blanks", "N", "a x X -  ./ b", 5, "000ab");
        row("I same rule", "I", "1.2", 3, "012");
        row("D year-month-day", "D", "20130131", 8, "20130131");
        // The separators go but the parts are not reordered, so day/month/year stays in that
        // order.
        row("D day/month/year", "D", "31/01/2013", 8, "31012013");
        // The time goes only because the cut at 8 drops everything after the date.
        row("D date and time", "D", "20130131 10:20:30", 8, "20130131");
        // CR and LF are removed like the other separators, leaving 7 digits and one leading zero.
        row("N removes line breaks", "N", "123\r\n456\n7\r", 8, "01234567");
        row("D line break after the date", "D", "20130131\r\n", 8, "20130131");
        // C: accents folded, blanks on the right, cut
        row("C folds", "C", QString::fromUtf8("Ação Nº 5 & Cia\\Ltda"), 20,
            QString::fromUtf8("Acao Nº 5   Cia/Ltda"));
        // Folding happens before the cut: "Sao Joao" cut to 5 gives "Sao J".
        row("C cut", "C", QString::fromUtf8("São João"), 5, "Sao J");
        row("C empty", "C", "", 4, "    ");
        // Unlike N, each CR and each LF becomes one blank instead of going, so "a\nb\rc" gives "a
        // b c" plus one pad blank.
        row("C line breaks", "C", "a\nb\rc", 6, "a b c ");
        // The 48 letters map one for one, so the length does not change.
        row("C every folded letter", "C",
            QString::fromUtf8("ÀÁÂÃÄÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜàáâãäçèéêëìíîïñòóôõöùúûü"), 48,
            "AAAAACEEEEIIIINOOOOOUUUUaaaaaceeeeiiiinooooouuuu");
        // A tab and letters outside the folded set pass through unchanged.
        row("C letters that stay", "C", QString::fromUtf8("\tÅÆÐ×ØÝÞßåæð÷øýþÿºª€Œ"), 21,
            QString::fromUtf8("\tÅÆÐ×ØÝÞßåæð÷øýþÿºª€Œ"));
        // S: unchanged text, blanks on the right, cut
        row("S keeps accents", "S", QString::fromUtf8("Sem Licitação"), 16,
            QString::fromUtf8("Sem Licitação   "));
        row("S cut", "S", "ABCDEFGHIJKLMNOPQRS", 16, "ABCDEFGHIJKLMNOP");
        row("S replaces nothing", "S", QString::fromUtf8("Ação & \\"), 8, QString::fromUtf8("Ação & \\"));
        // Each break character becomes its own blank, so CR LF gives two: "a  b c " is 7
        // characters, plus one pad blank.
        row("S line breaks", "S", "a\r\nb\nc\r", 8, "a  b c  ");
        row("S line break at full width", "S", "abc\n", 4, "abc ");
        // V: two decimals, "." before them, zeros on the left
        row("V", "V", "1234,5", 12, "000001234.50");
        // The minus goes before the zeros and counts towards the width: one sign, 8 digits and
        // ".20" make 12.
        row("V negative", "V", "-3,2", 12, "-00000003.20");
        row("V empty", "V", "", 16, "0000000000000.00");
        row("V more decimals", "V", "1234567,891", 16, "0000001234567.89");
        // Ties at the second decimal go to the even digit: 0,125 drops to .12 and 0,375 rises to
        // .38.
        row("V half to even down", "V", "0,125", 16, "0000000000000.12");
        row("V half to even up", "V", "0,375", 16, "0000000000000.38");
        row("V half to even 0,625", "V", "0,625", 16, "0000000000000.62");
        // A negative value that rounds to zero keeps its minus sign.
        row("V negative rounding to zero", "V", "-0,004", 16, "-000000000000.00");
        row("V narrow", "V", "5", 5, "05.00");
        // Nothing is cut when the number needs more than the width: six characters come back for
        // width 5.
        row("V wider than the field", "V", "100", 5, "100.00");
        // The value is rounded to four decimals first, 0,0149999 to 0,0150, and that tie then goes
        // to the even .02.
        row("V ten-thousandths first", "V", "0,0149999", 16, "0000000000000.02");
        // The first step also breaks ties to even, 0,00505 to 0,0050, which is below half at the
        // second decimal.
        row("V tie at the ten-thousandth", "V", "0,00505", 16, "0000000000000.00");
        // These 17 significant digits are beyond double precision, yet each tie is settled on its
        // decimal digits: ,015 rises to the even 2 and ,005 falls to the even 0.
        row("V beyond double precision, tie up", "V", "12345678901234,015", 16, "12345678901234.02");
        row("V beyond double precision, tie down", "V", "12345678901234,005", 16, "12345678901234.00");
        row("V exponent and blanks", "V", " 1,5E3 ", 16, "0000000001500.00");
        row("V tiny negative float", "V", "-1,16415321826935E-10", 16, "-000000000000.00");
        // The sign, 13 digits and ".46" make 17 characters for width 16, and as with "wider than
        // the field" nothing is cut.
        row("V negative filling the field", "V", "-1234567890123,456", 16, "-1234567890123.46");
        // Unlike the rounded "-0,004" above, a value written as "-0" comes out with no sign.
        row("V minus zero", "V", "-0", 6, "000.00");
        row("V plus sign", "V", "+7,5", 6, "007.50");
        // other codes: the value unchanged
        row("X", "X", "a.b", 10, "a.b");
        row("lower case v", "v", "1,5", 10, "1,5");
        row("empty code", "", "x", 3, "x");
    }

    void formata() {
        QFETCH(QString, tipo);
        QFETCH(QString, valor);
        QFETCH(int, tamanho);
        QFETCH(QString, esperado);
        QCOMPARE(Formata(tipo, valor, tamanho), esperado);
    }

    void formataValorInvalido_data() {
        QTest::addColumn<QString>("valor");
        // The "." is rejected whether it stands for thousands or for the decimal point.
        QTest::newRow("thousands separator") << "1.234,50";
        QTest::newRow("point as decimal separator") << "1.5";
        QTest::newRow("letters") << "abc";
        QTest::newRow("only blanks") << "   ";
        QTest::newRow("two commas") << "1,5,0";
        QTest::newRow("exponent without digits") << "1E";
        QTest::newRow("blank inside") << "12 5";
        QTest::newRow("beyond extended range") << "1E5000";
    }

    void formataValorInvalido() {
        QFETCH(QString, valor);
        // The message must match exactly, quoting the input as it was given.
        QCOMPARE(erro([&] { Formata(QStringLiteral("V"), valor, 16); }),
                 QStringLiteral("'%1' não é um valor numérico válido.").arg(valor));
    }

    // The last day comes back as two-digit text; the month must be exactly two digits from 01 to
    // 12, or the result is empty.
    void ultimoDia_data() {
        QTest::addColumn<QString>("mes");
        QTest::addColumn<QString>("ano");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("leap year") << "02"
                                   << "2012"
                                   << "29";
        QTest::newRow("leap by 400") << "02"
                                     << "2000"
                                     << "29";
        QTest::newRow("common year") << "02"
                                     << "2013"
                                     << "28";
        QTest::newRow("not leap by 100") << "02"
                                         << "1900"
                                         << "28";
        QTest::newRow("31 days") << "01"
                                 << "2013"
                                 << "31";
        QTest::newRow("december") << "12"
                                  << "2013"
                                  << "31";
        QTest::newRow("30 days") << "04"
                                 << "2013"
                                 << "30";
        QTest::newRow("november") << "11"
                                  << "2013"
                                  << "30";
        // For month 06 the year "x" raises no error, so no year is converted for this month.
        QTest::newRow("year unread for other months") << "06"
                                                      << "x"
                                                      << "30";
        QTest::newRow("month 13") << "13"
                                  << "2013"
                                  << "";
        QTest::newRow("month 00") << "00"
                                  << "2013"
                                  << "";
        QTest::newRow("one digit") << "2"
                                   << "2013"
                                   << "";
    }

    void ultimoDia() {
        QFETCH(QString, mes);
        QFETCH(QString, ano);
        QFETCH(QString, esperado);
        QCOMPARE(Ultimo_dia(mes, ano), esperado);
    }

    // For February the year is converted, and a letter or an empty year raises the integer
    // conversion error.
    void ultimoDiaAnoInvalido() {
        QCOMPARE(erro([] { Ultimo_dia(QStringLiteral("02"), QStringLiteral("20l3")); }),
                 QStringLiteral("'20l3' não é um valor inteiro válido."));
        QCOMPARE(erro([] { Ultimo_dia(QStringLiteral("02"), QString()); }),
                 QStringLiteral("'' não é um valor inteiro válido."));
    }

    void anoBissexto() {
        // Each year from 1 to 2500 is checked against QDate, which covers the rules for years
        // divisible by 100 and by 400.
        for (int ano = 1; ano <= 2500; ++ano)
            QVERIFY2(Ano_bissexto(ano) == QDate::isLeapYear(ano), qPrintable(QString::number(ano)));
    }

    // Arredonda rounds ties away from zero, unlike V's ties to even, writes a comma and drops
    // trailing zeros.
    void arredonda_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<int>("casas");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("half away from zero") << "0,125" << 2 << "0,13";
        QTest::newRow("negative half") << "-0,125" << 2 << "-0,13";
        QTest::newRow("below half") << "0,124999" << 2 << "0,12";
        // 1,005 has no exact binary form, yet it still rises to 1,01.
        QTest::newRow("not exact in binary") << "1,005" << 2 << "1,01";
        QTest::newRow("no decimals") << "2,5" << 0 << "3";
        QTest::newRow("negative no decimals") << "-2,5" << 0 << "-3";
        // The carry gives "100", with no trailing ",00".
        QTest::newRow("carry") << "99,995" << 2 << "100";
        QTest::newRow("rounds to zero") << "0,004" << 2 << "0";
        // Unlike V, a negative value that rounds to zero loses its sign.
        QTest::newRow("negative rounds to zero") << "-0,004" << 2 << "0";
        QTest::newRow("fewer decimals than asked") << "12,5" << 3 << "12,5";
        QTest::newRow("large amount") << "1234567890123,455" << 2 << "1234567890123,46";
        // The 19 significant digits are first cut to 18, which turns the value into 0,125; that
        // tie then goes away from zero to 0,13.
        QTest::newRow("18 significant digits first") << "0,1249999999999999999" << 2 << "0,13";
        QTest::newRow("exponent") << "1,5E2" << 0 << "150";
    }

    void arredonda() {
        QFETCH(QString, valor);
        QFETCH(int, casas);
        QFETCH(QString, esperado);
        QCOMPARE(Arredonda(QStringView(valor), casas), esperado);
    }

    void arredondaExtendido() {
        // The long double overload gives the same answers as the text form; for example 1234.5678
        // to 3 decimals becomes 1234.568.
        QCOMPARE(Arredonda(0.125L, 2), 0.13L);
        QCOMPARE(Arredonda(-0.125L, 2), -0.13L);
        QCOMPARE(Arredonda(1.005L, 2), 1.01L);
        QCOMPARE(Arredonda(2.5L, 0), 3.0L);
        QCOMPARE(Arredonda(0.004L, 2), 0.0L);
        QCOMPARE(Arredonda(1234.5678L, 3), 1234.568L);
    }

    void arredondaValorInvalido() {
        // The text form rejects a thousands separator with the same message as Formata.
        QCOMPARE(erro([] { Arredonda(QStringView(u"1.234,5"), 2); }),
                 QStringLiteral("'1.234,5' não é um valor numérico válido."));
    }

    void tamanhoKb_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("esperado");
        // Bytes are divided by 1024 and written with three decimals and a comma: 100/1024 =
        // 0.09765625 gives 0,098, and 64/1024 = 0.0625 is a tie that goes away from zero to 0,063.
        QTest::newRow("1536") << qint64(1536) << "1,500 Kb";
        QTest::newRow("100") << qint64(100) << "0,098 Kb";
        QTest::newRow("64, half away from zero") << qint64(64) << "0,063 Kb";
        QTest::newRow("empty file") << qint64(0) << "0,000 Kb";
        QTest::newRow("1") << qint64(1) << "0,001 Kb";
        // 3 MiB is 3072 Kb, written with no thousands separator.
        QTest::newRow("no thousands separator") << qint64(3 * 1024 * 1024) << "3072,000 Kb";
    }

    void tamanhoKb() {
        QFETCH(qint64, bytes);
        QFETCH(QString, esperado);
        QCOMPARE(FormataTamanhoKb(bytes), esperado);
    }

    void buscaNivelSuperior() {
        // the table as the run driver loads it at the start of every run, here a run of neither group
        AmbienteGeracao amb({QStringLiteral("geracao/base.sql"), QStringLiteral("funcoes/contas.sql")});
        VistaTeste vista;
        Geracao g(vista);
        amb.gera(g, amb.opcoes(false, false));
        QCOMPARE(amb.dialogs.texts(), QStringList{QStringLiteral("Arquivos Gerados com Sucesso!")});
        TDM& dm = *DM;

        // the deepest level that differs from the account; nulls between levels are passed over;
        // a level-1 account and an account that is not in the table have no parent
        const QList<std::pair<QString, QString>> casos = {
            {"1", ""}, {"11", "1"},    {"111", "11"}, {"1111101", "111110"},
            {"2", ""}, {"2110", "21"}, {"999", ""}};
        // "1111101" gives "111110", the deepest level that differs from it; "2110" passes over
        // null levels to reach "21"; "999" is not in the table and gets an empty parent.
        for (const auto& [conta, pai] : casos)
            QCOMPARE(Busca_nivel_superior(conta), pai);
        // the lookup moves the current row
        Busca_nivel_superior(QStringLiteral("111"));
        // After the lookup the table's current row is the account that was looked up, so code that
        // reads the current row must be aware of that.
        QCOMPARE(dm.CdsConpla_tce.asString(QStringLiteral("BALCO")), QStringLiteral("111"));
    }
};

// Nothing in these tests shows a widget, so a core application is enough.
QTEST_GUILESS_MAIN(TestFuncoes)
#include "test_funcoes.moc"
