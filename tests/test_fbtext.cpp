// How texts travel between the program and Firebird: the rewriting of a command's text on a UTF8
// connection, and texts without a set (NONE) read, bound and met by a command's literals and casts on
// either connection set.
#include "testenv.h"

#include "platform/cp1252.h"
#include "platform/errors.h"
#include "platform/fbtext.h"
#include "platform/firebird.h"

#include <QFileInfo>
#include <QTest>

class TestFbText : public QObject {
    Q_OBJECT
    TestEnv env;
    QString noneDatabase; // of default set NONE: its texts are Windows-1252 bytes
    // Of default set WIN1252, given after its table TEXTOS_NONE was made: that table's texts have no set
    // (Windows-1252 bytes); TEXTOS_WIN1252, made after, has texts of set WIN1252.
    QString win1252Database;
    ConnectionParams params;

  private slots:
    void initTestCase() {
        noneDatabase = env.root() + QStringLiteral("none.fdb");
        CreateFixtureDatabase(noneDatabase, {QStringLiteral("firebird/none.sql")}, DatabaseCharset::None);
        win1252Database = env.root() + QStringLiteral("win1252.fdb");
        CreateFixtureDatabase(win1252Database,
                              {QStringLiteral("firebird/none.sql"),
                               QStringLiteral("firebird/default_win1252.sql"),
                               QStringLiteral("firebird/win1252.sql")},
                              DatabaseCharset::None);
        params.user = QStringLiteral("MOBRANTE");
        params.password = QStringLiteral("mubz");
    }

