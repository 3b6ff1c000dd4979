// The commitment, payment and travel files of a month: every file byte for byte with its validation
// entries, for the consolidated run and for one entity; a month without rows; the payments merge
// under a cancel; a database error in the middle of the run.
#include "ambientegeracao.h"

#include "export/Geracao.h"
#include "platform/errors.h"

#include <QTest>

namespace {
// The files of this family with their line lengths.
const QVector<QPair<QString, int>> kArquivos = {
    {"Empenho.txt", 935}, {"Liquida.txt", 58},  {"Pagamto.txt", 145},
    {"Nota.txt", 274},    {"Bilhete.txt", 361}, {"Folha.txt", 191},
    {"Diarias.txt", 263}, {"Estorno.txt", 176}, {"Retemp.txt", 87},
};
const QStringList kArquivosLog = {"EMPENHO.TXT", "NOTA.TXT",   "PAGAMTO.TXT",  "LIQUIDA.TXT", "ESTORNO.TXT",
                                  "FOLHA.TXT",   "RETEMP.TXT", "BILHETES.TXT", "DIARIAS.TXT"};
} // namespace

class TestEmpenhos : public QObject {
    Q_OBJECT
    std::unique_ptr<AmbienteGeracao> amb;

    // The validation entries of this family's files: "ARQUIVO|LINHA|DESCRICAO|RESOLVER".
    static QStringList entradas() { return AmbienteGeracao::entradas(kArquivosLog); }

  private slots:
    void init() {
        amb = std::make_unique<AmbienteGeracao>(QStringList{"geracao/base.sql", "empenhos/data.sql"});
    }
    void cleanup() { amb.reset(); }

    void filesOfTheMonth_data() {
        QTest::addColumn<QString>("entidade");
        QTest::addColumn<QString>("caso");
        QTest::newRow("consolidated") << "00 - CONSOLIDADO"
                                      << "consolidado";
        QTest::newRow("city council") << "03 - CÂMARA MUNICIPAL"
                                      << "entidade03";
    }
    void filesOfTheMonth() {
        QFETCH(QString, entidade);
        QFETCH(QString, caso);
        VistaTeste vista;
        Geracao g(vista);
        amb->gera(g, amb->mensal(entidade, 1)); // February 2013
        const QString pasta = "empenhos/" + caso + "/";
        QStringList lista;
        for (const auto& [nome, largura] : kArquivos) {
            // Every line has its layout's length (in bytes of the file: one per accented letter).
            const QByteArray dados = ReadAll(amb->exportado(nome));
            QVERIFY2(dados.isEmpty() || dados.endsWith("\r\n"), qPrintable(nome));
            const QList<QByteArray> linhas = dados.split('\n');
            for (int i = 0; i + 1 < linhas.size(); ++i)
                QVERIFY2(linhas[i].size() == largura + 1,
                         qPrintable(QStringLiteral("%1 line %2: %3 characters")
                                        .arg(nome)
                                        .arg(i + 1)
                                        .arg(linhas[i].size() - 1)));
            COMPARE_FILE(amb->exportado(nome), FixturePath(pasta + nome));
            const auto* l = vista.linha(nome);
            QVERIFY2(l, qPrintable(nome));
            lista << QStringLiteral("%1|%2|%3").arg(nome, l->registros).arg(l->estado);
        }
        QCOMPARE(lista, ReadAllLines(FixturePath(pasta + "lista.txt")));
        QCOMPARE(entradas(), ReadAllLines(FixturePath(pasta + "entradas.txt")));
        QCOMPARE(amb->momentoForaDaExecucao(), QString());
        // The payments table is closed once its file is complete.
        QVERIFY(!g.CDSPAG.active());
    }

