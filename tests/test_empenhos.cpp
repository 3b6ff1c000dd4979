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

    // One line of each family's file built by hand from the data script, field by field, and compared
    // with the line of the run for that row. The expected files were written by the program; these
    // lines are not.
    void linesBuiltByHand() {
        VistaTeste vista;
        Geracao g(vista);
        amb->gera(g, amb->mensal("00 - CONSOLIDADO", 1)); // February 2013

        // "Estorno.txt": annulment 220 of -480,90 (25.02.2013) of commitment 201, number 10, which
        // was liquidated.
        const QString estorno =
            QStringLiteral("00000") // prefix
            + "2013"                // year of the annulment, N 4
            + "020301"              // unit of appropriation 1: power 02, body 03, unit 01, N 6
            + "10        "          // number of the annulled commitment, C 10: blanks on the right
            + "000220"              // the annulment's key, N 6: zeros on the left
            + "20130225"            // date of the annulment, D 8
            + "0000000000480.90"    // -480,90 times -1, V 16
            // the first 120 characters of the reason, accents folded, C 120
            + "Anulacao parcial do empenho 10 - material entregue a menor, conforme nota de devolucao "
              "emitida pelo almoxarifado central" +
            "S"; // the annulled commitment has a liquidation above zero
        QCOMPARE(estorno.size(), 176);
        QCOMPARE(ExportLinesWhere(amb->exportado("Estorno.txt"),
                                  [](const QString& l) { return l.mid(25, 6) == "000220"; }),
                 QStringList{estorno});

        // "Pagamto.txt": commitment 206, number 14 (02.02.2013), paid 800,00 on 22.02.2013 from
        // account 555-1 of bank 237, whose agency is not recorded.
        const QString pagamento = QStringLiteral("00000") // prefix
                                  + "2013"                // year of the commitment, N 4
                                  + "020301"              // unit of appropriation 1, N 6
                                  + "14        "          // commitment number, C 10
                                  + "0000000000800.00"    // amount paid, V 16
                                  + "20130222"            // payment date, D 8
                                  + "0237"                // bank of slot 1, N 4
                                  + "000000"              // agency of slot 1, none recorded, N 6
                                  + "555-1     "          // account of slot 1, C 10
                                  + QString(60, u' ')     // slots 2 to 4 empty: blanks
                                  + "20130222"            // the payment date again, D 8
                                  + "20130222";           // and once more, D 8
        QCOMPARE(pagamento.size(), 145);
        QCOMPARE(ExportLinesWhere(amb->exportado("Pagamto.txt"),
                                  [](const QString& l) { return l.mid(15, 10) == "14        "; }),
                 QStringList{pagamento});

        // "Bilhete.txt": ticket 9572104418822 of advance 240, number 30 (15.01.2013), of supplier 2.
        const QString bilhete =
            QStringLiteral("00000")                                 // prefix
            + "2013"                                                // year of the commitment, N 4
            + "020301"                                              // unit of appropriation 1, N 6
            + "30        "                                          // commitment number, C 10
            + "9572104418822  "                                     // ticket number, C 15
            + "00012345678909"                                      // CPF 123.456.789-09, N 14
            + QString("JOSE DA CONCEICAO").leftJustified(50)        // "JOSÉ DA CONCEIÇÃO", C 50
            + "20130204"                                            // departure date, D 8
            + "0710"                                                // "07:10" without its colon, N 4
            + QString("BRASILIA/DF").leftJustified(25)              // "BRASÍLIA/DF", C 25
            + "000457    "                                          // servant's registration, C 10
            + QString("MARIA DAS GRACAS FONSECA").leftJustified(30) // "MARIA DAS GRAÇAS FONSECA", C 30
            + "20130206"                                            // return date, D 8
            + "2135"                                                // "21:35:00": 213500 cut to N 4
            // the first 120 characters of the reason, accents folded, C 120
            + "Reuniao tecnica no Tribunal de Contas sobre a prestacao de contas anual e o envio "
              "eletronico dos informes mensais do exe" +
            "0000000000980.00"  // ticket value, V 16
            + QString(16, u' ') // always blank
            + "20130201"        // ticket date, D 8
            + "20130116";       // the commitment's payment date, D 8
        QCOMPARE(bilhete.size(), 361);
        QCOMPARE(ExportLinesWhere(amb->exportado("Bilhete.txt"),
                                  [](const QString& l) { return l.mid(25, 15) == "9572104418822  "; }),
                 QStringList{bilhete});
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
