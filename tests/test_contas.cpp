// The accounting files of the month: chart of accounts, account movements, bank reconciliation and
// revenue, byte for byte for the consolidated run and for one entity, with the chart's validation
// entries; the reconciliation of a leap February; a failing query; the demo data.
#include "ambientegeracao.h"

#include "export/Geracao.h"
#include "platform/errors.h"

#include <QTest>

namespace {
const QStringList kArquivos = {"Contas.txt", "MovCon.txt", "Concilia.txt", "Lancada.txt"};
} // namespace

class TestContas : public QObject {
    Q_OBJECT
    std::unique_ptr<AmbienteGeracao> amb;

    void preparaAmbiente(const QStringList& scripts) {
        amb.reset();
        amb = std::make_unique<AmbienteGeracao>(scripts);
    }
    // A run of the monthly group.
    void gera(Geracao& g, const QString& entidade, int mes) { amb->gera(g, amb->mensal(entidade, mes)); }

  private slots:
    void init() { preparaAmbiente({"geracao/base.sql", "contas/data.sql"}); }
    void cleanup() { amb.reset(); }

    void accountFiles_data() {
        QTest::addColumn<QString>("entidade");
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QStringList>("registros");
        QTest::addColumn<QList<int>>("estados");
        // Records of Contas, MovCon, Concilia (the skipped items count) and Lancada; list states.
        QTest::newRow("consolidated")
            << "00 - CONSOLIDADO"
            << "consolidado" << QStringList{"19", "8", "4", "8"} << QList<int>{0, 1, 1, 1};
        QTest::newRow("entity 03") << "03 - CÂMARA MUNICIPAL"
                                   << "entidade03" << QStringList{"14", "3", "1", "2"}
                                   << QList<int>{0, 1, 1, 1};
    }
    void accountFiles() {
        QFETCH(QString, entidade);
        QFETCH(QString, caso);
        QFETCH(QStringList, registros);
        QFETCH(QList<int>, estados);
        VistaTeste vista;
        Geracao g(vista);
        gera(g, entidade, 0);
        for (int i = 0; i < kArquivos.size(); ++i) {
            const QString& n = kArquivos[i];
            COMPARE_FILE(amb->exportado(n), FixturePath("contas/" + caso + "/" + n));
            QVERIFY2(vista.linha(n), qPrintable(n));
            QCOMPARE(vista.linha(n)->registros, registros[i]);
            QCOMPARE(vista.linha(n)->estado, estados[i]);
        }
        // Only the chart of accounts checks its records; each entry names its source record.
        QCOMPARE(AmbienteGeracao::entradas(), ReadAllLines(FixturePath("contas/" + caso + "/entradas.txt")));
        QCOMPARE(amb->momentoForaDaExecucao(), QString());
        QCOMPARE(amb->dialogs.texts(), QStringList{"Arquivos Gerados com Erro!"});
    }

    // The financial identifier of account "114": only "F" and a missing one leave it out.
    void exactCode114_data() {
        QTest::addColumn<QString>("identificador");
        QTest::addColumn<bool>("listada");
        QTest::newRow("F") << "F" << false;
        QTest::newRow("null") << QString() << false;
        QTest::newRow("P") << "P" << true;
    }
    void exactCode114() {
        QFETCH(QString, identificador);
        QFETCH(bool, listada);
        DM->Conexao.execute("UPDATE CONPLA_TCE SET IDENTIFICADOR_SUP_FINAN = ? WHERE BALCO = '114'",
                            {identificador.isNull() ? Value() : Value::text(identificador)});
        VistaTeste vista;
        Geracao g(vista);
        gera(g, "00 - CONSOLIDADO", 0);
        const QByteArray contas = ReadAll(amb->exportado("Contas.txt"));
        QCOMPARE(contas.contains("00002013114 "), listada);
        QVERIFY(contas.contains("000020131142 ")); // "1142" is not "114"
    }

    // The lines of the chart of accounts by account code (several lines of one code in file order).
    QMultiMap<QString, QString> linhasDoPlano() {
        QMultiMap<QString, QString> linhas;
        const QStringList todas = QString::fromLatin1(ReadAll(amb->exportado("Contas.txt"))).split("\r\n");
        for (int i = todas.size() - 1; i >= 0; --i)
            if (!todas[i].isEmpty()) linhas.insert(todas[i].mid(8, 34).trimmed(), todas[i]);
        return linhas;
    }

