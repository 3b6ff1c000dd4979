// The database connection: the text every column type reads as, texts in either connection set, bound
// parameters, selectable procedures, transactions and the database's own error messages. Texts without
// a set (NONE) and command texts: test_fbtext.
#include "testenv.h"

#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/firebird.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>

// Each private slot is a test, run in declaration order against the one database that initTestCase
// builds. The slots share its rows: textsInEitherCharset adds IDs from 100 up and deletes them
// again. Row 4's NOME is changed by transactions and by the thread test, and later slots read it
// rather than assuming a value.
class TestFirebird : public QObject {
    Q_OBJECT
    TestEnv env;
    // Path of the fixture database. createDatabaseFailuresLeaveNothingOpen also uses it as a path
    // that already holds a database, so creating one there must fail.
    QString database;
    // Holds the database, user and password, with no charset set. Tests that need a given set copy
    // it and set charset on the copy, so the shared value stays the default.
    ConnectionParams params;

    // The transactions and statements that the connection holds in the database, besides the ones
    // of this question.
    static QString held(FbConnection& c) {
        // The counts come from the monitoring tables, filtered by this attachment. A leaked
        // transaction or statement therefore changes the text that the tests compare with their
        // baseline.
        auto cur = c.openQuery(QStringLiteral(
            "SELECT "
            "(SELECT COUNT(*) FROM MON$TRANSACTIONS T WHERE T.MON$ATTACHMENT_ID = CURRENT_CONNECTION), "
            "(SELECT COUNT(*) FROM MON$STATEMENTS S WHERE S.MON$ATTACHMENT_ID = CURRENT_CONNECTION) "
            "FROM RDB$DATABASE"));
        // With no row the result is an empty string, which cannot equal a baseline taken from a
        // row.
        if (!cur->next()) return {};
        return QStringLiteral("%1 transactions, %2 statements")
            .arg(cur->value(0).asString(), cur->value(1).asString());
    }

    // Reads one row of TIPOS by ID and returns each selected column as text. If the ID matches
    // nothing it returns an empty list, whose value(0) is an empty string, the same as a null
    // column reads.
    QStringList row(FbConnection& c, int id, const QStringList& columns) {
        // The columns go into the command text, so they may be expressions. For example, {"NOME",
        // "CODIGO", "TEXTO"} gives "SELECT NOME,CODIGO,TEXTO FROM TIPOS WHERE ID = ?", with the ID
        // bound as an integer.
        auto cur = c.openQuery(QStringLiteral("SELECT %1 FROM TIPOS WHERE ID = ?").arg(columns.join(u',')),
                               {Value::integer(id)});
        QStringList out;
        if (!cur->next()) return out;
        for (int i = 0; i < cur->columnCount(); ++i) out << cur->value(i).asString();
        return out;
    }

private slots:
    // Runs once, before every test. It builds tipos.fdb under the environment's root from
    // types.sql, and every test then attaches to that file.
    void initTestCase() {
        database = env.root() + QStringLiteral("tipos.fdb");
        CreateFixtureDatabase(database, {QStringLiteral("firebird/types.sql")});
        params.database = database;
        params.user = QStringLiteral("MOBRANTE");
        params.password = QStringLiteral("mubz");
    }
    // Runs after each test. dateFollowsShortDateFormat switches the format to yyyymmdd, and
    // textRules, transactions and selectableProcedure expect dates as dd/mm/yyyy.
    void cleanup() { SetShortDateFormat(QStringLiteral("dd/mm/yyyy")); }