    // The supplier's document is tested, and named in the entry, exactly as stored: blanks around it
    // are allowed characters, a tab is not; field 24 holds its digits (type N keeps the tab).
    void supplierDocumentAsStored_data() {
        QTest::addColumn<QString>("codtip");
        QTest::addColumn<QString>("insmf");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("descricao");
        QTest::newRow("valid CPF between blanks") << "02"
                                                  << " 529.982.247-25  "
                                                  << "00052998224725"
                                                  << "";
        QTest::newRow("invalid CPF between blanks") << "02"
                                                    << " 123.456.789-08 "
                                                    << "00012345678908"
                                                    << "CPF DO FORNECEDOR INVÁLIDO ( 123.456.789-08 ) !!!";
        QTest::newRow("valid CPF and a tab") << "02"
                                             << "529.982.247-25\t"
                                             << "0052998224725\t"
                                             << "CPF DO FORNECEDOR INVÁLIDO (529.982.247-25\t) !!!";
        QTest::newRow("valid CNPJ between blanks") << "01"
                                                   << " 11.222.333/0001-81 "
                                                   << "11222333000181"
                                                   << "";
        QTest::newRow("invalid CNPJ and a blank") << "01"
                                                  << "11.222.333/0001-80 "
                                                  << "11222333000180"
                                                  << "CNPJ DO FORNECEDOR INVÁLIDO (11.222.333/0001-80 ) !!!";
    }
    void supplierDocumentAsStored() {
        QFETCH(QString, codtip);
        QFETCH(QString, insmf);
        QFETCH(QString, campo);
        QFETCH(QString, descricao);
        DM->Conexao.execute("INSERT INTO DESFOR (CODIF, NOME, CODTIP, INSMF) VALUES (90, 'FORNECEDOR', ?, ?)",
                            {Value::text(codtip), Value::text(insmf)});
        DM->Conexao.execute("INSERT INTO DESPES (PKEMP, NEMPG, FICHA, CODIF, DATAE, VADEM, TPEM) "
                            "VALUES (900, '90', 1, 90, '2013-11-05', 10.00, 'OR')");
        VistaTeste vista;
        Geracao g(vista);
        amb->gera(g, amb->mensal("00 - CONSOLIDADO", 10)); // November
        const QList<QByteArray> linhas = ReadAll(amb->exportado("Empenho.txt")).split('\n');
        QCOMPARE(linhas.size(), 2);
        QCOMPARE(QString::fromLatin1(linhas[0].mid(816, 14)), campo);
        const QStringList esperadas =
            descricao.isEmpty()
                ? QStringList()
                : QStringList{"EMPENHO.TXT|1|" + descricao + "|MÓDULO CONTAS - EMPENHO - (EMPENHO N° 90)"};
        QCOMPARE(entradas(), esperadas);
    }

    void monthWithoutRows() {
        VistaTeste vista;
        Geracao g(vista);
        amb->gera(g, amb->mensal("00 - CONSOLIDADO", 11)); // December
        for (const auto& [nome, largura] : kArquivos) {
            QCOMPARE(QFileInfo(amb->exportado(nome)).size(), 0);
            QCOMPARE(vista.linha(nome)->registros, QStringLiteral("0"));
            QCOMPARE(vista.linha(nome)->estado, 2);
        }
        QVERIFY(entradas().isEmpty());
    }

    void cancelWhilePaymentsAreWritten() {
        VistaTeste vista;
        Geracao g(vista);
        g.defineIntervaloBombeio(0);
        vista.aoBombear = [&] {
            if (g.emExecucao() && !vista.linhas.isEmpty() && vista.linhas.last().nome == "Pagamto.txt" &&
                vista.p1Feitos == 1)
                g.Cancela();
        };
        amb->gera(g, amb->mensal("00 - CONSOLIDADO", 1));
        QCOMPARE(vista.linhas.last().nome, QStringLiteral("Pagamto.txt"));
        QCOMPARE(ReadAll(amb->exportado("Pagamto.txt")),
                 ReadAll(FixturePath("empenhos/consolidado/Pagamto.txt")).left(147));
        QCOMPARE(vista.linha("Pagamto.txt")->registros, QStringLiteral("1"));
        QCOMPARE(vista.linha("Pagamto.txt")->estado, 0);
        // The merged table stays as it was; the next run re-creates it.
        QVERIFY(g.CDSPAG.active());
        QCOMPARE(g.CDSPAG.recordCount(), 15);
        QCOMPARE(amb->dialogs.texts(), QStringList{"Geração dos Arquivos Cancelada!!!"});
    }

    void databaseErrorStopsTheRun() {
        DM->Conexao.execute("ALTER TABLE CADLIC DROP NUMPRO");
        VistaTeste vista;
        Geracao g(vista);
        try {
            amb->gera(g, amb->mensal("00 - CONSOLIDADO", 1));
            QFAIL("expected the run to stop");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains("NUMPRO"), qPrintable(e.message()));
        }
        // The file is created and empty, its row still in progress; the cancel is the way out. The
        // file takes its name when the cancel closes it.
        QCOMPARE(vista.linhas.last().nome, QStringLiteral("Empenho.txt"));
        QCOMPARE(vista.linhas.last().estado, 3);
        QVERIFY(!QFileInfo::exists(amb->exportado("Empenho.txt")));
        g.Cancela();
        QCOMPARE(vista.linha("Empenho.txt")->estado, 0);
        QVERIFY(QFileInfo::exists(amb->exportado("Empenho.txt")));
        QCOMPARE(QFileInfo(amb->exportado("Empenho.txt")).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestEmpenhos)
#include "test_empenhos.moc"