    // The nature follows the account's class when none is recorded; the level is the first of the
    // account's level columns that holds its own code.
    void natureAndLevelOfTheChart() {
        const struct {
            const char* balco;
            const char* dc;    // nullptr: not recorded
            const char* nivel; // the level column that holds the code ("" none)
            const char* natureza;
            const char* nivelEsperado;
        } casos[] = {
            {"12", nullptr, "N2", "D", "02"}, {"51", nullptr, "N5", "D", "05"},
            {"52", " ", "N3", "D", "03"},     {"61", nullptr, "N6", "C", "06"},
            {"62", "D", "N4", "D", "04"},     {"81", nullptr, "N8", "C", "08"},
            {"01", nullptr, "N1", " ", "01"}, {"X1", nullptr, "", " ", "09"},
        };
        for (const auto& c : casos) {
            QVector<Value> valores{Value::text(c.balco), c.dc ? Value::text(c.dc) : Value()};
            for (int n = 1; n <= 8; ++n)
                valores << (QStringLiteral("N%1").arg(n) == QLatin1String(c.nivel) ? Value::text(c.balco)
                                                                                   : Value());
            DM->Conexao.execute(
                "INSERT INTO CONPLA_TCE (BALCO, TITCO, TIPO, D_C, N1, N2, N3, N4, N5, N6, N7, N8) "
                "VALUES (?, 'CONTA', 'S', ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                valores);
        }
        VistaTeste vista;
        Geracao g(vista);
        gera(g, "00 - CONSOLIDADO", 0);
        const QMultiMap<QString, QString> linhas = linhasDoPlano();
        for (const auto& c : casos) {
            const QString linha = linhas.value(c.balco);
            QVERIFY2(linha.size() == 175, c.balco);
            QCOMPARE(linha.mid(95, 1), QString::fromLatin1(c.natureza));
            QCOMPARE(linha.mid(92, 2), QString::fromLatin1(c.nivelEsperado));
        }
    }

    // A bank account's row that fails every check logs the three entries in line order, all with its
    // record number, and is written all the same.
    void rowFailingEveryCheck() {
        DM->Conexao.execute("INSERT INTO CONPLA_TCE (BALCO, TITCO, TIPO, D_C, N1, N2, N3) "
                            "VALUES ('219', NULL, 'A', 'C', '2', '21', '219')");
        DM->Conexao.execute("INSERT INTO DESCON (CONTA, EMPRESA, NOME, BANCO, AGENCIA, BALCO, BALCO_TCE) "
                            "VALUES ('4321-0', 1, 'BRADESCO', '237', '  ', '219', '219')");
        VistaTeste vista;
        Geracao g(vista);
        gera(g, "00 - CONSOLIDADO", 0);
        const QStringList linhas = linhasDoPlano().values("219");
        QCOMPARE(linhas, QStringList{"00002013" + QString("219").leftJustified(34) +
                                     QString("NAO CONSTA").leftJustified(50) + "03SC" +
                                     QString("21").leftJustified(34) + "00000000" + "000000000" + "0237" +
                                     "000000" + QString("4321-0").leftJustified(10) + "1" + "   " + "2013"});
        // "219" comes after "21" (record 13) in the code order.
        const QStringList esperadas{
            "CONTAS.TXT|14|NOME DA CONTA DO PLANO DE CONTAS NÃO PODE SER VAZIO|MÓDULO CONTAS",
            "CONTAS.TXT|14|CÓDIGO DA AGÊNCIA NÃO PODE SER VAZIO|MÓDULO CONTAS - MENU CONTA CORRENTE > "
            "MANUTENÇÃO",
            "CONTAS.TXT|14|CÓDIGO DO TRIBUNAL NÃO PODE SER VAZIO|MÓDULO VED/IR - PARÂMETROS > CLASSIFICAÇÃO "
            "DAS CONTAS"};
        const QStringList entradas = AmbienteGeracao::entradas();
        const qsizetype i = entradas.indexOf(esperadas.first());
        QVERIFY2(i >= 0, qPrintable(entradas.join('\n')));
        QCOMPARE(entradas.mid(i, 3), esperadas);
    }

    // With entity "01" the bank accounts' rows, which carry entity 1, pass the filter with the others.
    void entity01KeepsEveryPart() {
        VistaTeste vista;
        Geracao g(vista);
        gera(g, "01 - PREFEITURA MUNICIPAL", 0);
        COMPARE_FILE(amb->exportado("Contas.txt"), FixturePath("contas/consolidado/Contas.txt"));
        QCOMPARE(vista.linha("Contas.txt")->registros, QStringLiteral("19"));
    }

    void leapFebruaryReconciliation() {
        DM->Conexao.execute("UPDATE CADCLI SET MEXER = '2012'");
        VistaTeste vista;
        Geracao g(vista);
        gera(g, "00 - CONSOLIDADO", 1);
        QCOMPARE(UltimoDia, QStringLiteral("29"));
        COMPARE_FILE(amb->exportado("Concilia.txt"), FixturePath("contas/fevereiro2012/Concilia.txt"));
        QCOMPARE(vista.linha("Concilia.txt")->registros, QStringLiteral("5"));
    }

    // One line of "Concilia.txt" built by hand from the data script, field by field: the fourth item of
    // the reconciliation of 29.02.2012, "MEIO CENTAVO A MENOS" of -0,0050 in group 3 of bank account
    // 12345-6. The expected files were written by the program; this line is not.
    void reconciliationLineBuiltByHand() {
        DM->Conexao.execute("UPDATE CADCLI SET MEXER = '2012'");
        VistaTeste vista;
        Geracao g(vista);
        gera(g, "00 - CONSOLIDADO", 1);
        const QString esperada =
            QStringLiteral("000000")                            // prefix
            + "2012"                                            // the run's year, N 4
            + QString("111110101").leftJustified(34)            // the bank account's ledger account, C 34
            + "0004"                                            // the item's record number, N 4
            + QString("MEIO CENTAVO A MENOS").leftJustified(30) // name, C 30
            // -0,0050 rounded to cents, halves away from zero: -0,01; V 16 puts the
            // sign in place of the first filling zero
            + "-000000000000.01" + "4" // group 3 is item kind 4, N 1
            + "20120229";              // year, month and the month's last day, as they stand
        QCOMPARE(esperada.size(), 103);
        QCOMPARE(ExportLinesWhere(amb->exportado("Concilia.txt"),
                                  [](const QString& l) { return l.mid(44, 4) == "0004"; }),
                 QStringList{esperada});
    }

    void failingQueryStopsTheRun() {
        DM->Conexao.execute("DROP PROCEDURE CONCILIA");
        VistaTeste vista;
        Geracao g(vista);
        try {
            gera(g, "00 - CONSOLIDADO", 0);
            QFAIL("expected the run to stop");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains("CONCILIA"), qPrintable(e.message()));
        }
        // The files before it are complete; the reconciliation file is created, empty and still open.
        QCOMPARE(vista.linha("MovCon.txt")->registros, QStringLiteral("8"));
        QCOMPARE(vista.linha("Concilia.txt")->estado, 3);
        QCOMPARE(QFileInfo(amb->exportado("Concilia.txt")).size(), 0);
        QVERIFY(!vista.linha("Lancada.txt"));
        QVERIFY(g.emExecucao());
        g.Cancela();
        QCOMPARE(vista.linha("Concilia.txt")->estado, 0);
    }

    void demoDataFillsTheFourFiles() {
        preparaAmbiente({"demo/demo.sql", "demo/contas.sql"});
        for (int mes : {0, 1}) {
            VistaTeste vista;
            Geracao g(vista);
            gera(g, "00 - CONSOLIDADO", mes);
            for (const QString& n : kArquivos)
                QVERIFY2(QFileInfo(amb->exportado(n)).size() > 0,
                         qPrintable(QString("%1, month %2").arg(n).arg(mes + 1)));
        }
    }
};

QTEST_GUILESS_MAIN(TestContas)
#include "test_contas.moc"
