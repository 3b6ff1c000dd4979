// Export output that is never broken, mixed or half-written: line breaks stored in database texts,
// a write failure in the middle of a run (injected in the channel, and a real full disk where the
// tests may mount one), and two processes running into one output folder.
//
// Started with "--execucao <folder> <mode>" the executable is a second process of its own: it makes
// its own database and runs the driver into the given output folder (see ExecucaoFilha).
#include "ambientegeracao.h"
#include "arquivostribunal.h"
#include "heldfiles.h"

#include "export/Funcoes.h"
#include "export/Geracao.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "registers/RegisterFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <sys/mount.h>
#include <unistd.h>

namespace {
const QStringList kScripts = {"geracao/base.sql", "empenhos/data.sql"};
constexpr int kFevereiro = 1;

// The files of a folder (hidden ones too) with their contents.
QMap<QString, QByteArray> conteudo(const QString& pasta) {
    QMap<QString, QByteArray> out;
    const QDir d(pasta);
    for (const QString& nome : d.entryList(QDir::Files | QDir::Hidden | QDir::System))
        out.insert(nome, ReadAll(d.filePath(nome)));
    return out;
}

bool arquivoDeExportacao(const QString& nome) {
    for (const ArquivoTribunal& a : kArquivosTribunal)
        if (nome == QLatin1String(a.arquivo)) return true;
    return false;
}

// Names of files that are not export files: a temporary, a lock file, anything else.
QStringList estranhos(const QString& pasta) {
    QStringList out;
    for (const QString& nome : QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!arquivoDeExportacao(nome)) out << nome;
    return out;
}

// A line break anywhere but at the end of a line.
QString quebraSolta(const QByteArray& dados) {
    for (qsizetype i = 0; i < dados.size(); ++i) {
        if (dados[i] == '\r' && (i + 1 == dados.size() || dados[i + 1] != '\n'))
            return QStringLiteral("CR alone at byte %1").arg(i);
        if (dados[i] == '\n' && (i == 0 || dados[i - 1] != '\r'))
            return QStringLiteral("LF alone at byte %1").arg(i);
    }
    return {};
}

// A run of February, the monthly group, into an output folder of this machine.
OpcoesGeracao opcoesMensais(const QString& pastaNativa) {
    return OpcoesPara(pastaNativa, false, true, kConsolidado, kFevereiro);
}

QString mensagemOcupada(const QString& pastaNativa) {
    return QStringLiteral(
               "A pasta \"%1\" está sendo usada por outra geração de arquivos. Aguarde o fim dela e "
               "gere os arquivos novamente.")
        .arg(QDir::cleanPath(pastaNativa + "VEDIR"));
}

// The second process: its own database, a run of February into the folder. Mode "uma" runs to the
// end; mode "trava" stops inside "Empenho.txt" (after its first line) and waits to be killed.
// What the run showed goes to the standard output, one message a line.
int ExecucaoFilha(const QString& pastaNativa, const QString& modo) {
    AmbienteGeracao amb(kScripts);
    VistaTeste vista;
    Geracao g(vista);
    g.defineIntervaloBombeio(0);
    if (modo == "trava") {
        vista.aoBombear = [&] {
            if (g.emExecucao() && vista.nomes().endsWith("Empenho.txt") && g.Status == "A") {
                std::fputs("escrevendo\n", stdout);
                std::fflush(stdout);
                for (;;)
                    QThread::sleep(1);
            }
        };
    }
    try {
        g.Gera(opcoesMensais(pastaNativa));
    } catch (const AppError& e) {
        std::fputs(qPrintable("ERRO: " + e.message() + "\n"), stdout);
        return 2;
    }
    for (const QString& t : amb.dialogs.texts())
        std::fputs(qPrintable(t + "\n"), stdout);
    return 0;
}
} // namespace

class TestSaida : public QObject {
    Q_OBJECT
    std::unique_ptr<AmbienteGeracao> amb;
    QString saidaNativa; // the output folder, a path of this machine ending with "/"