    // The command text as the connection sends it. A WIN1252 connection sends it in Windows-1252 as
    // written. A UTF8 one sends it in UTF-8: as written when it names nothing that holds a text of set
    // NONE (here the table T, a name kept in capitals, and the quoted "Tabela x"); otherwise with every
    // literal and CAST text type declared WIN1252 (an accented literal by its Windows-1252 bytes), but
    // what carries a set or a type of its own, and what comments and quoted names hold.
    void commandText_data() {
        QTest::addColumn<QString>("conjunto");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("enviado"); // in the connection's set
        auto linha = [](const char* nome, const char* conjunto, const char* sql, const char* enviado) {
            QTest::newRow(nome) << conjunto << QString::fromUtf8(sql) << QString::fromUtf8(enviado);
        };
        auto declarado = [&](const char* nome, const char* sql, const char* enviado) {
            linha(nome, "UTF8", sql, enviado);
        };
        const char* acentuado = "SELECT COALESCE(NOME, 'Licitação') FROM T";
        linha("WIN1252, as written", "WIN1252", acentuado, acentuado);
        linha("UTF8, naming nothing without a set", "UTF8", "SELECT COALESCE(NOME, 'Licitação') FROM U",
              "SELECT COALESCE(NOME, 'Licitação') FROM U");
        linha("UTF8, a longer name, a literal and a comment", "UTF8", "SELECT 'T' FROM TX, T_ /* T */ -- T",
              "SELECT 'T' FROM TX, T_ /* T */ -- T");
        linha("UTF8, a quoted name in other capitals", "UTF8", "SELECT 'a' FROM \"t\"",
              "SELECT 'a' FROM \"t\"");
        declarado("ASCII literal", "SELECT 'a' FROM T", "SELECT _WIN1252 'a' FROM T");
        declarado("a name in small letters", "select 'a' from t", "select _WIN1252 'a' from t");
        declarado("a quoted name", "SELECT 'a' FROM \"Tabela x\"", "SELECT _WIN1252 'a' FROM \"Tabela x\"");
        declarado("accented literal by its bytes", "T.NOME = 'Ação €'", "T.NOME = _WIN1252 X'41E7E36F2080'");
        declarado("doubled quote", "T.NOME = 'D''Oeste'", "T.NOME = _WIN1252 'D''Oeste'");
        declarado("q literal", "COALESCE(T.NOME, q'{it's}')", "COALESCE(T.NOME, _WIN1252 q'{it's}')");
        declarado("accented q literal", "T.A || q'#é#'", "T.A || _WIN1252 X'E9'");
        declarado("right after a word", "CASE WHEN T.A THEN B ELSE'x'END",
                  "CASE WHEN T.A THEN B ELSE _WIN1252 'x'END");
        declarado("two literals in a row", "T.A || 'a' || 'b'", "T.A || _WIN1252 'a' || _WIN1252 'b'");
        declarado("introduced, hexadecimal, dated",
                  "_UTF8 'a', x'41', DATE '2013-01-31', TIMESTAMP 'now' FROM T",
                  "_UTF8 'a', x'41', DATE '2013-01-31', TIMESTAMP 'now' FROM T");
        declarado("a character that Windows-1252 lacks", "T.NOME = '中文'", "T.NOME = '中文'");
        declarado("cast to VARCHAR", "CAST(T.NOME AS VARCHAR(30))",
                  "CAST(T.NOME AS VARCHAR(30) CHARACTER SET WIN1252)");
        declarado("cast to CHAR without length", "CAST(T.A AS CHAR)",
                  "CAST(T.A AS CHAR CHARACTER SET WIN1252)");
        declarado("cast to CHARACTER VARYING", "CAST(T.A as character varying (7))",
                  "CAST(T.A as character varying (7) CHARACTER SET WIN1252)");
        declarado("cast to CHAR VARYING", "CAST(T.A AS CHAR VARYING(7))",
                  "CAST(T.A AS CHAR VARYING(7) CHARACTER SET WIN1252)");
        declarado("cast with its own set or collation",
                  "CAST(T.A AS CHAR(1) CHARACTER SET UTF8), CAST(B AS VARCHAR(5) COLLATE PT_BR)",
                  "CAST(T.A AS CHAR(1) CHARACTER SET UTF8), CAST(B AS VARCHAR(5) COLLATE PT_BR)");
        declarado("cast to a type that is no text, and an alias",
                  "CAST(T.A AS INTEGER) AS CHAR_X, A AS VARCHAR_",
                  "CAST(T.A AS INTEGER) AS CHAR_X, A AS VARCHAR_");
        declarado("comments and quoted names", "SELECT 'a' AS \"it's\" -- it's\n/* 'b' */ FROM T",
                  "SELECT _WIN1252 'a' AS \"it's\" -- it's\n/* 'b' */ FROM T");
        declarado("a literal left open", "SELECT T.A, 'abc", "SELECT T.A, _WIN1252 'abc");
    }
    void commandText() {
        QFETCH(QString, conjunto);
        QFETCH(QString, sql);
        QFETCH(QString, enviado);
        const unsigned id = fbtext::charsetId(conjunto);
        const QByteArray esperado = fbtext::isUtf8(id) ? enviado.toUtf8() : cp1252::encode(enviado);
        QCOMPARE(fbtext::commandText(sql, id, {QStringLiteral("T"), QStringLiteral("Tabela x")}), esperado);
    }

