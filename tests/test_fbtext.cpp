// How texts travel between the program and Firebird: the rewriting of a command's text on a UTF8
// connection, and texts without a set (NONE) read, bound and met by a command's literals and casts on
// either connection set.
#include "testenv.h"

#include "platform/cp1252.h"
#include "platform/errors.h"
#include "platform/fbtext.h"
#include "platform/firebird.h"

#include <QTest>

class TestFbText : public QObject {
    Q_OBJECT
    TestEnv env;
    QString noneDatabase; // of default set NONE: its texts are Windows-1252 bytes
    ConnectionParams params;

  private slots:
    void initTestCase() {
        noneDatabase = env.root() + QStringLiteral("none.fdb");
        CreateFixtureDatabase(noneDatabase, {QStringLiteral("firebird/none.sql")}, DatabaseCharset::None);
        params.user = QStringLiteral("MOBRANTE");
        params.password = QStringLiteral("mubz");
    }

    // The command text as the connection sends it. A WIN1252 connection sends it in Windows-1252 as
    // written; a UTF8 one in UTF-8, as written or, where it declares WIN1252, with every literal and
    // CAST text type declared so (an accented literal by its Windows-1252 bytes), but what carries a
    // set or a type of its own, and what comments and quoted names hold.
    void commandText_data() {
        QTest::addColumn<QString>("conjunto");
        QTest::addColumn<bool>("declara");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("enviado"); // in the connection's set
        const QString acentuado = QString::fromUtf8("SELECT COALESCE(NOME, 'Licitação') FROM T");
        QTest::newRow("WIN1252, as written") << "WIN1252" << false << acentuado << acentuado;
        QTest::newRow("UTF8 without declaring, as written") << "UTF8" << false << acentuado << acentuado;
        auto declarado = [](const char* nome, const char* sql, const char* enviado) {
            QTest::newRow(nome) << "UTF8" << true << QString::fromUtf8(sql) << QString::fromUtf8(enviado);
        };
        declarado("ASCII literal", "SELECT 'a' FROM T", "SELECT _WIN1252 'a' FROM T");
        declarado("accented literal by its bytes", "NOME = 'Ação €'", "NOME = _WIN1252 X'41E7E36F2080'");
        declarado("doubled quote", "NOME = 'D''Oeste'", "NOME = _WIN1252 'D''Oeste'");
        declarado("q literal", "COALESCE(NOME, q'{it's}')", "COALESCE(NOME, _WIN1252 q'{it's}')");
        declarado("accented q literal", "q'#é#'", "_WIN1252 X'E9'");
        declarado("right after a word", "CASE WHEN A THEN B ELSE'x'END",
                  "CASE WHEN A THEN B ELSE _WIN1252 'x'END");
        declarado("two literals in a row", "'a' || 'b'", "_WIN1252 'a' || _WIN1252 'b'");
        declarado("introduced, hexadecimal, dated", "_UTF8 'a', x'41', DATE '2013-01-31', TIMESTAMP 'now'",
                  "_UTF8 'a', x'41', DATE '2013-01-31', TIMESTAMP 'now'");
        declarado("a character that Windows-1252 lacks", "NOME = '中文'", "NOME = '中文'");
        declarado("cast to VARCHAR", "CAST(NOME AS VARCHAR(30))",
                  "CAST(NOME AS VARCHAR(30) CHARACTER SET WIN1252)");
        declarado("cast to CHAR without length", "CAST(A AS CHAR)", "CAST(A AS CHAR CHARACTER SET WIN1252)");
        declarado("cast to CHARACTER VARYING", "CAST(A as character varying (7))",
                  "CAST(A as character varying (7) CHARACTER SET WIN1252)");
        declarado("cast to CHAR VARYING", "CAST(A AS CHAR VARYING(7))",
                  "CAST(A AS CHAR VARYING(7) CHARACTER SET WIN1252)");
        declarado("cast with its own set or collation",
                  "CAST(A AS CHAR(1) CHARACTER SET UTF8), CAST(B AS VARCHAR(5) COLLATE PT_BR)",
                  "CAST(A AS CHAR(1) CHARACTER SET UTF8), CAST(B AS VARCHAR(5) COLLATE PT_BR)");
        declarado("cast to a type that is no text, and an alias",
                  "CAST(A AS INTEGER) AS CHAR_X, A AS VARCHAR_",
                  "CAST(A AS INTEGER) AS CHAR_X, A AS VARCHAR_");
        declarado("comments and quoted names", "SELECT 'a' AS \"it's\" -- it's\n/* 'b' */ FROM T",
                  "SELECT _WIN1252 'a' AS \"it's\" -- it's\n/* 'b' */ FROM T");
        declarado("a literal left open", "SELECT 'abc", "SELECT _WIN1252 'abc");
    }
    void commandText() {
        QFETCH(QString, conjunto);
        QFETCH(bool, declara);
        QFETCH(QString, sql);
        QFETCH(QString, enviado);
        const unsigned id = fbtext::charsetId(conjunto);
        const QByteArray esperado = fbtext::isUtf8(id) ? enviado.toUtf8() : cp1252::encode(enviado);
        QCOMPARE(fbtext::commandText(sql, id, declara), esperado);
    }

