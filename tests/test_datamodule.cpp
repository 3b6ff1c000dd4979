// The data module: the database name it builds, its start-up connection, the query chains, the
// register loader's filter, the reloads of indexed tables and how a start-up without a database ends.
#include "ambientegeracao.h"
#include "testenv.h"

#include "app/Inicio.h"
#include "app/PackForm.h"
#include "app/Principal.h"
#include "platform/datapacket.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "registers/Classificacao.h"
#include "registers/RegisterFiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

class TestDataModule : public QObject {
    Q_OBJECT

private slots:
    void connectsToTheConfiguredYear() {
        TestEnv env;
        const QString path = env.createDatabase();
        TDM& dm = env.openDataModule();
        QVERIFY(dm.Conexao.connected());
        QCOMPARE(dm.ConexaoParams.database, path);
        QCOMPARE(dm.NomeBanco, path.left(path.size() - QStringLiteral("ARQ2013/VEXA2013.FDB").size()) +
                                   QStringLiteral("ARQ2013\\VEXA2013.FDB"));
        QCOMPARE(dm.ConexaoParams.user, QStringLiteral("MOBRANTE"));
        QCOMPARE(dm.ConexaoParams.password, QStringLiteral("mubz"));
        QCOMPARE(Transacao.transactionId, 1u);
        QCOMPARE(Transacao.isolationLevel, TransactionDesc::Isolation::ReadCommitted);
        // Connecting again while connected does nothing.
        dm.Connect();
        QVERIFY(dm.Conexao.connected());
    }

    void databaseNames_data() {
        QTest::addColumn<QStringList>("ini");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("attached");
        QTest::newRow("local") << QStringList{"Ano=2013", "Caminho_Base_Dados=D:\\Dados\\"}
                               << "D:\\Dados\\ARQ2013\\VEXA2013.FDB" << "/Dados/ARQ2013/VEXA2013.FDB";
        QTest::newRow("linux server")
            << QStringList{"Ano=2013", "Servidor=srv", "SO_Servidor=LINUX", "Caminho_Base_Dados=/dados/"}
            << "srv:/dados/ARQ2013/VEXA2013.FDB" << "srv:/dados/ARQ2013/VEXA2013.FDB";
        QTest::newRow("windows server")
            << QStringList{"Ano=2013", "Servidor=srv", "Caminho_Base_Dados=D:\\Dados\\"}
            << "srv:D:\\Dados\\ARQ2013\\VEXA2013.FDB" << "srv:D:\\Dados\\ARQ2013\\VEXA2013.FDB";
        QTest::newRow("no year") << QStringList{"Caminho_Base_Dados=D:\\Dados\\"} << "D:\\Dados\\ARQ\\VEXA.FDB"
                                 << "/Dados/ARQ/VEXA.FDB";
        QTest::newRow("no ini") << QStringList() << "ARQ\\VEXA.FDB" << "ARQ/VEXA.FDB";
        QTest::newRow("credentials from the ini")
            << QStringList{"Ano=2013", "Caminho_Base_Dados=D:\\", "Usuario_Banco=OUTRO", "Senha_Banco=segredo"}
            << "D:\\ARQ2013\\VEXA2013.FDB" << "/ARQ2013/VEXA2013.FDB";
    }
    void databaseNames() {
        QFETCH(QStringList, ini);
        QFETCH(QString, name);
        QFETCH(QString, attached);
        TestEnv env;
        env.createDatabase();
        TDM& dm = env.openDataModule();
        QFile::remove(env.root() + "vexa.ini");
        if (!ini.isEmpty()) env.writeIni(ini);
        dm.CRTemp_ConexaoBeforeConnect();
        QCOMPARE(dm.NomeBanco, name);
        QCOMPARE(dm.ConexaoParams.database, attached);
        const bool own = ini.contains("Usuario_Banco=OUTRO");
        QCOMPARE(dm.ConexaoParams.user, own ? QStringLiteral("OUTRO") : QStringLiteral("MOBRANTE"));
        QCOMPARE(dm.ConexaoParams.password, own ? QStringLiteral("segredo") : QStringLiteral("mubz"));
    }