    // Each row gives a TIPOS ID, a column or expression, and the exact text expected. Numbers read
    // with a decimal comma and no trailing zeros, nulls read as empty text, and a CHAR keeps its
    // trailing blanks.
    void textRules_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("char keeps trailing blanks") << 1 << "CODIGO" << "ab   ";
        QTest::newRow("char full width") << 2 << "CODIGO" << "xyzwv";
        QTest::newRow("empty char is blanks") << 4 << "CODIGO" << "     ";
        QTest::newRow("accented varchar") << 1 << "NOME" << QString::fromUtf8("Ação São João – Ñandú");
        QTest::newRow("apostrophe") << 2 << "NOME" << "O'Brien";
        QTest::newRow("null reads empty") << 3 << "NOME" << "";
        QTest::newRow("numeric without trailing zeros") << 1 << "VALOR" << "12,5";
        QTest::newRow("numeric exact beyond double") << 2 << "VALOR" << "1234567890123,45";
        QTest::newRow("negative cents") << 3 << "VALOR" << "-0,01";
        QTest::newRow("numeric zero") << 4 << "VALOR" << "0";
        QTest::newRow("numeric 18,4") << 1 << "TAXA" << "0,125";
        QTest::newRow("numeric 18,4 negative") << 2 << "TAXA" << "-3,2";
        QTest::newRow("numeric whole") << 4 << "TAXA" << "100";
        QTest::newRow("smallint") << 2 << "PEQUENO" << "-2";
        QTest::newRow("double") << 1 << "REAL_" << "0,1";
        QTest::newRow("double fraction") << 2 << "REAL_" << "25,5";
        QTest::newRow("double exponent") << 3 << "REAL_" << "-1,5E+20";
        QTest::newRow("date") << 1 << "DATA" << "31/01/2013";
        QTest::newRow("timestamp") << 1 << "MOMENTO" << "31/01/2013 14:05:09";
        // At midnight a timestamp reads as the date alone, with no time part.
        QTest::newRow("timestamp at midnight") << 2 << "MOMENTO" << "29/02/2012";
        QTest::newRow("time") << 1 << "HORA" << "14:05:09";
        QTest::newRow("text blob") << 1 << "TEXTO" << QString::fromUtf8("Memorial descritivo: atenção");
        QTest::newRow("null blob") << 2 << "TEXTO" << "";
        // Joining a null NOME with 'x' gives null in SQL, so the result reads as empty text, not
        // "x".
        QTest::newRow("join with a missing value") << 3 << "NOME || 'x'" << "";
        QTest::newRow("join of present values") << 2 << "NOME || '-' || ID" << "O'Brien-2";
    }
    // Uses a new connection per row, on the default character set.
    void textRules() {
        QFETCH(int, id);
        QFETCH(QString, column);
        QFETCH(QString, text);
        FbConnection c;
        c.attach(params);
        QCOMPARE(row(c, id, {column}).value(0), text);
    }

    // Texts travel in the connection's character set: a value written through either set reads the
    // same through both; CHAR keeps exactly its width, VARCHAR takes its width in characters.
    void textsInEitherCharset_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("reader");
        QTest::newRow("WIN1252 to UTF8") << "WIN1252"
                                         << "UTF8";
        QTest::newRow("UTF8 to WIN1252") << "UTF8"
                                         << "WIN1252";
        // The lowercase "utf8" shows that a set name is accepted whatever its capitals.
        QTest::newRow("UTF8 to UTF8") << "utf8"
                                      << "UTF8";
    }
    void textsInEitherCharset() {
        QFETCH(QString, writer);
        QFETCH(QString, reader);
        // The two copies differ only in charset, so writer and reader are separate attachments to
        // the same file.
        ConnectionParams pw = params, pr = params;
        pw.charset = writer;
        pr.charset = reader;
        FbConnection w, r;
        w.attach(pw);
        r.attach(pr);
        // CHAR(5) as written and as read back.
        const QList<QPair<QString, QString>> codigos = {
            {QString::fromUtf8("ção"), QString::fromUtf8("ção  ")},
            {QString::fromUtf8("ÁÉÍÓÚ"), QString::fromUtf8("ÁÉÍÓÚ")},
            {QStringLiteral("  a"), QStringLiteral("  a  ")},
            {QString(), QStringLiteral("     ")}};
        const QString nome(40, QChar(0xE7)); // 40 "ç": the column's whole width, 80 bytes in UTF8
        const QString texto = QString::fromUtf8("Memorial: atenção – “aspas” ÿ");
        // Deletes the inserted rows through the writer on every way out of the test, including a
        // failed QCOMPARE, which returns early. Without it, the next data row's inserts of IDs 100
        // to 103 would break the primary key. It is declared after w, so it is destroyed first,
        // while w is still attached, and it swallows errors because a destructor must not throw.
        struct Limpa {
            FbConnection& c;
            ~Limpa() {
                try {
                    c.execute(QStringLiteral("DELETE FROM TIPOS WHERE ID >= 100"));
                } catch (...) {
                }
            }
        } limpa{w};
        // Inserts IDs 100 to 103, one for each pair, and execute must report one row changed each
        // time. The null QString in the last pair reads back as five blanks, not as empty text, so
        // it is stored as an empty CHAR and not as NULL.
        for (int i = 0; i < codigos.size(); ++i)
            QCOMPARE(
                w.execute(QStringLiteral("INSERT INTO TIPOS (ID, CODIGO, NOME, TEXTO) VALUES (?, ?, ?, ?)"),
                          {Value::integer(100 + i), Value::text(codigos[i].first), Value::text(nome),
                           Value::text(texto)}),
                1);
        auto cur =
            r.openQuery(QStringLiteral("SELECT CODIGO, NOME, TEXTO FROM TIPOS WHERE ID >= 100 ORDER BY ID"));
        // Widths count characters: NOME is 40 on either set, although 40 "ç" take 80 bytes in
        // UTF8.
        QCOMPARE(cur->fields()[0].width, 5);
        QCOMPARE(cur->fields()[1].width, 40);
        for (const auto& [escrito, lido] : codigos) {
            QVERIFY(cur->next());
            QCOMPARE(cur->value(0).asString(), lido);
            QCOMPARE(cur->value(1).asString(), nome);
            QCOMPARE(cur->value(2).asString(), texto);
        }
        // Exactly four rows means the Limpa of earlier data rows removed what they inserted.
        QVERIFY(!cur->next());
        // An accented value bound, and one written in the command text, find their rows.
        auto porValor = r.openQuery(QStringLiteral("SELECT ID FROM TIPOS WHERE CODIGO = ? AND NOME = ?"),
                                    {Value::text(codigos[0].first), Value::text(nome)});
        // The CHAR column holds "ção  ", padded, yet it equals the bound "ção". ID 100 is the
        // first pair.
        QVERIFY(porValor->next());
        QCOMPARE(porValor->value(0).asString(), QStringLiteral("100"));
        auto porTexto = r.openQuery(QString::fromUtf8("SELECT ID FROM TIPOS WHERE CODIGO = 'ÁÉÍÓÚ'"));
        QVERIFY(porTexto->next());
        QCOMPARE(porTexto->value(0).asString(), QStringLiteral("101"));
        // The fixture's own texts.
        QCOMPARE(row(r, 1, {"NOME", "CODIGO", "TEXTO"}),
                 QStringList({QString::fromUtf8("Ação São João – Ñandú"), "ab   ",
                              QString::fromUtf8("Memorial descritivo: atenção")}));
    }

    // What only a UTF8 connection shows: a literal CHAR, names, characters that WIN1252 lacks, a
    // character beyond 16 bits in a CHAR, bytes that stay bytes, and the database's messages.
    void utf8Connection() {
        ConnectionParams p = params;
        p.charset = QStringLiteral("UTF8");
        FbConnection c;
        c.attach(p);
        // LARGO casts "a𝄞" to CHAR(3) UTF8. 𝄞 is one character, though two UTF-16 units, so the
        // value is two characters plus one padding blank. BYTES pads 'ab' to four octets with zero
        // bytes.
        auto cur = c.openQuery(
            QString::fromUtf8("SELECT 'NÃO CONSTA' AS OBS, NOME AS \"NOMEAÇÃO\", CAST(? AS CHAR(3) CHARACTER "
                              "SET UTF8) AS LARGO, "
                              "CAST('ab' AS CHAR(4) CHARACTER SET OCTETS) AS BYTES FROM TIPOS WHERE ID = 1"),
            {Value::text(QString::fromUtf8("a𝄞"))});
        QVERIFY(cur->next());
        // 'NÃO CONSTA' is 10 characters and 11 bytes in UTF-8, and the width counts the
        // characters.
        QCOMPARE(cur->fields()[0].width, 10);
        QCOMPARE(cur->value(0).asString(), QString::fromUtf8("NÃO CONSTA"));
        // The accented alias is found from a lowercase name, ção matching ÇÃO.
        QCOMPARE(cur->columnIndex(QString::fromUtf8("nomeação")), 1);
        QCOMPARE(cur->value(2).asString(), QString::fromUtf8("a𝄞 "));
        QCOMPARE(cur->fields()[3].width, 4);
        QCOMPARE(cur->value(3).kind(), Value::Kind::Blob);
        QCOMPARE(cur->value(3).asBytes(), QByteArray("ab\0\0", 4));
        cur.reset();
        // TEXTOS_UTF8 holds 中文, which WIN1252 lacks. failuresLeaveNothingOpen reads the same rows
        // on the default set and expects an error.
        auto utf8 =
            c.openQuery(QStringLiteral("SELECT TEXTO, NOME FROM TEXTOS_UTF8 WHERE ID IN (1, 2) ORDER BY ID"));
        QVERIFY(utf8->next());
        QCOMPARE(utf8->value(0).asString(), QString::fromUtf8("Memória 中文"));
        QVERIFY(utf8->next());
        QCOMPARE(utf8->value(1).asString(), QString::fromUtf8("中文"));
        utf8.reset();
        try {
            // The database's conversion message must quote the text with its accents intact.
            c.openQuery(QString::fromUtf8("SELECT CAST('ação' AS INTEGER) FROM RDB$DATABASE"))->next();
            QFAIL("expected a conversion error");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QString::fromUtf8("\"ação\"")), qPrintable(e.message()));
        }
        // A set the program cannot read texts in is refused before the database is asked.
        FbConnection outro;
        // LATIN1 is a set the database knows, but attach refuses it itself. Its message names the
        // two sets accepted.
        p.charset = QStringLiteral("LATIN1");
        try {
            outro.attach(p);
            QFAIL("expected a refusal");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("WIN1252 ou UTF8")), qPrintable(e.message()));
        }
        QVERIFY(!outro.connected());
    }

    // The date Value is formatted when asString is called, not when it was fetched. The same value
    // reads 31/01/2013 and then 20130131 after the format changes.
    void dateFollowsShortDateFormat() {
        FbConnection c;
        c.attach(params);
        auto cur = c.openQuery(QStringLiteral("SELECT DATA FROM TIPOS WHERE ID = 1"));
        QVERIFY(cur->next());
        const Value date = cur->value(0);
        QCOMPARE(date.asString(), QStringLiteral("31/01/2013"));
        SetShortDateFormat(QStringLiteral("yyyymmdd"));
        QCOMPARE(date.asString(), QStringLiteral("20130131"));
        // A date joined into text by the database reads with hyphens, whatever the format.
        QCOMPARE(row(c, 2, {QStringLiteral("'' || DATA")}).value(0), QStringLiteral("2012-02-29"));
    }

    void columnsByName() {
        FbConnection c;
        c.attach(params);
        auto cur = c.openQuery(QStringLiteral("SELECT ID, NOME AS APELIDO, CODIGO FROM TIPOS ORDER BY ID"));
        QCOMPARE(cur->columnIndex(QStringLiteral("apelido")), 1);
        QCOMPARE(cur->columnIndex(QStringLiteral("CODIGO")), 2);
        // Once NOME is aliased as APELIDO it is found only by the alias, and -1 means no column.
        QCOMPARE(cur->columnIndex(QStringLiteral("NOME")), -1);
        QCOMPARE(cur->fields()[2].type, FieldType::FixedChar);
        QCOMPARE(cur->fields()[2].width, 5);
        int rows = 0;
        while (cur->next()) ++rows;
        // TIPOS has four rows. The next after the last still returns false.
        QCOMPARE(rows, 4);
        QVERIFY(!cur->next());
    }

    void boundParametersAreNeverSql() {
        FbConnection c;
        c.attach(params);
        // The second value would widen the match if it were spliced into the SQL. Bound, it
        // matches nothing, so only row 2, O'Brien, comes back.
        auto cur = c.openQuery(QStringLiteral("SELECT ID FROM TIPOS WHERE NOME = ? OR NOME LIKE ?"),
                               {Value::text(QStringLiteral("O'Brien")), Value::text(QStringLiteral("x' OR '1'='1"))});
        QVERIFY(cur->next());
        QCOMPARE(cur->value(0).asString(), QStringLiteral("2"));
        QVERIFY(!cur->next());
        // Dates, decimals and accented text travel as typed values.
        auto byDate = c.openQuery(QStringLiteral("SELECT ID FROM TIPOS WHERE DATA = ? AND VALOR = ?"),
                                  {Value::date(QDate(2012, 2, 29)), Value::decimal(123456789012345, 2)});
        QVERIFY(byDate->next());
        QCOMPARE(byDate->value(0).asString(), QStringLiteral("2"));
        auto byName = c.openQuery(QStringLiteral("SELECT ID FROM TIPOS WHERE NOME STARTING WITH ?"),
                                  {Value::text(QString::fromUtf8("Ação"))});
        QVERIFY(byName->next());
        QCOMPARE(byName->value(0).asString(), QStringLiteral("1"));
    }

    void selectableProcedure() {
        FbConnection c;
        c.attach(params);
        // Starting from 27/02/2012, the procedure's rows run to 29/02/2012, the leap day. Each
        // row's value is found by the column name DIA.
        auto cur = c.openQuery(QStringLiteral("SELECT * FROM DIAS_DO_MES(?)"), {Value::date(QDate(2012, 2, 27))});
        QStringList days;
        while (cur->next()) days << cur->value(cur->columnIndex(QStringLiteral("DIA"))).asString();
        QCOMPARE(days, QStringList({"27/02/2012", "28/02/2012", "29/02/2012"}));
    }

    void transactions() {
        TransactionDesc desc;
        // The same desc is used to start, commit and roll back each transaction.
        desc.transactionId = 1;
        FbConnection c, other;
        c.attach(params);
        other.attach(params);

        c.startTransaction(desc);
        QCOMPARE(c.execute(QStringLiteral("UPDATE TIPOS SET NOME = ? WHERE ID = 4"), {Value::text("desfeito")}), 1);
        QCOMPARE(row(c, 4, {"NOME"}).value(0), QStringLiteral("desfeito"));
        c.rollback(desc);
        QVERIFY(!c.inTransaction());
        // Row 4's NOME starts null in the fixture, so after the rollback it reads as empty again.
        QCOMPARE(row(c, 4, {"NOME"}).value(0), QString());

        c.startTransaction(desc);
        c.execute(QStringLiteral("UPDATE TIPOS SET NOME = ? WHERE ID = 4"), {Value::text("gravado")});
        // Read committed: the other connection sees the change only after the commit.
        QCOMPARE(row(other, 4, {"NOME"}).value(0), QString());
        c.commit(desc);
        // The committed "gravado" stays in row 4 for the tests that follow.
        QCOMPARE(row(other, 4, {"NOME"}).value(0), QStringLiteral("gravado"));
    }

    void databaseErrorsCarryFirebirdText() {
        FbConnection c;
        c.attach(params);
        try {
            // The error comes from openQuery itself, at prepare, before any fetch.
            c.openQuery(QStringLiteral("SELECT NADA FROM TABELA_QUE_NAO_EXISTE"));
            QFAIL("expected an error");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("TABELA_QUE_NAO_EXISTE")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("Table unknown")), qPrintable(e.message()));
        }
        // The connection stays usable after an error.
        QCOMPARE(row(c, 1, {"ID"}).value(0), QStringLiteral("1"));
        try {
            c.execute(QStringLiteral("INSERT INTO TIPOS (ID) VALUES (1)"));
            QFAIL("expected a key violation");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("PRIMARY")), qPrintable(e.message()));
        }
        FbConnection missing;
        ConnectionParams p = params;
        p.database = env.root() + QStringLiteral("nao-existe.fdb");
        try {
            missing.attach(p);
            QFAIL("expected an error");
        } catch (const DatabaseError& e) {
            // Attaching to a file that does not exist fails with a message naming the file, and
            // leaves the connection detached.
            QVERIFY2(e.message().contains(QStringLiteral("nao-existe.fdb")), qPrintable(e.message()));
        }
        QVERIFY(!missing.connected());
    }

    // Every failure gives back what it took from the client library: after failing prepares, bound
    // values that do not fit, failing fetches and blob reads, and failing statements, repeated, the
    // connection holds no more transactions and statements than before, still answers, and detaches.
    void failuresLeaveNothingOpen() {
        FbConnection c;
        c.attach(params);
        // Taken before any failure. It is compared after each round, so one leaked handle per
        // failure would show up.
        const QString baseline = held(c);
        // Runs a step that must throw DatabaseError. A QFAIL inside the lambda records the failure
        // and leaves only the lambda.
        auto fails = [&](const char* what, const std::function<void()>& step) {
            try {
                step();
                QFAIL(qPrintable(QStringLiteral("expected an error: ") + QLatin1String(what)));
            } catch (const DatabaseError&) {
            }
        };
        // Fetches every row, because some failures come only during fetching, when a text or blob
        // is converted, and not when the query opens.
        auto readAll = [&](const QString& sql) {
            auto cur = c.openQuery(sql);
            while (cur->next()) {
            }
        };
        // Round 0 runs each failure outside a transaction started by the test, and round 1 inside
        // one, so both ways of ending work are checked.
        for (int round = 0; round < 2; ++round) {
            if (round == 1) c.startTransaction(TransactionDesc{});
            // Ten repetitions: a leak per failure would leave the counts at least ten above the
            // baseline.
            for (int i = 0; i < 10; ++i) {
                fails("unknown table",
                      [&] { c.openQuery(QStringLiteral("SELECT NADA FROM TABELA_QUE_NAO_EXISTE")); });
                fails("too few values",
                      [&] { c.openQuery(QStringLiteral("SELECT ID FROM TIPOS WHERE ID = ?")); });
                fails("a value of another type", [&] {
                    c.openQuery(QStringLiteral("SELECT ID FROM TIPOS WHERE ID = ?"), {Value::text("x")});
                });
                // Row 2's NOME is 中文, which the default connection set cannot hold, so the error
                // comes at fetch.
                fails("a text the connection cannot hold",
                      [&] { readAll(QStringLiteral("SELECT NOME FROM TEXTOS_UTF8 WHERE ID = 2")); });
                fails("a blob the connection cannot hold",
                      [&] { readAll(QStringLiteral("SELECT TEXTO FROM TEXTOS_UTF8 ORDER BY ID")); });
                // One value is bound, but the command marks no parameter.
                fails("a statement with too many values", [&] {
                    c.execute(QStringLiteral("UPDATE TIPOS SET NOME = NOME"), {Value::integer(1)});
                });
                fails("a key violation",
                      [&] { c.execute(QStringLiteral("INSERT INTO TIPOS (ID) VALUES (1)")); });
            }
            // A normal query and a blob read follow at once.
            QCOMPARE(row(c, 1, {"TEXTO"}).value(0), QString::fromUtf8("Memorial descritivo: atenção"));
            // Row 3 holds only characters the default set can hold, so the same table reads once
            // the failures are past.
            auto cur = c.openQuery(QStringLiteral("SELECT TEXTO, NOME FROM TEXTOS_UTF8 WHERE ID = 3"));
            QVERIFY(cur->next());
            QCOMPARE(cur->value(0).asString(), QString::fromUtf8("Memória"));
            QCOMPARE(cur->value(1).asString(), QString::fromUtf8("São"));
            cur.reset();
            if (round == 1) {
                QVERIFY(c.inTransaction());
                // The transaction's own work survives the failures inside it.
                QCOMPARE(c.execute(QStringLiteral("UPDATE TIPOS SET NOME = ? WHERE ID = 4"),
                                   {Value::text("meio")}),
                         1);
                QCOMPARE(row(c, 4, {"NOME"}).value(0), QStringLiteral("meio"));
                // Rolls back "meio", so row 4 keeps what the earlier tests committed.
                c.rollback(TransactionDesc{});
            }
            QCOMPARE(held(c), baseline);
        }
        // Detaching with a transaction running rolls it back; the connection attaches again.
        const QString name = row(c, 4, {"NOME"}).value(0);
        c.startTransaction(TransactionDesc{});
        c.execute(QStringLiteral("UPDATE TIPOS SET NOME = 'perdido' WHERE ID = 4"));
        c.detach();
        QVERIFY(!c.connected());
        QVERIFY(!c.inTransaction());
        c.attach(params);
        QCOMPARE(row(c, 4, {"NOME"}).value(0), name);
    }

    // A cursor read on another thread (as a query that a cancel abandoned goes on ending) while this
    // thread starts, uses and ends transactions on the same connection: the calls take turns, every
    // row and blob arrives, and nothing is left open. A statement running on the other thread is
    // stopped by a cancel from this one, which does not wait for it.
    void cursorOnAnotherThreadWhileTransactionsRun() {
        FbConnection c;
        c.attach(params);
        const QString baseline = held(c);
        // A cross join of the four TIPOS rows with RDB$FIELDS. Over 400 rows means RDB$FIELDS has
        // more than 100, enough for the reader to overlap the transactions.
        const QString sql = QStringLiteral("SELECT T.ID, T.TEXTO FROM TIPOS T, RDB$FIELDS A");
        qint64 esperadas = 0;
        for (auto cur = c.openQuery(sql); cur->next();)
            ++esperadas;
        QVERIFY(esperadas > 400);

        // Opened on this thread and read on the other. The lambda captures the pointer by
        // reference, resets it when done, and only then sets terminou.
        std::unique_ptr<FbCursor> cursor = c.openQuery(sql);
        std::atomic<bool> terminou{false};
        auto leitor = std::async(std::launch::async, [&] {
            qint64 lidas = 0, textos = 0;
            while (cursor->next()) {
                ++lidas;
                if (cursor->value(0).asInteger() == 1 &&
                    cursor->value(1).asString() == QString::fromUtf8("Memorial descritivo: atenção"))
                    ++textos;
            }
            cursor.reset();
            terminou = true;
            return std::make_pair(lidas, textos);
        });
        TransactionDesc desc;
        desc.transactionId = 1;
        QString gravado;
        // At least 20 rounds, and on until the reader is done. Odd rounds commit and even ones
        // roll back, so gravado holds the last odd round. If the loop stops after round 20, that
        // is "19".
        for (int volta = 0; volta < 20 || !terminou; ++volta) {
            c.startTransaction(desc);
            c.execute(QStringLiteral("UPDATE TIPOS SET NOME = ? WHERE ID = 4"),
                      {Value::text(QString::number(volta))});
            QCOMPARE(row(c, 4, {"NOME"}).value(0), QString::number(volta));
            if (volta % 2) {
                c.commit(desc);
                gravado = QString::number(volta);
            } else {
                c.rollback(desc);
            }
        }
        const auto [lidas, textos] = leitor.get();
        QCOMPARE(lidas, esperadas);
        // Only ID 1 carries that text, and it pairs with every RDB$FIELDS row, so a quarter of the
        // rows match. For example, 4 × 150 = 600 rows give 150.
        QCOMPARE(textos, esperadas / 4);
        QCOMPARE(held(c), baseline);

        // A count that would take hours, on the other thread, stopped from this one.
        cursor = c.openQuery(
            QStringLiteral("SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D"));
        auto contagem = std::async(std::launch::async, [&]() -> QString {
            try {
                cursor->next();
                return QStringLiteral("no error");
            } catch (const DatabaseError& e) {
                // The worker lets go of the cursor itself after the error, before this thread uses
                // the connection again.
                cursor.reset();
                return e.message();
            }
        });
        // Again until it takes: a cancel that comes before the statement runs finds nothing to stop.
        while (contagem.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            c.cancelOperation();
        const QString erro = contagem.get();
        QVERIFY2(erro.contains(QStringLiteral("cancel"), Qt::CaseInsensitive), qPrintable(erro));
        c.startTransaction(desc);
        // Even rounds were rolled back, so row 4 holds the last committed round. The cancel left
        // the connection usable.
        QCOMPARE(row(c, 4, {"NOME"}).value(0), gravado);
        c.commit(desc);
        QCOMPARE(held(c), baseline);
    }

    // A database that cannot be created, again and again, leaves the client library and the other
    // connections as they were; one that can is created, detached, and attached by this connection alone.
    void createDatabaseFailuresLeaveNothingOpen() {
        FbConnection c;
        c.attach(params);
        const QString baseline = held(c);
        ConnectionParams p = params;
        for (int i = 0; i < 10; ++i) {
            // One path already holds a database and the other lies in folders that do not exist,
            // so both creations must fail, ten times each.
            for (const QString& path : {database, env.root() + QStringLiteral("nao/existe/novo.fdb")}) {
                p.database = path;
                try {
                    FbConnection::createDatabase(p);
                    QFAIL("expected an error");
                } catch (const DatabaseError& e) {
                    QVERIFY(!e.message().isEmpty());
                }
            }
        }
        QCOMPARE(held(c), baseline);
        QCOMPARE(row(c, 2, {"NOME"}).value(0), QStringLiteral("O'Brien"));
        p.database = env.root() + QStringLiteral("novo.fdb");
        FbConnection::createDatabase(p);
        FbConnection fresh;
        fresh.attach(p);
        auto cur =
            fresh.openQuery(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0"));
        QVERIFY(cur->next());
        QCOMPARE(cur->value(0).asString(), QStringLiteral("1"));
        cur.reset();
        fresh.detach();
        QVERIFY(!fresh.connected());
        c.detach();
    }
};

// Builds a main that runs the TestFirebird slots with a core application and no GUI. The moc
// include supplies the Q_OBJECT code for a class declared in this .cpp.
QTEST_GUILESS_MAIN(TestFirebird)
#include "test_firebird.moc"
