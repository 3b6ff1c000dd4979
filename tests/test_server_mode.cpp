// The program against a Firebird server on this machine, reached as "localhost:" + path through a
// vexa.ini of server mode. scripts/test starts the server and sets VEDIR_FB_SERVER; without it the
// case is skipped.
#include "testenv.h"

#include "platform/errors.h"
#include "platform/firebird.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestServerMode : public QObject {
    Q_OBJECT

private slots:
    void attachesThroughTheServer() {
        const QString host = qEnvironmentVariable("VEDIR_FB_SERVER");
        if (host.isEmpty()) QSKIP("no Firebird server (scripts/test starts one)");
        TestEnv env;
        // The server runs as its own user: the database folder lies where that user can reach it.
        QTemporaryDir serverDir(QDir::tempPath() + "/vedir-servidor-XXXXXX");
        QVERIFY(serverDir.isValid());
        const QString base = serverDir.path() + "/";
        QVERIFY(QDir().mkpath(base + "ARQ2013"));
        for (const QString& d : {base, base + "ARQ2013"}) ::chmod(QFile::encodeName(d).constData(), 0777);
        env.writeIni({"Ano=2013", "Servidor=" + host, "SO_Servidor=LINUX", "Caminho_Base_Dados=" + base,
                      "Diretorio_Servidor=" + base});
        const QString remote = host + ":" + base + "ARQ2013/VEXA2013.FDB";
        ConnectionParams p;
        p.database = remote;
        p.user = "MOBRANTE";
        p.password = "mubz";
        FbConnection::createDatabase(p);
        RunIsql(remote, FixturePath("schema.sql"));
        RunIsql(remote, FixturePath("demo/demo.sql"));

        TDM& dm = env.openDataModule();
        QCOMPARE(dm.NomeBanco, remote);
        QVERIFY(dm.Conexao.connected());
        dm.QrAux.CommandText = "SELECT MEXER FROM CADCLI";
        dm.CdsAux.open();
        QCOMPARE(dm.CdsAux.asString("MEXER").trimmed(), QStringLiteral("2013"));
        // A write inside the shared transaction, committed, is seen by a second attachment.
        dm.Conexao.startTransaction(Transacao);
        dm.Conexao.execute("UPDATE CADCLI SET ENDERE = ?", {Value::text(QString::fromUtf8("Rua São José, 10"))});
        dm.Conexao.commit(Transacao);
        FbConnection other;
        other.attach(p);
        auto cur = other.openQuery("SELECT ENDERE FROM CADCLI");
        QVERIFY(cur->next());
        QCOMPARE(cur->value(0).asString().trimmed(), QString::fromUtf8("Rua São José, 10"));

        // The server checks the credentials, and says so in its own words.
        ConnectionParams wrong = p;
        wrong.password = "errada";
        FbConnection refused;
        try {
            refused.attach(wrong);
            QFAIL("expected the server to refuse the password");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains("password", Qt::CaseInsensitive), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestServerMode)
#include "test_server_mode.moc"