    // Texts without a set (NONE) are Windows-1252 bytes whatever the connection's set and the database's
    // default: a CHAR(n) reads as its n characters, a VARCHAR and a text blob as stored, and a text bound
    // to a mark compared with such a column goes as those bytes, so it finds the accented row and no other.
    void textsWithoutSet_data() {
        QTest::addColumn<bool>("padraoWin1252"); // the database's default set: WIN1252, or NONE
        QTest::addColumn<QString>("conjunto");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("largura");
        for (const bool padrao : {false, true}) {
            const char* banco = padrao ? "database of set WIN1252" : "database of set NONE";
            for (const char* conjunto : {"WIN1252", "UTF8"}) {
                QTest::addRow("CHAR on %s, %s", conjunto, banco)
                    << padrao << conjunto << "CODIGO" << QString::fromUtf8("NÍVEL ") << 6;
                QTest::addRow("VARCHAR on %s, %s", conjunto, banco)
                    << padrao << conjunto << "NOME" << QString::fromUtf8("Ação – 10 €") << 30;
                QTest::addRow("text blob on %s, %s", conjunto, banco)
                    << padrao << conjunto << "TEXTO" << QString::fromUtf8("Memória: atenção") << 0;
            }
        }
    }
    void textsWithoutSet() {
        QFETCH(bool, padraoWin1252);
        QFETCH(QString, conjunto);
        QFETCH(QString, coluna);
        QFETCH(QString, texto);
        QFETCH(int, largura);
        ConnectionParams p = params;
        p.database = padraoWin1252 ? win1252Database : noneDatabase;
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

    // What the command text declares without a set (a text literal, a CAST's text type) meets texts
    // without a set on a UTF8 connection as on a WIN1252 one, whatever the database's default set:
    // joined with them in a COALESCE, a CASE or a concatenation, cast, or compared. What carries a type of
    // its own, and what comments and quoted names hold, is left as written.
    void commandTextsMeetTextsWithoutSet_data() {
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
    void commandTextsMeetTextsWithoutSet() {
        QFETCH(QString, expressao);
        QFETCH(QString, esperado);
        for (const QString& conjunto : {QStringLiteral("WIN1252"), QStringLiteral("UTF8")})
            for (const QString& banco : {noneDatabase, win1252Database}) {
                ConnectionParams p = params;
                p.database = banco;
                p.charset = conjunto;
                FbConnection c;
                c.attach(p);
                QStringList valores;
                try {
                    auto cur = c.openQuery(
                        QStringLiteral("SELECT %1 FROM TEXTOS_NONE WHERE ID IN (1, 3) ORDER BY ID")
                            .arg(expressao));
                    while (cur->next())
                        valores << cur->value(cur->columnCount() - 1).asString();
                } catch (const DatabaseError& e) {
                    valores << e.message();
                }
                const QString caso = conjunto + u' ' + QFileInfo(banco).fileName() + u' ';
                QCOMPARE(caso + valores.join(u'|'), caso + esperado);
            }
    }

    // In a database of default set WIN1252 that kept the texts of its older tables without a set, one
    // command's literals meet a text without a set and a text of set WIN1252 alike, on either
    // connection set; a command that names only tables of set WIN1252 finds its accented text too, and
    // one that names a function or a procedure handing over texts without a set joins them with its
    // literals.
    void literalsMeetTextsOfEitherSet() {
        for (const QString& conjunto : {QStringLiteral("WIN1252"), QStringLiteral("UTF8")}) {
            ConnectionParams p = params;
            p.database = win1252Database;
            p.charset = conjunto;
            FbConnection c;
            c.attach(p);
            // The first column of the rows, or the database's error.
            auto ids = [&](const QString& sql) {
                QStringList achados;
                try {
                    for (auto cur = c.openQuery(sql); cur->next();)
                        achados << cur->value(0).asString();
                } catch (const DatabaseError& e) {
                    achados << e.message();
                }
                return conjunto + u' ' + achados.join(u',');
            };
            QCOMPARE(ids("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"), conjunto + " WIN1252");
            QCOMPARE(ids(QString::fromUtf8(
                         "SELECT N.ID || TRIM(COALESCE(N.CODIGO, 'sem código')) FROM TEXTOS_NONE N "
                         "JOIN TEXTOS_WIN1252 W ON W.ID = N.ID WHERE N.NOME = 'Ação – 10 €' "
                         "AND W.NOME = 'Ação – 10 €'")),
                     conjunto + QString::fromUtf8(" 1NÍVEL"));
            QCOMPARE(ids(QString::fromUtf8(
                         "SELECT ID || ' ' || NOME FROM TEXTOS_WIN1252 WHERE NOME LIKE 'Ação%'")),
                     conjunto + QString::fromUtf8(" 1 Ação – 10 €"));
            // Through a function and a procedure that hand them over.
            QCOMPARE(ids(QString::fromUtf8("SELECT NOME_SEM_CONJUNTO(ID) || ' – fim' FROM TEXTOS_WIN1252")),
                     conjunto + QString::fromUtf8(" Ação – 10 € – fim"));
            QCOMPARE(ids("SELECT COALESCE(NOME, 'sem nome') FROM NOMES_SEM_CONJUNTO WHERE ID <> 2"),
                     conjunto + QString::fromUtf8(" Ação – 10 €,sem nome"));
        }
    }
};

QTEST_GUILESS_MAIN(TestFbText)
#include "test_fbtext.moc"
