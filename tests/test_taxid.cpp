// The CPF and CNPJ validity tests: allowed characters, texts without digits, the digit count,
// repeated digits and the check digits, on numbers written with and without their masks.
#include "platform/taxid.h"

#include <QTest>

class TestTaxId : public QObject {
    Q_OBJECT

  private slots:
    // Three columns per row: true for CNPJ or false for CPF, the text to check, and whether Valida
    // must accept it. Row names carry a CPF or CNPJ prefix, so a failure names its kind.
    void valida_data() {
        QTest::addColumn<bool>("cnpj");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valido");
        // The two helpers add a row of each kind and put the kind in its name, so the rows below
        // read as one list per kind.
        auto cpf = [](const char* name, const QString& texto, bool valido) {
            QTest::newRow(qPrintable(QStringLiteral("CPF ") + QString::fromUtf8(name)))
                << false << texto << valido;
        };
        auto cnpj = [](const char* name, const QString& texto, bool valido) {
            QTest::newRow(qPrintable(QStringLiteral("CNPJ ") + QString::fromUtf8(name)))
                << true << texto << valido;
        };
        cpf("masked", "111.444.777-35", true);
        cpf("bare digits", "11144477735", true);
        cpf("another", "529.982.247-25", true);
        cpf("leading zeros", "000.000.001-91", true);
        cpf("check digits zero", "987.654.321-00", true);
        // Blanks and underscores between the groups are accepted like the mask's points and dash,
        // whereas a comma, a tab or any letter makes the text invalid.
        cpf("blanks and underscores", " 111 444_777 35 ", true);
        cpf("wrong last digit", "111.444.777-36", false);
        cpf("wrong first check digit", "111.444.777-45", false);
        // Eleven equal digits are refused, and so are eleven zeros.
        cpf("repeated digit", "111.111.111-11", false);
        cpf("zeros", "000.000.000-00", false);
        cpf("10 digits", "111.444.777-3", false);
        cpf("12 digits", "111.444.777-350", false);
        // The right characters with the other kind's digit count fail: fourteen digits are no CPF,
        // and eleven are no CNPJ.
        cpf("a CNPJ", "11.222.333/0001-81", false);
        // A text with no digit at all is accepted, whether empty, blank or only the mask, so a
        // field left unfilled passes the check.
        cpf("empty", "", true);
        cpf("blanks only", "   ", true);
        cpf("mask only", "___.___.___-__", true);
        cpf("comma", "111,444,777-35", false);
        cpf("tab", "111.444.777-35\t", false);
        cpf("letters", "CPF 111.444.777-35", false);
        cpf("letters only", "abc", false);
        // Digits outside ASCII are not taken as digits, so the text is refused.
        cpf("non-ASCII digits", QString::fromUtf8("١١١٤٤٤٧٧٧٣٥"), false);
        cnpj("masked", "11.222.333/0001-81", true);
        cnpj("bare digits", "11222333000181", true);
        cnpj("another", "60.574.686/0001-56", true);
        cnpj("leading zeros", "00.000.000/0001-91", true);
        cnpj("wrong last digit", "11.222.333/0001-80", false);
        cnpj("wrong first check digit", "11.222.333/0001-91", false);
        cnpj("repeated digit", "11.111.111/1111-11", false);
        cnpj("zeros", "00.000.000/0000-00", false);
        cnpj("a CPF", "111.444.777-35", false);
        cnpj("13 digits", "11.222.333/0001-8", false);
        cnpj("empty", "", true);
        cnpj("mask only", "__.___.___/____-__", true);
        // A lowercase l in place of the last digit is refused, not read as a one.
        cnpj("letter", "11.222.333/0001-8l", false);
        cnpj("backslash", "11.222.333\\0001-81", false);
    }

    void valida() {
        QFETCH(bool, cnpj);
        QFETCH(QString, texto);
        QFETCH(bool, valido);
        // A new checker object is built for each row, and its answer is compared with the row's
        // expected one.
        QCOMPARE(cnpj ? TEvCheckCNPJ().Valida(texto) : TEvCheckCPF().Valida(texto), valido);
    }
};

QTEST_GUILESS_MAIN(TestTaxId)
#include "test_taxid.moc"