    // A database in an accented folder opens from a vexa.ini in Windows-1252, in UTF-8 with its mark
    // and in UTF-8 without it; a folder written relative is found from the program's folder whatever
    // the current folder is.
    void accentedAndRelativeFolders_data() {
        QTest::addColumn<QString>("forma");
        QTest::addColumn<bool>("relativa");
        QTest::newRow("Windows-1252") << "cp1252" << false;
        QTest::newRow("UTF-8 with mark") << "utf8-marca" << false;
        QTest::newRow("UTF-8 without mark") << "utf8" << false;
        QTest::newRow("relative, UTF-8 without mark") << "utf8" << true;
    }
    void accentedAndRelativeFolders() {
        QFETCH(QString, forma);
        QFETCH(bool, relativa);
        TestEnv env;
        const QString pasta = env.root() + QString::fromUtf8("São João/dados/");
        CreateFixtureDatabase(pasta + "ARQ2013/VEXA2013.FDB");
        const QString valor = relativa ? QString::fromUtf8("São João\\dados\\") : pasta;
        const QString linhas = "[VEXA]\r\nAno=2013\r\nCaminho_Base_Dados=" + valor + "\r\n";
        QFile f(env.root() + "vexa.ini");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (forma == "cp1252")
            f.write(linhas.toLatin1());
        else
            f.write((forma == "utf8-marca" ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + linhas.toUtf8());
        f.close();
        const QString antes = QDir::currentPath();
        QVERIFY(QDir::setCurrent("/"));
        struct Volta {
            QString pasta;
            ~Volta() { QDir::setCurrent(pasta); }
        } volta{antes};
        TDM* dm = nullptr;
        try {
            dm = &env.openDataModule();
        } catch (const AppError& e) {
            QFAIL(qPrintable(e.message()));
        }
        QVERIFY(dm->Conexao.connected());
        QCOMPARE(QFileInfo(dm->ConexaoParams.database).canonicalFilePath(),
                 QFileInfo(pasta + "ARQ2013/VEXA2013.FDB").canonicalFilePath());
    }

    // Charset_Banco: WIN1252 or UTF8 in any case, WIN1252 when absent or empty; any other value ends
    // the start with a message that names the setting and the values it accepts, before any window.
    void charsetSetting_data() {
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QString>("conjunto"); // the connection's set; empty when refused
        QTest::addColumn<QString>("mostrado"); // the value as the refusal shows it
        QTest::newRow("absent") << QStringList() << "WIN1252" << QString();
        QTest::newRow("empty") << QStringList{"Charset_Banco="} << "WIN1252" << QString();
        QTest::newRow("utf8") << QStringList{"charset_banco = utf8"} << "UTF8" << QString();
        QTest::newRow("Win1252") << QStringList{"Charset_Banco=Win1252"} << "WIN1252" << QString();
        QTest::newRow("LATIN1") << QStringList{"Charset_Banco=LATIN1"} << QString() << "LATIN1";
        QTest::newRow("UTF-8") << QStringList{"Charset_Banco=UTF-8"} << QString() << "UTF-8";
        QTest::newRow("long value") << QStringList{"Charset_Banco=" + QString(5000, u'x')} << QString()
                                    << QString(40, u'x') + QStringLiteral("…");
    }
    void charsetSetting() {
        QFETCH(QStringList, linhas);
        QFETCH(QString, conjunto);
        QFETCH(QString, mostrado);
        TestEnv env;
        env.createDatabase({QStringLiteral("demo/demo.sql")});
        env.writeIni(QStringList{"Ano=2013", "Caminho_Base_Dados=" + env.root()} + linhas);
        if (!conjunto.isEmpty()) {
            try {
                TDM& dm = env.openDataModule();
                QCOMPARE(dm.ConexaoParams.charset, conjunto);
                QVERIFY(dm.Conexao.connected());
            } catch (const AppError& e) {
                QFAIL(qPrintable(e.message()));
            }
            return;
        }
        ScriptedDialogs dialogs;
        QCOMPARE(ExecutaPrograma({"vedir"}), 1);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].icon, MsgIcon::Error);
        const QString motivo =
            QStringLiteral("O valor \"%1\" de Charset_Banco no vexa.ini não é aceito: use WIN1252 ou UTF8.")
                .arg(mostrado);
        QVERIFY2(dialogs.shown[0].text.endsWith(motivo), qPrintable(dialogs.shown[0].text));
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void queryChains() {
        TestEnv env;
        env.createDatabase({QStringLiteral("demo/demo.sql")});
        TDM& dm = env.openDataModule();
        dm.QrAux.CommandText = QStringLiteral("SELECT MEXER FROM CADCLI");
        dm.CdsAux.open();
        QCOMPARE(dm.CdsAux.recordCount(), 1);
        QCOMPARE(dm.CdsAux.asString("mexer").trimmed(), QStringLiteral("2013"));
        dm.CdsCliente.open();
        QVERIFY(dm.CdsCliente.fieldIndex("CGC") >= 0);
        QVERIFY(!dm.CdsCliente.asString("CLNT1").isEmpty());
        // A column the query lacks is reported by name.
        try {
            dm.CdsCliente.asString("NAO_HA");
            QFAIL("expected an error");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QStringLiteral("Field 'NAO_HA' not found"));
        }
    }

    // A window's query beside the window's thread: the same rows as a plain open, in the order of the
    // table's index; while a slow one runs the window's loop turns, and the program's end (the wait's
    // limit set to nothing) gives it up at once, the query cancelled and the table as it was.
    void queryAside() {
        TestEnv env;
        env.createDatabase({QStringLiteral("demo/demo.sql")});
        TDM& dm = env.openDataModule();
        dm.QrAux.CommandText = QStringLiteral("SELECT BALCO, TITCO FROM CONPLA_TCE");
        dm.CdsAux.open();
        dm.CdsAux.setIndexFieldName(QStringLiteral("TITCO"));
        QStringList esperadas;
        for (int i = 0; i < dm.CdsAux.recordCount(); ++i)
            esperadas << dm.CdsAux.visibleRow(i)[0].asString();
        QVERIFY(esperadas.size() > 1);
        int voltas = 0;
        dm.Conexao.setBusyWait(std::chrono::seconds(5), [&voltas] {
            ++voltas;
            QCoreApplication::processEvents();
        });
        dm.CdsAux.close();
        dm.CdsAux.openAside();
        QStringList lidas;
        for (int i = 0; i < dm.CdsAux.recordCount(); ++i)
            lidas << dm.CdsAux.visibleRow(i)[0].asString();
        QCOMPARE(lidas, esperadas);

        dm.Conexao.execute(QStringLiteral(
            "CREATE PROCEDURE LENTA RETURNS (N INTEGER) AS DECLARE I INTEGER = 0; BEGIN "
            "WHILE (I < 200000000) DO I = I + 1; N = I; SUSPEND; END"));
        dm.QrAux.CommandText = QStringLiteral("SELECT N FROM LENTA");
        voltas = 0;
        dm.Conexao.setBusyWait(std::chrono::seconds(5), [&voltas, &dm] {
            // Some turns in, the program ends: nothing waits for the database any more.
            if (++voltas == 20) dm.Conexao.setBusyWait(std::chrono::milliseconds(0));
            QCoreApplication::processEvents();
        });
        QElapsedTimer relogio;
        relogio.start();
        try {
            dm.CdsAux.openAside();
            QFAIL("expected the end to give the query up");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.message(), FbConnection::busyMessage());
        }
        const qint64 ms = relogio.elapsed();
        dm.Conexao.setBusyWait(std::chrono::milliseconds(-1));
        QVERIFY2(voltas >= 20, qPrintable(QString::number(voltas)));
        QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
        QCOMPARE(dm.CdsAux.fieldIndex("N"), -1); // the rows of the query before
        QVERIFY(dm.Conexao.waitForBackground(std::chrono::seconds(30)));
    }

    // One call runs a query on a chain: the new command text and values replace the old ones, the
    // chain holds the rows until the next caller closes it, and a failing query leaves the chain usable.
    void queryHelper() {
        TestEnv env;
        env.createDatabase({QStringLiteral("demo/demo.sql")});
        TDM& dm = env.openDataModule();
        ClientDataSet& aux = dm.Consulta(
            QStringLiteral("SELECT EMPRESA, NOME FROM TABEMPRESA WHERE EMPRESA >= ? ORDER BY EMPRESA"),
            {Value::integer(2)});
        QCOMPARE(&aux, &dm.CdsAux);
        QCOMPARE(aux.recordCount(), 2);
        QCOMPARE(aux.asString("NOME"), QString::fromUtf8("CÂMARA MUNICIPAL DE SANTA AURORA"));
        // The values of one query never reach the next.
        QCOMPARE(dm.Consulta(QStringLiteral("SELECT MEXER FROM CADCLI")).recordCount(), 1);
        QVERIFY(dm.QrAux.Params.isEmpty());

        // Another chain, opened in the caller's own way (as the run reads its rows).
        int opened = 0;
        bool closedBefore = false;
        ClientDataSet& cds =
            dm.Consulta(dm.Cds, QStringLiteral("SELECT SIGLA FROM TABEMPRESA WHERE SIGLA STARTING WITH ?"),
                        {Value::text("CM")}, [&](ClientDataSet& c) {
                            ++opened;
                            closedBefore = !c.active();
                            c.open();
                        });
        QCOMPARE(&cds, &dm.Cds);
        QCOMPARE(opened, 1);
        QVERIFY(closedBefore);
        QCOMPARE(cds.recordCount(), 1);
        QCOMPARE(cds.asString("SIGLA"), QStringLiteral("CMSA"));
        // Each chain keeps its own rows.
        QCOMPARE(dm.CdsAux.asString("mexer").trimmed(), QStringLiteral("2013"));

        // The chain whose client dataset takes a command text of its own runs the one given.
        dm.CdsConpla_tce.CommandText = QStringLiteral("SELECT 1 AS X FROM RDB$DATABASE");
        QCOMPARE(
            dm.Consulta(dm.CdsConpla_tce, QStringLiteral("SELECT EMPRESA FROM TABEMPRESA")).recordCount(), 3);

        try {
            dm.Consulta(QStringLiteral("SELECT NADA FROM TABELA_QUE_NAO_EXISTE"));
            QFAIL("expected an error");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("TABELA_QUE_NAO_EXISTE")), qPrintable(e.message()));
        }
        QVERIFY(!dm.CdsAux.active());
        QCOMPARE(dm.Consulta(QStringLiteral("SELECT EMPRESA FROM TABEMPRESA")).recordCount(), 3);
        // A dataset without a provider runs no query.
        try {
            dm.Consulta(dm.CdsXML, QStringLiteral("SELECT EMPRESA FROM TABEMPRESA"));
            QFAIL("expected an error");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QStringLiteral("Missing data provider or data packet"));
        }
    }

    // A chain that keeps an index and a filter from its last use is refilled in one load: its rows are
    // ordered once (not after every row), stay in key order with ties in the order they came, and are
    // found by key; a row added on its own afterwards takes its place at once.
    void reloadOfAnIndexedChainOrdersOnce() {
        TestEnv env;
        env.createDatabase();
        TDM& dm = env.openDataModule();
        // 300 rows coming in descending SEQ, 100 keys each three times.
        const QString sql = QStringLiteral("WITH RECURSIVE N AS (SELECT 1 AS SEQ FROM RDB$DATABASE UNION ALL "
                                           "SELECT SEQ + 1 FROM N WHERE SEQ < "
                                           "300) SELECT CAST(LPAD(MOD(SEQ, 100), 3, '0') AS VARCHAR(3)) AS "
                                           "CHAVE, SEQ FROM N ORDER BY SEQ DESC");
        ClientDataSet& cds = dm.Consulta(dm.Cds, sql);
        cds.setIndexFieldName(QStringLiteral("CHAVE"));
        const int seq = cds.requireField(QStringLiteral("SEQ"));
        cds.setFilter([seq](const Row& r) { return r[seq].asInteger() % 2 == 0; });

        const quint64 antes = cds.orderPasses();
        QCOMPARE(&dm.Consulta(dm.Cds, sql), &cds);
        QCOMPARE(cds.orderPasses() - antes, quint64(1));
        QCOMPARE(cds.indexFieldName(), QStringLiteral("CHAVE"));
        QCOMPARE(cds.recordCount(), 150);
        QCOMPARE(cds.recNo(), 1);
        QCOMPARE(cds.asString("CHAVE"), QStringLiteral("000"));
        QCOMPARE(cds.asString("SEQ"), QStringLiteral("300"));
        for (int i = 1; i < cds.recordCount(); ++i) {
            const Row& a = cds.visibleRow(i - 1);
            const Row& b = cds.visibleRow(i);
            const QString ka = a[0].asString(), kb = b[0].asString();
            QVERIFY2(ka < kb || (ka == kb && a[seq].asInteger() > b[seq].asInteger()),
                     qPrintable(ka + u' ' + kb));
        }
        QVERIFY(cds.findKey(QStringLiteral("042")));
        QCOMPARE(cds.asString("SEQ"), QStringLiteral("242"));
        QVERIFY(!cds.findKey(QStringLiteral("043"))); // odd: filtered out

        cds.appendLoaded({Value::text(QStringLiteral("041")), Value::integer(1000)});
        QVERIFY(cds.findKey(QStringLiteral("041")));
        QCOMPARE(cds.asString("SEQ"), QStringLiteral("1000"));
        QCOMPARE(cds.recNo(), 21 * 3 + 1); // after the even keys 000 to 040, three rows each
        cds.appendLoaded({Value::text(QStringLiteral("041")), Value::integer(999)}); // odd: filtered out
        QCOMPARE(cds.recordCount(), 151);
    }

    // Each load of the program that refills a table which keeps an index from its last use orders the
    // rows once, when the last one is in; ordered after every row, a few hundred rows would be ordered
    // a few hundred times. Each load is reached as the program reaches it. The parent accounts and the
    // classification's list carry the program's own index (on BALCO); the program gives the register
    // that a generator reads and the payments table none, so they are given one here: their loads
    // order by whatever index the table keeps.
    void reloadsOrderOnce_data() {
        QTest::addColumn<QString>("carga");
        QTest::addColumn<QString>("indice"); // given by the test; empty: the program's own
        QTest::newRow("parent accounts of a run") << "contas superiores" << QString();
        QTest::newRow("register file") << "registro"
                                       << "CPF";
        QTest::newRow("payments merge") << "pagamentos"
                                        << "NEMPG";
        QTest::newRow("classification's list") << "classificacao" << QString();
    }
    void reloadsOrderOnce() {
        QFETCH(QString, carga);
        QFETCH(QString, indice);
        const int kLinhas = 400;
        AmbienteGeracao amb({QStringLiteral("geracao/base.sql")});
        // kLinhas accounts with a movement each, and kLinhas commitments paid in February 2013.
        DM->Conexao.execute(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE C VARCHAR(21); BEGIN "
                "INSERT INTO DESDIS (FICHA, EMPRESA, PODER, ORGAO, UNIDADE, EXTRA) VALUES (1, 1, '01', "
                "'02', '03', 'N'); "
                "INSERT INTO DESCON (CONTA, EMPRESA, BANCO, AGENCIA) VALUES ('12345', 1, '001', '1234'); "
                "WHILE (I <= %1) DO BEGIN "
                "C = '1' || LPAD(CAST(I AS VARCHAR(6)), 6, '0'); "
                "INSERT INTO CONPLA_TCE (BALCO, TITCO, D_C, TIPO) VALUES (:C, 'CONTA ' || :C, 'D', 'A'); "
                "INSERT INTO CONDIA_TCE (UG, BALCO, DATAE, IE, DEBIT, CREDI) VALUES (1, :C, '2013-02-10', "
                "5, 1, 0); "
                "INSERT INTO DESPES (PKEMP, NEMPG, FICHA, DATAE, VADEM, TPEM) VALUES (:I, LPAD(CAST(:I AS "
                "VARCHAR(6)), 6, '0'), 1, '2013-01-10', 10, 'OR'); "
                "INSERT INTO RATEIO_PAGAMENTO (EMPRESA, PKEMP, NUMSUB, NEMPG, DTLAN, CONTA, VALOR) VALUES "
                "(1, :I, 1, LPAD(CAST(:I AS VARCHAR(6)), 6, '0'), '2013-02-15', '12345', 10); "
                "I = I + 1; END END")
                .arg(kLinhas));
        VistaTeste vista;
        Geracao g(vista);
        ClassificacaoContas classificacao;
        DataTable* tabela = nullptr;
        std::function<void()> carrega;
        std::function<int()> linhas; // the rows the last load brought
        if (carga == "contas superiores") {
            // Every run reads the parent accounts at its start, on the chain that the first run indexed.
            tabela = &DM->CdsConpla_tce;
            carrega = [&] { amb.gera(g, amb.opcoes(false, false)); };
            linhas = [&] { return DM->CdsConpla_tce.recordCount(); };
        } else if (carga == "registro") {
            // The register as a generator reads it.
            QVector<QHash<QString, Value>> ordenadores;
            for (int i = kLinhas; i >= 1; --i)
                ordenadores.append({{"CPF", Value::text(QString::number(i))}});
            gravaRegistro(ArquivoOrdenador, ordenadores);
            tabela = &DM->CdsXML;
            carrega = [&] {
                DM->CdsXML.close();
                LoadDataPacket(DM->CdsXML, NativePath(CaminhoRegistro(ArquivoOrdenador)));
            };
            linhas = [&] { return DM->CdsXML.recordCount(); };
        } else if (carga == "pagamentos") {
            PastaDestino = amb.saida;
            Mes = QStringLiteral("02");
            AnoExercicio = QStringLiteral("2013");
            Entidade = QStringLiteral("00");
            Cancelado = 0;
            g.CdsLog().open();
            tabela = &g.CDSPAG;
            carrega = [&] { g.PAGAMENTO(); };
            linhas = [&] { return vista.linha(QStringLiteral("Pagamto.txt"))->registros.toInt(); };
        } else {
            // As the window loads the list after the first Confirmar.
            tabela = &classificacao.Lista;
            carrega = [&] { classificacao.carregaLista(SqlContasTodas); };
            linhas = [&] { return classificacao.Lista.recordCount(); };
        }
        carrega();
        if (!indice.isEmpty()) tabela->setIndexFieldName(indice);
        QVERIFY(!tabela->indexFieldName().isEmpty());
        const quint64 antes = tabela->orderPasses();
        carrega();
        QCOMPARE(linhas(), kLinhas);
        QCOMPARE(tabela->orderPasses() - antes, quint64(1));
    }

    void registerLoaderForgetsItsFilter() {
        TestEnv env;
        env.createDatabase();
        TDM& dm = env.openDataModule();
        dm.CdsXML.setFields({{"EMPRESA", FieldType::Integer, 0}});
        for (int e : {1, 3, 3}) dm.CdsXML.appendLoaded({Value::integer(e)});
        dm.CdsXML.open();
        dm.CdsXML.setFilterEquals("empresa", "03");
        QCOMPARE(dm.CdsXML.recordCount(), 2);
        dm.CdsXML.close();
        QVERIFY(!dm.CdsXML.filtered());
        dm.CdsXML.setFields({{"EMPRESA", FieldType::Integer, 0}});
        for (int e : {1, 2}) dm.CdsXML.appendLoaded({Value::integer(e)});
        dm.CdsXML.open();
        QCOMPARE(dm.CdsXML.recordCount(), 2);
    }

    void startWithoutDatabaseEndsWithAMessage_data() {
        QTest::addColumn<QStringList>("ini");
        QTest::newRow("missing database file") << QStringList{"Ano=2013", "Caminho_Base_Dados=/nao/existe/"};
        QTest::newRow("missing vexa.ini") << QStringList();
        QTest::newRow("odd vexa.ini") << QStringList{"Ano", "=", "[[", "Caminho_Base_Dados"};
        QTest::newRow("unreachable server")
            << QStringList{"Ano=2013", "Servidor=127.0.0.1/1", "SO_Servidor=LINUX", "Caminho_Base_Dados=/x/"};
    }
    void startWithoutDatabaseEndsWithAMessage() {
        QFETCH(QStringList, ini);
        TestEnv env;
        if (!ini.isEmpty()) env.writeIni(ini);
        ScriptedDialogs dialogs;
        const int rc = ExecutaPrograma({"vedir", "x", "design"});
        QCOMPARE(rc, 1);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].icon, MsgIcon::Error);
        QVERIFY2(dialogs.shown[0].text.contains("VEXA"), qPrintable(dialogs.shown[0].text));
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // A start with a database: the package window comes first and only for "design" as the second
    // argument; Esc closes it and the start goes on to the main window, whose closing ends the program.
    void startShowsPackageWindowBeforeMainWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("windows");
        QTest::newRow("design") << QStringList{"vedir", "x", "design"} << QStringList{"package", "main"};
        QTest::newRow("design first") << QStringList{"vedir", "design"} << QStringList{"main"};
        QTest::newRow("Design") << QStringList{"vedir", "x", "Design"} << QStringList{"main"};
        QTest::newRow("no arguments") << QStringList{"vedir"} << QStringList{"main"};
    }
    void startShowsPackageWindowBeforeMainWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, windows);
        TestEnv env;
        env.createDatabase({QStringLiteral("demo/demo.sql")});
        ScriptedDialogs dialogs;
        QStringList seen;
        bool mainBeforePackage = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto* package = qobject_cast<TFPackage*>(QApplication::activeModalWidget())) {
                if (seen.contains("package")) return;
                seen << "package";
                mainBeforePackage = FrmPrincipalJurn != nullptr;
                QTest::keyClick(package->TreeView1, Qt::Key_Escape);
            } else if (FrmPrincipalJurn && FrmPrincipalJurn->isVisible() && !seen.contains("main")) {
                seen << "main";
                QVERIFY(DM);
                QCOMPARE(FrmPrincipalJurn->Exerc->text(), QStringLiteral("Ex: 2013"));
                FrmPrincipalJurn->close(); // by its title bar: no question
            }
        });
        poll.start(20);
        QTimer::singleShot(20000, this, [] { QCoreApplication::exit(99); }); // a guard against a hang
        const int rc = ExecutaPrograma(arguments);
        QCOMPARE(rc, 0);
        QCOMPARE(seen, windows);
        QVERIFY(!mainBeforePackage);
        QVERIFY(dialogs.shown.isEmpty());
        QVERIFY(!DM);
        QVERIFY(!FrmPrincipalJurn);
    }

    // An error that leaves an event handler is shown with the application's caption; the loop goes on.
    void errorLeavingAHandlerIsShownAndTheProgramGoesOn_data() {
        QTest::addColumn<bool>("programError");
        QTest::newRow("database error") << true;
        QTest::newRow("other error") << false;
    }
    void errorLeavingAHandlerIsShownAndTheProgramGoesOn() {
        QFETCH(bool, programError);
        ScriptedDialogs dialogs;
        QObject target;
        int after = 0;
        QTimer::singleShot(0, &target, [programError] {
            if (programError)
                throw DatabaseError(QStringLiteral("Table unknown TABEMPRESA\n-Permission denied"));
            throw std::runtime_error("Table unknown TABEMPRESA\n-Permission denied");
        });
        QTimer::singleShot(0, &target, [&after] { ++after; });
        QTRY_COMPARE(after, 1);
        // The system's reason in Portuguese.
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Table unknown TABEMPRESA\n-permissão negada")});
        QCOMPARE(dialogs.shown[0].caption, QStringLiteral("VED - IR"));
        QCOMPARE(dialogs.shown[0].icon, MsgIcon::Error);
    }

    void designOnlyAsExactSecondArgument() {
        QVERIFY(PedePacote({"vedir", "x", "design"}));
        QVERIFY(!PedePacote({"vedir", "design"}));
        QVERIFY(!PedePacote({"vedir", "x", "Design"}));
        QVERIFY(!PedePacote({"vedir", "x", "design2"}));
        QVERIFY(!PedePacote({"vedir"}));
    }
};

// The program's own application object, as the entry point makes it.
int main(int argc, char** argv) {
    Aplicacao app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestDataModule tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_datamodule.moc"
