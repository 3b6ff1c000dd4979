// The budget files of a generation run: the six files of the approved budget and the five files of
// the month's budget changes, byte for byte for the consolidated run and for one entity, with their
// validation entries and list rows; the guidelines law of "Orcamto.txt" and a database error there.
#include "ambientegeracao.h"

#include "export/Geracao.h"
#include "platform/errors.h"

#include <QTest>

namespace {
const QStringList kAnuais = {"Orcamto.txt", "Uniorc.txt",  "Projat.txt",
                             "Itemrec.txt", "Dotacao.txt", "Programa.txt"};
const QStringList kMensais = {"MovFun.txt", "Uniorc.txt", "Projat.txt", "MovDot.txt", "Programa.txt"};
const QString kPrefeitura = QStringLiteral("01 - PREFEITURA MUNICIPAL");
} // namespace

class TestOrcamento : public QObject {
    Q_OBJECT
    std::unique_ptr<AmbienteGeracao> amb;

    static QStringList maiusculas(const QStringList& nomes) {
        QStringList out;
        for (const QString& n : nomes)
            out << n.toUpper();
        return out;
    }
    // Compares each written file with its expected file (folder pasta), or, when there is none,
    // checks that the file is empty. The file's list row counts its lines and shows its state.
    void comparaArquivos(const VistaTeste& vista, const QStringList& nomes, const QString& pasta,
                         const QStringList& registrosLog) {
        for (const QString& nome : nomes) {
            const QString esperado = FixturePath("orcamento/" + pasta + "/" + nome);
            int linhas = 0;
            if (QFileInfo::exists(esperado)) {
                COMPARE_FILE(amb->exportado(nome), esperado);
                linhas = static_cast<int>(ReadAll(esperado).count("\r\n"));
                QVERIFY2(linhas > 0, qPrintable(esperado));
            } else {
                QVERIFY2(QFileInfo::exists(amb->exportado(nome)), qPrintable(nome));
                QCOMPARE(QFileInfo(amb->exportado(nome)).size(), 0);
            }
            const LinhaLista* l = vista.linha(nome);
            QVERIFY2(l, qPrintable(nome));
            QCOMPARE(l->registros, QString::number(linhas));
            bool comEntradas = false;
            for (const QString& e : registrosLog)
                comEntradas |= e.startsWith(nome.toUpper() + "|");
            QCOMPARE(l->estado, linhas == 0 ? 2 : (comEntradas ? 0 : 1));
        }
    }

  private slots:
    void init() {
        amb = std::make_unique<AmbienteGeracao>(QStringList{"geracao/base.sql", "orcamento/data.sql"});
    }
    void cleanup() { amb.reset(); }

    // The approved budget: "Orcamto.txt" is the same file whatever the entity; the other five
    // keep the chosen entity's rows.
    void annualFiles_data() {
        QTest::addColumn<QString>("entidade");
        QTest::addColumn<QString>("pasta");
        QTest::newRow("consolidated") << kConsolidado << "consolidado";
        QTest::newRow("entity 01") << kPrefeitura << "entidade01";
    }
    void annualFiles() {
        QFETCH(QString, entidade);
        QFETCH(QString, pasta);
        VistaTeste vista;
        Geracao g(vista);
        amb->gera(g, amb->opcoes(true, false, entidade, 1));
        QCOMPARE(vista.nomes(), kAnuais);
        COMPARE_FILE(amb->exportado("Orcamto.txt"), FixturePath("orcamento/Orcamto.txt"));
        const QStringList log = AmbienteGeracao::entradas(maiusculas(kAnuais));
        QCOMPARE(log, ReadAllLines(FixturePath("orcamento/" + pasta + "/anual/entradas.txt")));
        QCOMPARE(amb->momentoForaDaExecucao(), QString());
        comparaArquivos(vista, kAnuais.mid(1), pasta + "/anual", log);
        QCOMPARE(vista.linha("Orcamto.txt")->registros, QStringLiteral("2"));
        QCOMPARE(vista.linha("Orcamto.txt")->estado, 0);
        QCOMPARE(amb->dialogs.texts(), QStringList{"Arquivos Gerados com Erro!"});
    }

    // The month's changes, in a run of both groups: the monthly twins replace the annual files on disk
    // and the list keeps a row for each version.
    void monthlyFiles_data() {
        QTest::addColumn<QString>("entidade");
        QTest::addColumn<QString>("pasta");
        QTest::newRow("consolidated") << kConsolidado << "consolidado";
        QTest::newRow("entity 01") << kPrefeitura << "entidade01";
    }
    void monthlyFiles() {
        QFETCH(QString, entidade);
        QFETCH(QString, pasta);
        VistaTeste vista;
        Geracao g(vista);
        amb->gera(g, amb->opcoes(true, true, entidade, 1));
        for (const char* gemeo : {"Uniorc.txt", "Projat.txt", "Programa.txt"})
            QCOMPARE(vista.nomes().count(gemeo), 2);
        const QStringList log = AmbienteGeracao::entradas({"MOVFUN.TXT", "MOVDOT.TXT"});
        QCOMPARE(log, ReadAllLines(FixturePath("orcamento/" + pasta + "/fevereiro/entradas.txt")));
        comparaArquivos(vista, kMensais, pasta + "/fevereiro", log);
    }