    // Texts without a set (NONE) are Windows-1252 bytes whatever the connection's set: a CHAR(n) reads as
    // its n characters, a VARCHAR and a text blob as stored, and a text bound to a mark compared with
    // such a column goes as those bytes, so it finds the accented row and no other.
    void textsWithoutSet_data() {
        QTest::addColumn<QString>("conjunto");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("largura");
        for (const char* conjunto : {"WIN1252", "UTF8"}) {
            QTest::addRow("CHAR on %s", conjunto) << conjunto << "CODIGO" << QString::fromUtf8("NÍVEL ") << 6;
            QTest::addRow("VARCHAR on %s", conjunto)
                << conjunto << "NOME" << QString::fromUtf8("Ação – 10 €") << 30;
            QTest::addRow("text blob on %s", conjunto)
                << conjunto << "TEXTO" << QString::fromUtf8("Memória: atenção") << 0;
        }
    }
    void textsWithoutSet() {
        QFETCH(QString, conjunto);
        QFETCH(QString, coluna);
        QFETCH(QString, texto);
        QFETCH(int, largura);
        ConnectionParams p = params;
        p.database = noneDatabase;
        p.charset = conjunto;
        FbConnection c;
        c.attach(p);
        auto lido = c.openQuery(QStringLiteral("SELECT %1 FROM TEXTOS_NONE WHERE ID = 1").arg(coluna));
        QVERIFY(lido->next());
        QCOMPARE(lido->value(0).asString(), texto);
        QCOMPARE(lido->fields()[0].width, largura);
        lido.reset();
        auto achados = c.openQuery(QStringLiteral("SELECT ID FROM TEXTOS_NONE WHERE %1 = ?").arg(coluna),
                                   {Value::text(texto)});
        QStringList ids;
        while (achados->next())
            ids << achados->value(0).asString();
        QCOMPARE(ids, QStringList{"1"});
    }

    // On a database of default set NONE, what the command text declares without a set (a text literal,
    // a CAST's text type) meets its texts on a UTF8 connection as on a WIN1252 one: joined with them in
    // a COALESCE, a CASE or a concatenation, cast, or compared. What carries a type of its own, and what
    // comments and quoted names hold, is left as written.
    void commandTextsOnDatabaseWithoutSet_data() {
        QTest::addColumn<QString>("expressao");
        QTest::addColumn<QString>("esperado"); // the last column of the rows 1 and 3, joined by "|"
        QTest::newRow("accented literal in a COALESCE")
            << QString::fromUtf8("COALESCE(NOME, 'Sem Licitação')")
            << QString::fromUtf8("Ação – 10 €|Sem Licitação");
        QTest::newRow("literal with a doubled quote in a COALESCE")
            << "COALESCE(NOME, 'D''Oeste')" << QString::fromUtf8("Ação – 10 €|D'Oeste");
        QTest::newRow("q literal in a COALESCE")
            << "COALESCE(NOME, q'{it's}')" << QString::fromUtf8("Ação – 10 €|it's");
        QTest::newRow("literal in a concatenation")
            << QString::fromUtf8("NOME || ' – fim'") << QString::fromUtf8("Ação – 10 € – fim|");
        QTest::newRow("literal in a CASE, right after its ELSE")
            << "CASE WHEN ID = 1 THEN NOME ELSE'outro'END" << QString::fromUtf8("Ação – 10 €|outro");
        QTest::newRow("accented literal compared")
            << QString::fromUtf8("CASE WHEN NOME = 'Ação – 10 €' THEN 'igual' ELSE 'diferente' END")
            << "igual    |diferente"; // a CASE of two literals is a CHAR as wide as the wider
        QTest::newRow("cast to VARCHAR") << "CAST(NOME AS VARCHAR(30))" << QString::fromUtf8("Ação – 10 €|");
        QTest::newRow("cast to CHAR") << "CAST(CODIGO AS CHAR(6))" << QString::fromUtf8("NÍVEL |");
        QTest::newRow("cast of a blob's start to CHARACTER VARYING")
            << "CAST(SUBSTRING(TEXTO FROM 1 FOR 7) AS CHARACTER VARYING (7))"
            << QString::fromUtf8("Memória|");
        QTest::newRow("typed, introduced and hexadecimal literals")
            << "_UTF8 'a' || CAST(DATE '2013-01-31' AS VARCHAR(10)) || CAST(x'41' AS CHAR(1) CHARACTER SET "
               "WIN1252)"
            << "a2013-01-31A|a2013-01-31A";
        QTest::newRow("a quote in a quoted name")
            << "'a' AS \"it's\", COALESCE(NOME, 'outro')" << QString::fromUtf8("Ação – 10 €|outro");
        QTest::newRow("a quote in a comment")
            << "COALESCE(NOME /* it's */, 'outro')" << QString::fromUtf8("Ação – 10 €|outro");
        QTest::newRow("a quote in a line comment")
            << "COALESCE(NOME -- it's\n, 'outro')" << QString::fromUtf8("Ação – 10 €|outro");
    }
    void commandTextsOnDatabaseWithoutSet() {
        QFETCH(QString, expressao);
        QFETCH(QString, esperado);
        for (const QString conjunto : {"WIN1252", "UTF8"}) {
            ConnectionParams p = params;
            p.database = noneDatabase;
            p.charset = conjunto;
            FbConnection c;
            c.attach(p);
            QStringList valores;
            try {
                auto cur =
                    c.openQuery(QStringLiteral("SELECT %1 FROM TEXTOS_NONE WHERE ID IN (1, 3) ORDER BY ID")
                                    .arg(expressao));
                while (cur->next())
                    valores << cur->value(cur->columnCount() - 1).asString();
            } catch (const DatabaseError& e) {
                valores << e.message();
            }
            QCOMPARE(conjunto + u' ' + valores.join(u'|'), conjunto + u' ' + esperado);
        }
    }
};

QTEST_GUILESS_MAIN(TestFbText)
#include "test_fbtext.moc"
