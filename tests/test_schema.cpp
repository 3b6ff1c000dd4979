// The test database: the schema script holds what the program reads (the data module's chains, the
// account columns, the reconciliation procedure, the liquidations view), codes keep what was typed,
// and the demo data keeps its accents.
#include "testenv.h"

#include "platform/errors.h"
#include "platform/firebird.h"

#include <QTest>

namespace {

ConnectionParams Params(const QString& database) {
    ConnectionParams p;
    p.database = database;
    p.user = QStringLiteral("MOBRANTE");
    p.password = QStringLiteral("mubz");
    return p;
}

QStringList Column(FbConnection& c, const QString& sql) {
    QStringList out;
    auto cur = c.openQuery(sql);
    while (cur->next())
        out << cur->value(0).asString();
    return out;
}

} // namespace

class TestSchema : public QObject {
    Q_OBJECT
    TestEnv env;
    QString emptyDb;
    QString demoDb;

  private slots:
    void initTestCase() {
        emptyDb = env.root() + QStringLiteral("vazio.fdb");
        demoDb = env.root() + QStringLiteral("demo.fdb");
        CreateFixtureDatabase(emptyDb);
        CreateFixtureDatabase(demoDb, {QStringLiteral("demo/demo.sql")});
    }

    // The data module's own chains open on the bare schema and find rows in the demo municipality.
    // The queries of the windows and of the generators run in the tests of their windows and runs
    // (the run of both groups in test_geracao goes through every generator's query on this schema).
    void dataModuleChainsOpen_data() {
        QTest::addColumn<QStringList>("scripts");
        QTest::addColumn<bool>("comLinhas");
        QTest::newRow("bare schema") << QStringList() << false;
        QTest::newRow("demo") << QStringList{QStringLiteral("demo/demo.sql")} << true;
    }
    void dataModuleChainsOpen() {
        QFETCH(QStringList, scripts);
        QFETCH(bool, comLinhas);
        TestEnv caso;
        caso.createDatabase(scripts);
        TDM& dm = caso.openDataModule();
        const std::pair<const char*, ClientDataSet*> chains[] = {{"CdsConta", &dm.CdsConta},
                                                                 {"CdsContaVEXA", &dm.CdsContaVEXA},
                                                                 {"CdsCliente", &dm.CdsCliente},
                                                                 {"CdsLogo", &dm.CdsLogo}};
        for (const auto& [name, chain] : chains) {
            try {
                chain->open();
            } catch (const DatabaseError& e) {
                QFAIL(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), e.message())));
            }
            if (comLinhas) QVERIFY2(chain->recordCount() > 0, name);
        }
    }

    // The account tables of the data module declare these 36 columns in this order.
    void chartOfAccountsColumns() {
        FbConnection c;
        c.attach(Params(emptyDb));
        auto cur = c.openQuery(QStringLiteral("SELECT CONPLA_TCE.* FROM CONPLA_TCE where TIPO = 'A'"));
        QStringList names;
        for (const FieldDef& f : cur->fields())
            names << f.name;
        QStringList expected{QStringLiteral("BALCO"),  QStringLiteral("TITCO"), QStringLiteral("D_C"),
                             QStringLiteral("CREDIT"), QStringLiteral("DEBIT"), QStringLiteral("SALDO"),
                             QStringLiteral("TIPO"),   QStringLiteral("GRUPO"), QStringLiteral("ESPECIFIC"),
                             QStringLiteral("FUNCAO")};
        for (int n = 1; n <= 10; ++n)
            expected << QStringLiteral("N%1").arg(n);
        expected << QStringLiteral("USUARIO") << QStringLiteral("TAG") << QStringLiteral("CODIGO_TCE")
                 << QStringLiteral("SEQ_TCE") << QStringLiteral("ENCERRA") << QStringLiteral("TRANSFERE")
                 << QStringLiteral("IDENTIFICADOR_SUP_FINAN") << QStringLiteral("INVERTE_SALDO")
                 << QStringLiteral("ESCRITURACAO") << QStringLiteral("TIPO_MOVIMENTACAO")
                 << QStringLiteral("DETALHA_ABERTURA") << QStringLiteral("DETALHA_13")
                 << QStringLiteral("DETALHA_14") << QStringLiteral("N11") << QStringLiteral("N12")
                 << QStringLiteral("TIPO_CONTROLE");
        QCOMPARE(names, expected);
    }

    // The reconciliation procedure returns the items of the date asked for, in the order entered,
    // with amounts finer than a cent.
    void reconciliationByDate() {
        FbConnection c;
        c.attach(Params(emptyDb));
        const QString insert = QStringLiteral("INSERT INTO CONCILIA_ITEM (DATA_CONCILIACAO, CONTA, NOME, "
                                              "SALDO, GRUPO) VALUES (?, '1-0', ?, ?, ?)");
        c.execute(insert, {Value::date(QDate(2013, 1, 31)), Value::text(QStringLiteral("EXTRATO")),
                           Value::decimal(1000, 2), Value::text(QStringLiteral("0"))});
        c.execute(insert, {Value::date(QDate(2013, 2, 28)), Value::text(QStringLiteral("FEVEREIRO")),
                           Value::decimal(500, 2), Value::text(QStringLiteral("0"))});
        c.execute(insert, {Value::date(QDate(2013, 1, 31)), Value::text(QString::fromUtf8("TARIFA BANCÁRIA")),
                           Value::decimal(4, 3), Value::text(QStringLiteral("4"))});
        QCOMPARE(Column(c, QStringLiteral("SELECT NOME FROM CONCILIA('31.01.2013')")),
                 (QStringList{QStringLiteral("EXTRATO"), QString::fromUtf8("TARIFA BANCÁRIA")}));
        QCOMPARE(Column(c, QStringLiteral("SELECT SALDO FROM CONCILIA('31.01.2013') WHERE GRUPO < 5")),
                 (QStringList{QStringLiteral("10"), QStringLiteral("0,004")}));
        QVERIFY(Column(c, QStringLiteral("SELECT CONTA FROM CONCILIA('30.01.2013')")).isEmpty());
        c.execute(QStringLiteral("DELETE FROM CONCILIA_ITEM"));
    }

    // Codes keep what was typed: an account code is not padded, so "exactly 114" can match, and a
    // bank code reads exactly "000".
    void codesAreNotPadded() {
        FbConnection c;
        c.attach(Params(emptyDb));
        c.execute(QStringLiteral("INSERT INTO CONPLA_TCE (BALCO, TIPO) VALUES ('114', 'S')"));
        c.execute(QStringLiteral("INSERT INTO DESCON (CONTA, BANCO, AGENCIA) VALUES ('CAIXA', '000', NULL)"));
        QCOMPARE(Column(c, QStringLiteral("SELECT BALCO FROM CONPLA_TCE WHERE BALCO LIKE '114'")),
                 QStringList{QStringLiteral("114")});
        QCOMPARE(Column(c, QStringLiteral("SELECT BANCO FROM DESCON WHERE CONTA = 'CAIXA'")),
                 QStringList{QStringLiteral("000")});
        QCOMPARE(Column(c, QStringLiteral("SELECT COALESCE(AGENCIA,'999999') FROM DESCON")),
                 QStringList{QStringLiteral("999999")});
        c.execute(QStringLiteral("DELETE FROM CONPLA_TCE"));
        c.execute(QStringLiteral("DELETE FROM DESCON"));
    }

    // Liquidations can be entered through the view the reports read.
    void liquidationsThroughTheView() {
        FbConnection c;
        c.attach(Params(emptyDb));
        c.execute(
            QStringLiteral("INSERT INTO VIEWLIQ (PKEMP, NUMSUB, NUMSUBA, DATAE, VADEM) VALUES (1, 1, NULL, "
                           "'2013-01-05', 10.5)"));
        QCOMPARE(Column(c, QStringLiteral("SELECT VADEM FROM DESLIQ WHERE PKEMP = 1")),
                 QStringList{QStringLiteral("10,5")});
        c.execute(QStringLiteral("DELETE FROM VIEWLIQ"));
    }

    // The account classification writes the court number back.
    void courtNumberIsWritten() {
        FbConnection c;
        c.attach(Params(emptyDb));
        c.execute(QStringLiteral("INSERT INTO CONPLA_TCE (BALCO, TIPO) VALUES ('452110201', 'A')"));
        QCOMPARE(c.execute(QStringLiteral("UPDATE CONPLA_TCE SET SEQ_TCE = ? WHERE BALCO = ?"),
                           {Value::text(QStringLiteral("412")), Value::text(QStringLiteral("452110201"))}),
                 qint64(1));
        QCOMPARE(Column(c, QStringLiteral("SELECT SEQ_TCE FROM CONPLA_TCE WHERE BALCO = '452110201'")),
                 QStringList{QStringLiteral("412")});
        c.execute(QStringLiteral("DELETE FROM CONPLA_TCE"));
    }

    // Accented names written by the UTF-8 script read back as the same letters.
    void demoTextsKeepAccents() {
        FbConnection c;
        c.attach(Params(demoDb));
        QCOMPARE(Column(c, QStringLiteral("SELECT CLNT1 FROM CADCLI")),
                 QStringList{QString::fromUtf8("MUNICÍPIO DE SANTA AURORA")});
        QCOMPARE(Column(c, QStringLiteral("SELECT MEXER FROM CADCLI")), QStringList{QStringLiteral("2013")});
        QCOMPARE(Column(c, QStringLiteral("SELECT NOME FROM TABEMPRESA ORDER BY EMPRESA")),
                 (QStringList{QStringLiteral("PREFEITURA MUNICIPAL DE SANTA AURORA"),
                              QString::fromUtf8("CÂMARA MUNICIPAL DE SANTA AURORA"),
                              QString::fromUtf8("FUNDO MUNICIPAL DE SAÚDE DE SANTA AURORA")}));
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