    // One line of "MovDot.txt" built by hand from the data script, field by field: the reduction of
    // 3.000,00 of appropriation 1 under decree 102 of 15.02.2013. The expected files were written by
    // the program; this line is not.
    void reductionLineBuiltByHand() {
        VistaTeste vista;
        Geracao g(vista);
        amb->gera(g, amb->mensal(kConsolidado, 1));
        const QString esperada =
            QStringLiteral("3")  // category, N 1
            + "3"                // group, N 1
            + "90"               // modality, N 2
            + "30"               // element, N 2
            + "020101"           // unit: power 02, body 01 and unit 01 joined, N 6
            + "0100000000"       // source of funds, N 10
            + "0002001"          // project or activity 2001, N 7: zeros on the left
            + "1022013         " // decree 102 and the change's year, C 16: blanks on the right
            + "9"                // kind of legal basis, always 9
            + "0000000003000.00" // the sum -3000,00 made positive, V 16
            + "4"                // change type: a reduction
            + "       "          // seven blanks
            + "20130215"         // the decree's date, D 8
            + "04"               // function, N 2
            + "122"              // subfunction, N 3
            + " "                // one blank
            + "2"                // first character of the project code
            + "0002"             // programme, N 4
            + "000001";          // entity 1, N 6
        QCOMPARE(esperada.size(), 95);
        // The line of that appropriation and decree whose change type is that of a reduction.
        QCOMPARE(ExportLinesWhere(amb->exportado("MovDot.txt"),
                                  [&](const QString& l) {
                                      return l.startsWith(esperada.left(45)) && l.mid(62, 1) == "4";
                                  }),
                 QStringList{esperada});
    }

    // A decree of January whose change is dated in February: its change is in January's
    // "MovDot.txt", the decree in February's "MovFun.txt". March has no decree and no change.
    void monthsWithoutTheirChanges_data() {
        QTest::addColumn<int>("mes");
        QTest::addColumn<QString>("pasta");
        QTest::newRow("january") << 0 << "janeiro";
        QTest::newRow("march") << 2 << "marco";
    }
    void monthsWithoutTheirChanges() {
        QFETCH(int, mes);
        QFETCH(QString, pasta);
        VistaTeste vista;
        Geracao g(vista);
        amb->gera(g, amb->opcoes(false, true, kConsolidado, mes));
        const QStringList log = AmbienteGeracao::entradas({"MOVFUN.TXT", "MOVDOT.TXT"});
        QVERIFY(log.isEmpty());
        comparaArquivos(vista, kMensais, pasta, log);
    }

    // The guidelines law is the one row of type NV of the LDO module; a second such row makes the
    // database reject the query: the run stops with the database's message and an empty file.
    void guidelinesLaw() {
        DM->Conexao.execute("INSERT INTO PPA_CADASTRO (MODULO, TIPO_LANC, LEI, DTLEI) VALUES ('LDO', 'NV', "
                            "'1.198/2012', '2012-07-10')");
        {
            VistaTeste vista;
            Geracao g(vista);
            amb->gera(g, amb->opcoes(true, false, kConsolidado, 1));
            COMPARE_FILE(amb->exportado("Orcamto.txt"), FixturePath("orcamento/Orcamto-ldo.txt"));
            QCOMPARE(AmbienteGeracao::entradas({"ORCAMTO.TXT"}),
                     ReadAllLines(FixturePath("orcamento/Orcamto-ldo-entradas.txt")));
        }
        DM->Conexao.execute("INSERT INTO PPA_CADASTRO (MODULO, TIPO_LANC, LEI, DTLEI) VALUES ('LDO', 'NV', "
                            "'1.199/2012', '2012-07-20')");
        VistaTeste vista;
        Geracao g(vista);
        try {
            amb->gera(g, amb->opcoes(true, false, kPrefeitura, 1));
            QFAIL("expected the database to reject the query");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains("multiple rows in singleton select"), qPrintable(e.message()));
        }
        QCOMPARE(vista.nomes(), QStringList{"Orcamto.txt"});
        QCOMPARE(vista.linhas[0].estado, 3);
        // The new file takes the name when it is closed: until then the former one stays.
        COMPARE_FILE(amb->exportado("Orcamto.txt"), FixturePath("orcamento/Orcamto-ldo.txt"));
        QVERIFY(g.emExecucao());
        g.Cancela();
        QCOMPARE(vista.linhas[0].registros, QStringLiteral("1"));
        QCOMPARE(QFileInfo(amb->exportado("Orcamto.txt")).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestOrcamento)
#include "test_orcamento.moc"
