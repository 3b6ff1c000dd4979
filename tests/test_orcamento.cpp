// The budget files of a generation run: the six files of the approved budget and the five files of
// the month's budget changes, byte for byte for the consolidated run and for one entity, with their
// validation entries and list rows; the guidelines law of "Orcamto.txt" and a database error there.
#include "testenv.h"
#include "vistateste.h"

#include "export/Geracao.h"
#include "platform/datapacket.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "registers/RegisterFiles.h"

#include <QDir>
#include <QTest>

namespace {
const QStringList kAnuais = {"Orcamto.txt", "Uniorc.txt",  "Projat.txt",
                             "Itemrec.txt", "Dotacao.txt", "Programa.txt"};
const QStringList kMensais = {"MovFun.txt", "Uniorc.txt", "Projat.txt", "MovDot.txt", "Programa.txt"};
const QString kConsolidado = QStringLiteral("00 - CONSOLIDADO");
const QString kPrefeitura = QStringLiteral("01 - PREFEITURA MUNICIPAL");
} // namespace

class TestOrcamento : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<ScriptedDialogs> dialogs;
    QString saida;
    QString saidaNativa;

    OpcoesGeracao opcoes(bool anual, bool mensal, const QString& entidade, int mes) {
        OpcoesGeracao op;
        op.entidade = entidade;
        op.mes = mes;
        op.local = saida;
        op.anual = anual;
        op.mensal = mensal;
        return op;
    }
    QString exportado(const QString& nome) { return saidaNativa + "VEDIR/" + nome; }
    // The validation entries of the saved log for the given files, as "ARQUIVO|LINHA|DESCRICAO|RESOLVER".
    QStringList entradas(const QStringList& arquivos) {
        DataTable log;
        LoadDataPacket(log, NativePath(Busca_caminho("D")) + "ERROLOG.XML");
        QStringList out;
        for (int i = 0; i < log.recordCount(); ++i) {
            const Row& r = log.visibleRow(i);
            if (arquivos.contains(r[0].asString()))
                out << r[0].asString() + "|" + r[1].asString() + "|" + r[2].asString() + "|" +
                           r[3].asString();
        }
        return out;
    }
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
                COMPARE_FILE(exportado(nome), esperado);
                linhas = static_cast<int>(ReadAll(esperado).count("\r\n"));
                QVERIFY2(linhas > 0, qPrintable(esperado));
            } else {
                QVERIFY2(QFileInfo::exists(exportado(nome)), qPrintable(nome));
                QCOMPARE(QFileInfo(exportado(nome)).size(), 0);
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
        env = std::make_unique<TestEnv>();
        env->createDatabase({"geracao/base.sql", "orcamento/data.sql"});
        env->openDataModule();
        dialogs = std::make_unique<ScriptedDialogs>();
        saidaNativa = env->root() + "saida/";
        QDir().mkpath(saidaNativa);
        saida = ProgramFolder(saidaNativa);
        for (const QString& r : {ArquivoUnidade, ArquivoLegislacao, ArquivoOrdenador})
            CriaRegistroVazio(r);
    }
    void cleanup() {
        dialogs.reset();
        env.reset();
        SetShortDateFormat("dd/mm/yyyy");
    }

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
        g.Gera(opcoes(true, false, entidade, 1));
        QCOMPARE(vista.nomes(), kAnuais);
        COMPARE_FILE(exportado("Orcamto.txt"), FixturePath("orcamento/Orcamto.txt"));
        const QStringList log = entradas(maiusculas(kAnuais));
        QCOMPARE(log, ReadAllLines(FixturePath("orcamento/" + pasta + "/anual/entradas.txt")));
        comparaArquivos(vista, kAnuais.mid(1), pasta + "/anual", log);
        QCOMPARE(vista.linha("Orcamto.txt")->registros, QStringLiteral("2"));
        QCOMPARE(vista.linha("Orcamto.txt")->estado, 0);
        QCOMPARE(dialogs->texts(), QStringList{"Arquivos Gerados com Erro!"});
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
        g.Gera(opcoes(true, true, entidade, 1));
        for (const char* gemeo : {"Uniorc.txt", "Projat.txt", "Programa.txt"})
            QCOMPARE(vista.nomes().count(gemeo), 2);
        const QStringList log = entradas({"MOVFUN.TXT", "MOVDOT.TXT"});
        QCOMPARE(log, ReadAllLines(FixturePath("orcamento/" + pasta + "/fevereiro/entradas.txt")));
        comparaArquivos(vista, kMensais, pasta + "/fevereiro", log);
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
        g.Gera(opcoes(false, true, kConsolidado, mes));
        const QStringList log = entradas({"MOVFUN.TXT", "MOVDOT.TXT"});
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
            g.Gera(opcoes(true, false, kConsolidado, 1));
            COMPARE_FILE(exportado("Orcamto.txt"), FixturePath("orcamento/Orcamto-ldo.txt"));
            QCOMPARE(entradas({"ORCAMTO.TXT"}),
                     ReadAllLines(FixturePath("orcamento/Orcamto-ldo-entradas.txt")));
        }
        DM->Conexao.execute("INSERT INTO PPA_CADASTRO (MODULO, TIPO_LANC, LEI, DTLEI) VALUES ('LDO', 'NV', "
                            "'1.199/2012', '2012-07-20')");
        VistaTeste vista;
        Geracao g(vista);
        try {
            g.Gera(opcoes(true, false, kPrefeitura, 1));
            QFAIL("expected the database to reject the query");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains("multiple rows in singleton select"), qPrintable(e.message()));
        }
        QCOMPARE(vista.nomes(), QStringList{"Orcamto.txt"});
        QCOMPARE(vista.linhas[0].estado, 3);
        // The new file takes the name when it is closed: until then the former one stays.
        COMPARE_FILE(exportado("Orcamto.txt"), FixturePath("orcamento/Orcamto-ldo.txt"));
        QVERIFY(g.emExecucao());
        g.Cancela();
        QCOMPARE(vista.linhas[0].registros, QStringLiteral("1"));
        QCOMPARE(QFileInfo(exportado("Orcamto.txt")).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestOrcamento)
#include "test_orcamento.moc"
