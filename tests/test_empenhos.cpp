// The commitment, payment and travel files of a month: every file byte for byte with its validation
// entries, for the consolidated run and for one entity; a month without rows; the payments merge
// under a cancel; a database error in the middle of the run.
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
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<ScriptedDialogs> dialogs;
    QString saida;
    QString saidaNativa;

    OpcoesGeracao opcoes(const QString& entidade, int mes) {
        OpcoesGeracao op;
        op.entidade = entidade;
        op.mes = mes;
        op.local = saida;
        op.anual = false;
        op.mensal = true;
        return op;
    }
    QString exportado(const QString& nome) { return saidaNativa + "VEDIR/" + nome; }
    // The validation entries of this family's files: "ARQUIVO|LINHA|DESCRICAO|RESOLVER".
    QStringList entradas() {
        DataTable log;
        LoadDataPacket(log, NativePath(Busca_caminho("D")) + "ERROLOG.XML");
        const int arquivo = log.requireField("ARQUIVO"), linha = log.requireField("LINHA"),
                  descricao = log.requireField("DESCRICAO"), resolver = log.requireField("RESOLVER");
        QStringList out;
        for (int i = 0; i < log.recordCount(); ++i) {
            const Row& r = log.visibleRow(i);
            if (!kArquivosLog.contains(r[arquivo].asString())) continue;
            out << QStringList{r[arquivo].asString(), r[linha].asString(), r[descricao].asString(),
                               r[resolver].asString()}
                       .join('|');
        }
        return out;
    }

  private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        env->createDatabase({"geracao/base.sql", "empenhos/data.sql"});
        env->openDataModule();
        dialogs = std::make_unique<ScriptedDialogs>();
        saidaNativa = env->root() + "saida/";
        QDir().mkpath(saidaNativa);
        saida = ProgramFolder(saidaNativa);
        for (const QString& r : {ArquivoUnidade, ArquivoOrdenador, ArquivoLegislacao})
            CriaRegistroVazio(r);
    }
    void cleanup() {
        dialogs.reset();
        env.reset();
        SetShortDateFormat("dd/mm/yyyy");
    }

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
        g.Gera(opcoes(entidade, 1)); // February 2013
        const QString pasta = "empenhos/" + caso + "/";
        QStringList lista;
        for (const auto& [nome, largura] : kArquivos) {
            // Every line has its layout's length (in bytes of the file: one per accented letter).
            const QByteArray dados = ReadAll(exportado(nome));
            QVERIFY2(dados.isEmpty() || dados.endsWith("\r\n"), qPrintable(nome));
            const QList<QByteArray> linhas = dados.split('\n');
            for (int i = 0; i + 1 < linhas.size(); ++i)
                QVERIFY2(linhas[i].size() == largura + 1,
                         qPrintable(QStringLiteral("%1 line %2: %3 characters")
                                        .arg(nome)
                                        .arg(i + 1)
                                        .arg(linhas[i].size() - 1)));
            COMPARE_FILE(exportado(nome), FixturePath(pasta + nome));
            const auto* l = vista.linha(nome);
            QVERIFY2(l, qPrintable(nome));
            lista << QStringLiteral("%1|%2|%3").arg(nome, l->registros).arg(l->estado);
        }
        QCOMPARE(lista, ReadAllLines(FixturePath(pasta + "lista.txt")));
        QCOMPARE(entradas(), ReadAllLines(FixturePath(pasta + "entradas.txt")));
        // The payments table is closed once its file is complete.
        QVERIFY(!g.CDSPAG.active());
    }

    void monthWithoutRows() {
        VistaTeste vista;
        Geracao g(vista);
        g.Gera(opcoes("00 - CONSOLIDADO", 11)); // December
        for (const auto& [nome, largura] : kArquivos) {
            QCOMPARE(QFileInfo(exportado(nome)).size(), 0);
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
        g.Gera(opcoes("00 - CONSOLIDADO", 1));
        QCOMPARE(vista.linhas.last().nome, QStringLiteral("Pagamto.txt"));
        QCOMPARE(ReadAll(exportado("Pagamto.txt")),
                 ReadAll(FixturePath("empenhos/consolidado/Pagamto.txt")).left(147));
        QCOMPARE(vista.linha("Pagamto.txt")->registros, QStringLiteral("1"));
        QCOMPARE(vista.linha("Pagamto.txt")->estado, 0);
        // The merged table stays as it was; the next run re-creates it.
        QVERIFY(g.CDSPAG.active());
        QCOMPARE(g.CDSPAG.recordCount(), 15);
        QCOMPARE(dialogs->texts(), QStringList{"Geração dos Arquivos Cancelada!!!"});
    }

    void databaseErrorStopsTheRun() {
        DM->Conexao.execute("ALTER TABLE CADLIC DROP NUMPRO");
        VistaTeste vista;
        Geracao g(vista);
        try {
            g.Gera(opcoes("00 - CONSOLIDADO", 1));
            QFAIL("expected the run to stop");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains("NUMPRO"), qPrintable(e.message()));
        }
        // The file is created and empty, its row still in progress; the cancel is the way out.
        QCOMPARE(vista.linhas.last().nome, QStringLiteral("Empenho.txt"));
        QCOMPARE(vista.linhas.last().estado, 3);
        QVERIFY(QFileInfo::exists(exportado("Empenho.txt")));
        QCOMPARE(QFileInfo(exportado("Empenho.txt")).size(), 0);
        g.Cancela();
        QCOMPARE(vista.linha("Empenho.txt")->estado, 0);
    }
};

QTEST_GUILESS_MAIN(TestEmpenhos)
#include "test_empenhos.moc"