    QString vedir() const { return saidaNativa + "VEDIR/"; }
    // A complete run of February into a folder of its own: the files as they are when nothing fails.
    QMap<QString, QByteArray> execucaoInteira(QStringList* ordem = nullptr) {
        const QString pasta = amb->env.root() + "inteira/";
        QDir().mkpath(pasta);
        VistaTeste vista;
        Geracao g(vista);
        g.Gera(opcoesMensais(pasta));
        amb->dialogs.shown.clear();
        if (ordem) *ordem = vista.nomes();
        return conteudo(pasta + "VEDIR/");
    }
    // Every export file a run leaves in the folder: the old file of its name, or the whole new one.
    void velhosOuInteiros(const QMap<QString, QByteArray>& velhos,
                          const QMap<QString, QByteArray>& inteiros) {
        const auto agora = conteudo(vedir());
        for (auto it = agora.begin(); it != agora.end(); ++it) {
            if (!it.key().endsWith(".txt")) continue;
            QVERIFY2(it.value() == velhos.value(it.key()) || it.value() == inteiros.value(it.key()),
                     qPrintable(it.key() + " is neither its old file nor the whole new one"));
        }
    }
    QStringList rodaFilho(const QString& modo, int* codigo = nullptr) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {"--execucao", saidaNativa, modo});
        if (!p.waitForFinished(240000)) {
            p.kill();
            p.waitForFinished();
            return {"<no end>"};
        }
        if (codigo) *codigo = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

  private slots:
    void init() {
        amb = std::make_unique<AmbienteGeracao>(kScripts);
        saidaNativa = amb->saidaNativa;
    }
    void cleanup() {
        TextFileChannel::simulateFullDisk(-1);
        amb.reset();
    }

    // Line breaks stored in the database never split a line: a process number, an agreement number
    // and a supplier's document with CR and LF give the very files that the same values without
    // them give (rule S writes a blank where a break stood, rules N and D drop it).
    void lineBreaksInDatabaseTexts() {
        const char* mudancas[] = {
            // supplier documents (type N in "Empenho.txt", "Nota.txt" and "Bilhete.txt")
            "UPDATE DESFOR SET INSMF = SUBSTRING(INSMF FROM 1 FOR 3) || ASCII_CHAR(13) || ASCII_CHAR(10) || "
            "SUBSTRING(INSMF FROM 4) WHERE CHAR_LENGTH(INSMF) <= 18",
            // process and agreement numbers (type S): a blank becomes a break, a break follows the text
            "UPDATE CADLIC SET NUMPRO = REPLACE(NUMPRO, ' ', ASCII_CHAR(10)) || ASCII_CHAR(13) || "
            "ASCII_CHAR(10)",
            "UPDATE CADCONV SET NUMCONV = REPLACE(NUMCONV, ' ', ASCII_CHAR(13)) || ASCII_CHAR(10)",
            // invoice and ticket numbers, names and destinations (type C)
            "UPDATE NOTA SET NOTA = NOTA || ASCII_CHAR(13) WHERE CHAR_LENGTH(NOTA) < 10",
            "UPDATE DESPESAD SET DESTINO = REPLACE(DESTINO, ' ', ASCII_CHAR(10))",
        };
        for (const char* sql : mudancas)
            DM->Conexao.execute(QString::fromLatin1(sql), {});
        VistaTeste vista;
        Geracao g(vista);
        g.Gera(opcoesMensais(saidaNativa));
        for (const char* nome : {"Empenho.txt", "Nota.txt", "Bilhete.txt"})
            COMPARE_FILE(vedir() + nome, FixturePath(QStringLiteral("empenhos/consolidado/") + nome));
        // Every file of the run ends its lines, and only its lines, with CR LF.
        for (auto [nome, dados] : conteudo(vedir()).asKeyValueRange()) {
            const QString solta = quebraSolta(dados);
            QVERIFY2(solta.isEmpty(), qPrintable(nome + ": " + solta));
        }
    }

    // A connection in UTF8 writes the very files and log that the default WIN1252 writes: the
    // commitments fixture (accented names, the literal 'NÃO CONSTA' of the invoices' query) against
    // its expected files too, and the demo municipality's two groups with every file; both again on a
    // database of set NONE, and on one given the default set WIN1252 after its tables were made, whose
    // texts without a set (Windows-1252 bytes) meet the queries' literals and casts.
    void utf8ConnectionWritesTheSameFiles_data() {
        QTest::addColumn<QStringList>("scripts");
        QTest::addColumn<bool>("anual");
        QTest::addColumn<QString>("esperados"); // folder of the expected files under fixtures/
        QTest::addColumn<bool>("semConjunto");  // a database of character set NONE (Windows-1252 bytes)
        const QStringList demo = {"demo/demo.sql", "demo/orcamento.sql", "demo/contas.sql",
                                  "demo/empenhos.sql"};
        QTest::newRow("commitments fixture") << kScripts << false << "empenhos/consolidado/" << false;
        QTest::newRow("demo") << demo << true << QString() << false;
        QTest::newRow("commitments fixture, database of set NONE")
            << kScripts << false << "empenhos/consolidado/" << true;
        QTest::newRow("demo, database of set NONE") << demo << true << QString() << true;
        const QStringList padraoWin1252 = {"firebird/default_win1252.sql"};
        QTest::newRow("commitments fixture, NONE texts in a database of set WIN1252")
            << padraoWin1252 + kScripts << false << "empenhos/consolidado/" << true;
        QTest::newRow("demo, NONE texts in a database of set WIN1252")
            << padraoWin1252 + demo << true << QString() << true;
    }
    void utf8ConnectionWritesTheSameFiles() {
        QFETCH(QStringList, scripts);
        QFETCH(bool, anual);
        QFETCH(QString, esperados);
        QFETCH(bool, semConjunto);
        const bool demo = esperados.isEmpty();
        amb.reset();
        amb = std::make_unique<AmbienteGeracao>(
            scripts, !demo, semConjunto ? DatabaseCharset::None : DatabaseCharset::Win1252);
        if (demo)
            for (const QString& r : {ArquivoUnidade, ArquivoOrdenador, ArquivoLegislacao, ArquivoFundada})
                QVERIFY(QFile::copy(FixturePath("demo/registros/" + r), NativePath(Busca_caminho("D")) + r));
        // Runs February on a connection in the given set: the files and the saved log without the
        // moments of its entries.
        auto executa = [&](const QString& conjunto, QMap<QString, QByteArray>& arquivos, QString& log) {
            amb->env.writeIni(
                {"Ano=2013", "Caminho_Base_Dados=" + amb->env.root(), "Charset_Banco=" + conjunto});
            DM->Conexao.detach();
            DM->Connect();
            QCOMPARE(DM->ConexaoParams.charset, conjunto);
            const QString pasta = amb->env.root() + conjunto + "/";
            QDir().mkpath(pasta);
            VistaTeste vista;
            Geracao g(vista);
            try {
                g.Gera(OpcoesPara(pasta, anual, true, kConsolidado, kFevereiro));
            } catch (const AppError& e) {
                QFAIL(qPrintable(conjunto + ": " + e.message()));
            }
            arquivos = conteudo(pasta + "VEDIR/");
            // Read byte for byte.
            log = QString::fromLatin1(ReadAll(NativePath(Busca_caminho("D")) + "ERROLOG.XML"));
            log.remove(QRegularExpression(" (DATA|HORA)=\"[^\"]*\""));
        };
        QMap<QString, QByteArray> padrao, utf8;
        QString logPadrao, logUtf8;
        executa("WIN1252", padrao, logPadrao);
        if (QTest::currentTestFailed()) return;
        executa("UTF8", utf8, logUtf8);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(utf8.keys(), padrao.keys());
        QCOMPARE(utf8.size(), anual ? 29 : 26);
        for (auto [nome, dados] : utf8.asKeyValueRange()) {
            const QString diferenca = FirstDifference(dados, padrao.value(nome));
            QVERIFY2(diferenca.isEmpty(), qPrintable(nome + ": " + diferenca));
        }
        QVERIFY(logUtf8.contains("<ROW "));
        QCOMPARE(logUtf8, logPadrao);
        if (!demo)
            for (const char* nome : {"Empenho.txt", "Liquida.txt", "Pagamto.txt", "Nota.txt", "Bilhete.txt",
                                     "Folha.txt", "Diarias.txt", "Estorno.txt", "Retemp.txt"})
                COMPARE_FILE(amb->env.root() + "UTF8/VEDIR/" + nome, FixturePath(esperados + nome));
    }

    // The channel: a file takes its name only when it is closed whole; a failure to create, write or
    // close leaves the old file of that name as it was and no temporary.
    void channelFailure_data() {
        QTest::addColumn<int>("linhas");
        QTest::addColumn<qint64>("livres");
        QTest::addColumn<QString>("falha"); // "" when the file closes whole
        QTest::addColumn<QString>("nome");
        const QString contas = "Contas.txt";
        QTest::newRow("whole") << 300 << qint64(-1) << "" << contas;
        QTest::newRow("disk full in the middle, while writing")
            << 300 << qint64(100000) << "gravar" << contas;
        QTest::newRow("disk full when the last lines go out") << 3 << qint64(1500) << "gravar" << contas;
        QTest::newRow("no room at all") << 1 << qint64(0) << "gravar" << contas;
        // The longest name a folder takes: the temporary's name is shortened to fit.
        QTest::newRow("whole, a name of 255 bytes") << 3 << qint64(-1) << "" << QString(249, u'C') + "Ç.txt";
    }
    void channelFailure() {
        QFETCH(int, linhas);
        QFETCH(qint64, livres);
        QFETCH(QString, falha);
        QFETCH(QString, nome);
        QVERIFY(QFile::encodeName(nome).size() <= 255);
        const QString caminho = saidaNativa + nome;
        QFile antigo(caminho);
        QVERIFY(antigo.open(QIODevice::WriteOnly));
        antigo.write("conteudo antigo\r\n");
        antigo.close();
        const QString linha(998, u'x');
        TextFileChannel canal;
        TextFileChannel::simulateFullDisk(livres);
        QString erro;
        try {
            canal.rewrite(caminho);
            // While it is written the file lies beside its name under a name of its own.
            const QStringList aoLado = QDir(saidaNativa).entryList(QDir::Files);
            QCOMPARE(aoLado.size(), 2);
            for (const QString& n : aoLado) {
                QVERIFY2(n == nome || (n.startsWith(nome.left(200)) && n.endsWith(".tmp")), qPrintable(n));
            }
            for (int i = 0; i < linhas; ++i)
                canal.writeLine(linha);
            QCOMPARE(ReadAll(caminho), QByteArray("conteudo antigo\r\n"));
            canal.close();
        } catch (const FileError& e) {
            erro = e.message();
        }
        QCOMPARE(QDir(saidaNativa).entryList(QDir::Files), QStringList{nome});
        if (falha.isEmpty()) {
            QVERIFY2(erro.isEmpty(), qPrintable(erro));
            QCOMPARE(QFileInfo(caminho).size(), qint64(linhas) * 1000);
            return;
        }
        // The message names the export file, as the user knows it.
        QCOMPARE(erro.left(erro.indexOf(": ")),
                 QStringLiteral("Erro de entrada/saída ao %1 o arquivo \"%2\"").arg(falha, caminho));
        QCOMPARE(ReadAll(caminho), QByteArray("conteudo antigo\r\n"));
        QVERIFY(!canal.isOpen());
        canal.close(); // the cancel closes a dropped file without an error
        QCOMPARE(ReadAll(caminho), QByteArray("conteudo antigo\r\n"));
    }

    void channelCannotCreate() {
        TextFileChannel canal;
        const QString caminho = saidaNativa + "falta/Nota.txt";
        QVERIFY_THROWS_EXCEPTION(FileError, canal.rewrite(caminho));
        QVERIFY(!canal.isOpen());
        QVERIFY(!QFileInfo::exists(saidaNativa + "falta"));
    }

    // A disk that fills while "Empenho.txt" is written: the files before it are whole, it keeps its
    // former content, the later ones too; no temporary is left. The run stops in its running state,
    // and the cancel closes the file with errors.
    void writeFailureInTheMiddleOfARun() {
        QStringList ordem;
        const auto inteiros = execucaoInteira(&ordem);
        QDir().mkpath(vedir());
        QMap<QString, QByteArray> velhos;
        for (const QString& nome : ordem) {
            velhos[nome] = "conteudo antigo de " + nome.toLatin1() + "\r\n";
            QFile f(vedir() + nome);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(velhos[nome]);
        }
        qint64 antes = 0;
        for (const QString& nome : ordem.mid(0, ordem.indexOf("Empenho.txt")))
            antes += inteiros[nome].size();
        QVERIFY(inteiros["Empenho.txt"].size() > 2 * 937);
        // Room for the files before it and one line and a half of it.
        TextFileChannel::simulateFullDisk(antes + 937 + 400);

        VistaTeste vista;
        Geracao g(vista);
        QString erro;
        try {
            g.Gera(opcoesMensais(saidaNativa));
        } catch (const FileError& e) {
            erro = e.message();
        }
        QVERIFY2(erro.startsWith("Erro de entrada/saída ao gravar o arquivo \"" + vedir() + "Empenho.txt\""),
                 qPrintable(erro));
        QVERIFY(g.emExecucao());
        QVERIFY(vista.travada);
        QCOMPARE(g.Status, QStringLiteral("A"));
        QCOMPARE(vista.linha("Empenho.txt")->estado, 3);
        QCOMPARE(estranhos(vedir()), QStringList());
        for (const QString& nome : ordem) {
            const bool escrito = ordem.indexOf(nome) < ordem.indexOf("Empenho.txt");
            QVERIFY2(ReadAll(vedir() + nome) == (escrito ? inteiros[nome] : velhos[nome]), qPrintable(nome));
        }

        TextFileChannel::simulateFullDisk(-1);
        g.Cancela();
        QCOMPARE(vista.linha("Empenho.txt")->registros, QStringLiteral("1"));
        QCOMPARE(vista.linha("Empenho.txt")->estado, 0);
        QCOMPARE(amb->dialogs.texts(), QStringList{"Geração dos Arquivos Cancelada!!!"});
        QVERIFY(!vista.travada);
        QCOMPARE(g.Status, QStringLiteral("F"));
        QCOMPARE(ReadAll(vedir() + "Empenho.txt"), velhos["Empenho.txt"]);
        QCOMPARE(QDir(vedir()).entryList(QDir::Files | QDir::Hidden).size(), ordem.size());

        // The folder is free again: the next run writes every file whole.
        amb->dialogs.shown.clear();
        VistaTeste outra;
        Geracao g2(outra);
        g2.Gera(opcoesMensais(saidaNativa));
        QCOMPARE(amb->dialogs.texts(), QStringList{"Arquivos Gerados com Erro!"});
        QCOMPARE(conteudo(vedir()), inteiros);
    }

    // A cancel keeps the file with the lines written so far under its name, and leaves no temporary.
    void cancelKeepsTheLinesWritten() {
        VistaTeste vista;
        Geracao g(vista);
        g.defineIntervaloBombeio(0);
        vista.aoBombear = [&] {
            if (g.emExecucao() && vista.nomes().endsWith("Empenho.txt") && vista.p1Feitos == 2) g.Cancela();
        };
        g.Gera(opcoesMensais(saidaNativa));
        QCOMPARE(ReadAll(vedir() + "Empenho.txt"),
                 ReadAll(FixturePath("empenhos/consolidado/Empenho.txt")).left(2 * 937));
        QCOMPARE(vista.linha("Empenho.txt")->estado, 0);
        QCOMPARE(vista.linha("Empenho.txt")->tamanho, FormataTamanhoKb(2 * 937));
        QCOMPARE(estranhos(vedir()), QStringList());
    }

    // A real full disk: the output folder on a small memory file system (only where the tests may
    // mount one). Wherever the run stops, every file is its old one or the whole new one.
    void fullDisk() {
        if (::geteuid() != 0) QSKIP("mounting a small file system needs root");
        const auto inteiros = execucaoInteira();
        // An old file (of a page) for each file with lines, and one page more: a new file of one page
        // takes the place of its old one, a longer one ("Empenho.txt", three pages) finds the disk full.
        QStringList comLinhas;
        for (auto [nome, dados] : inteiros.asKeyValueRange())
            if (!dados.isEmpty()) comLinhas << nome;
        QVERIFY(inteiros["Empenho.txt"].size() > 2 * 4096);
        const QByteArray tamanho = "size=" + QByteArray::number((comLinhas.size() + 1) * 4096);
        if (::mount("tmpfs", QFile::encodeName(saidaNativa).constData(), "tmpfs", 0, tamanho.constData()) !=
            0)
            QSKIP("this machine does not mount a file system for the tests");
        struct Desmonta {
            QByteArray pasta;
            ~Desmonta() { ::umount2(pasta.constData(), MNT_DETACH); }
        } desmonta{QFile::encodeName(saidaNativa)};
        QDir().mkpath(vedir());
        QMap<QString, QByteArray> velhos;
        for (const QString& nome : comLinhas) {
            velhos[nome] = "antigo\r\n";
            QFile f(vedir() + nome);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(velhos[nome]) == 8 && f.flush());
        }
        VistaTeste vista;
        Geracao g(vista);
        QString erro;
        try {
            g.Gera(opcoesMensais(saidaNativa));
        } catch (const FileError& e) {
            erro = e.message();
        }
        QVERIFY2(erro.contains("não há espaço livre no disco"), qPrintable(erro));
        QCOMPARE(estranhos(vedir()), QStringList());
        velhosOuInteiros(velhos, inteiros);
        const QString falhou = QFileInfo(erro.section('"', 1, 1)).fileName();
        QCOMPARE(ReadAll(vedir() + falhou), velhos[falhou]);
        g.Cancela();
        QCOMPARE(vista.linha(falhou)->estado, 0);
        QCOMPARE(estranhos(vedir()), QStringList());
        velhosOuInteiros(velhos, inteiros);
    }

    // Two processes into one output folder, each with its own copy of the database: the second one,
    // started while the first writes "Empenho.txt", is refused and writes nothing; the first goes on
    // and every file is whole.
    void secondProcessIsRefused() {
        VistaTeste vista;
        Geracao g(vista);
        g.defineIntervaloBombeio(0);
        QStringList filho;
        int codigo = -1;
        QMap<QString, QByteArray> antes, depois;
        vista.aoBombear = [&] {
            if (filho.isEmpty() && g.emExecucao() && vista.nomes().endsWith("Empenho.txt") &&
                vista.p1Feitos == 1) {
                antes = conteudo(vedir());
                filho = rodaFilho("uma", &codigo);
                depois = conteudo(vedir());
            }
        };
        g.Gera(opcoesMensais(saidaNativa));
        QCOMPARE(filho, QStringList{mensagemOcupada(saidaNativa)});
        QCOMPARE(codigo, 0);
        // The folder is held without a file of its own: beside the export files only the temporary of
        // the file being written.
        QStringList aoLado;
        for (const QString& nome : antes.keys())
            if (!arquivoDeExportacao(nome)) aoLado << nome;
        QCOMPARE(aoLado.size(), 1);
        QVERIFY2(aoLado[0].startsWith("Empenho.txt.") && aoLado[0].endsWith(".tmp"), qPrintable(aoLado[0]));
        QCOMPARE(depois, antes);
        QCOMPARE(amb->dialogs.texts(), QStringList{"Arquivos Gerados com Erro!"});
        for (const char* nome : {"Empenho.txt", "Liquida.txt", "Pagamto.txt", "Nota.txt", "Bilhete.txt",
                                 "Folha.txt", "Diarias.txt", "Estorno.txt", "Retemp.txt"})
            COMPARE_FILE(vedir() + nome, FixturePath(QStringLiteral("empenhos/consolidado/") + nome));
        for (auto [nome, dados] : conteudo(vedir()).asKeyValueRange())
            QVERIFY2(quebraSolta(dados).isEmpty() && (dados.isEmpty() || dados.endsWith("\r\n")),
                     qPrintable(nome));
        QCOMPARE(estranhos(vedir()), QStringList());
    }

    // A run is refused while another process holds the folder, before the window locks; the lock goes
    // with that process when it is killed, and the next run removes the temporary it left.
    void lockGoesWithAKilledProcess() {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {"--execucao", saidaNativa, "trava"});
        QVERIFY(p.waitForStarted());
        QByteArray saida;
        while (!saida.contains("escrevendo") && p.state() == QProcess::Running) {
            p.waitForReadyRead(1000);
            saida += p.readAllStandardOutput();
        }
        QVERIFY2(saida.contains("escrevendo"), saida.constData());
        const auto antes = conteudo(vedir());

        VistaTeste vista;
        Geracao g(vista);
        g.Gera(opcoesMensais(saidaNativa));
        QCOMPARE(amb->dialogs.texts(), QStringList{mensagemOcupada(saidaNativa)});
        QCOMPARE(amb->dialogs.shown[0].caption, QStringLiteral("Atenção"));
        QCOMPARE(amb->dialogs.shown[0].icon, MsgIcon::Warning);
        QVERIFY(vista.linhas.isEmpty());
        QVERIFY(!vista.travada);
        QVERIFY(!g.emExecucao());
        QCOMPARE(ShortDateFormat(), QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(conteudo(vedir()), antes);
        QCOMPARE(estranhos(vedir()).size(), 1); // the other run's "Empenho.txt" being written

        p.kill();
        QVERIFY(p.waitForFinished());
        // Other programs' files of names like the temporaries' stay as they are, and so does a
        // temporary of this program's name that another process holds.
        QMap<QString, QByteArray> outros;
        for (const char* nome :
             {".vedir.lock", "Liquida.txt.0123abcd.tmp", "notas.txt.~abc123.tmp",
              "relatorio.txt.0badcafe.tmp", "Contas.txt.~backup.tmp", "Nota.txt.~Ab12Cd.tmp"}) {
            outros[nome] = "de outro programa: " + QByteArray(nome);
            QFile f(vedir() + nome);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(outros[nome]);
        }
        const QString preso = "Liquida.txt.~vedir.Zz9Aa0Bb1Cc2.tmp";
        outros[preso] = "de outro processo";
        {
            QFile f(vedir() + preso);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(outros[preso]);
        }
        FileHeldElsewhere outro(vedir() + preso, FileHeldElsewhere::Way::PosixLock);
        QVERIFY(outro.holds());
        amb->dialogs.shown.clear();
        g.Gera(opcoesMensais(saidaNativa));
        QCOMPARE(amb->dialogs.texts(), QStringList{"Arquivos Gerados com Erro!"});
        QCOMPARE(vista.linhas.size(), 26);
        COMPARE_FILE(vedir() + "Empenho.txt", FixturePath("empenhos/consolidado/Empenho.txt"));
        QCOMPARE(estranhos(vedir()), outros.keys());
        for (auto [nome, dados] : outros.asKeyValueRange())
            QCOMPARE(ReadAll(vedir() + nome), dados);
    }

    // The lock of a folder is the folder's own: nothing is made in it, a second lock of this process
    // is refused as one of another process is, and the folder is free once it is let go.
    void folderLockLeavesNothing() {
        FolderLock primeira, segunda;
        QCOMPARE(primeira.lock(saidaNativa), FolderLock::Result::Locked);
        QCOMPARE(segunda.lock(saidaNativa), FolderLock::Result::Busy);
        QVERIFY(!segunda.isLocked());
        QCOMPARE(QDir(saidaNativa)
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        primeira.unlock();
        QCOMPARE(segunda.lock(saidaNativa), FolderLock::Result::Locked);
        QCOMPARE(primeira.lock(saidaNativa), FolderLock::Result::Busy);
        segunda.unlock();
        QCOMPARE(FolderLock().lock(saidaNativa + "falta"), FolderLock::Result::Failed);
    }
};

int main(int argc, char** argv) {
    if (argc == 4 && qstrcmp(argv[1], "--execucao") == 0) {
        QCoreApplication app(argc, argv);
        return ExecucaoFilha(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    TestSaida t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "test_saida.moc"
