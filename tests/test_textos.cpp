// The texts a clerk reads around the program's own: Qt's dialogs in Portuguese, the system's error
// reasons in Portuguese, the start without vexa.ini, saving the log report to a file (the folder it
// starts in, a failed save, the PDF's spacing) and the pictures of the windows.
#include "testenv.h"

#include "app/Gera.h"
#include "app/Inicio.h"
#include "app/RelLog.h"
#include "platform/datapacket.h"
#include "platform/errors.h"
#include "platform/icons.h"
#include "platform/messages.h"
#include "platform/report_output.h"
#include "platform/report_preview.h"
#include "platform/systemerrors.h"
#include "platform/textfile.h"
#include "platform/value.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

// The texts of a widget's children of one type, without their "&" marks.
template <typename W> QStringList texts(const QWidget* parent) {
    // findChildren searches the whole subtree. Only widgets visible within the parent are kept, so
    // hidden parts of a dialog do not add texts.
    QStringList out;
    for (const W* w : parent->findChildren<W*>())
        if (w->isVisibleTo(parent)) out << w->text().remove(u'&');
    return out;
}

// The message of the FileError an action raises.
QString fileError(const std::function<void()>& action) {
    // Only FileError is caught: any other exception leaves the test. When no error is raised, a
    // marker text comes back so that the comparison fails and shows it.
    try {
        action();
    } catch (const FileError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// Makes QStandardPaths answer from another home folder for as long as it lives.
class OutraPastaPessoal {
  public:
    // Saves HOME and XDG_CONFIG_HOME, points HOME at the given folder and unsets XDG_CONFIG_HOME
    // so that nothing overrides the new home.
    explicit OutraPastaPessoal(const QString& home)
        : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("HOME", home.toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");
    }
    // HOME is always put back. XDG_CONFIG_HOME is set again only when it had a value, since
    // qgetenv gives an empty array both for unset and for empty.
    ~OutraPastaPessoal() {
        qputenv("HOME", m_home);
        if (!m_config.isEmpty()) qputenv("XDG_CONFIG_HOME", m_config);
    }

  private:
    QByteArray m_home, m_config;
};

// A log of one entry on 12/12/2026 and the report laid out over it, without a database.
Report::Document relatorioDeUmaEntrada() {
    // The log table is filled in the order open, append, setValue, post, so the one entry is
    // stored before the report reads it. The client and logo tables are opened empty so that
    // RelLogDocument gets all three sources without a database.
    DataTable log(RegistroLogFields());
    log.open();
    log.append();
    log.setValue(QStringLiteral("ARQUIVO"), Value::text(QStringLiteral("EMPENHO.TXT")));
    log.setValue(QStringLiteral("LINHA"), Value::integer(7));
    log.setValue(QStringLiteral("DESCRICAO"), Value::text(QStringLiteral("CPF/CNPJ DO CREDOR INVÁLIDO")));
    log.setValue(QStringLiteral("RESOLVER"), Value::text(QStringLiteral("VEXA > CADASTROS > CREDORES")));
    log.setValue(QStringLiteral("DATA"), Value::date(QDate(2026, 12, 12)));
    log.setValue(QStringLiteral("HORA"), Value::time(QTime(10, 20, 30)));
    log.post();
    DataTable cliente({{QStringLiteral("CLNT1"), FieldType::String, 35}});
    cliente.open();
    DataTable logo({{QStringLiteral("LOGO"), FieldType::Blob, 0}});
    logo.open();
    return RelLogDocument(log, cliente, logo);
}

// Runs pdftotext with "-" as the output, so the text comes back on standard output. A run that
// does not finish within 30 seconds or exits nonzero gives a marker text, and the callers'
// contains checks then fail and show it.
QString pdftotext(const QString& pdf, const QStringList& options = {}) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), options + QStringList{pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QStringLiteral("(pdftotext failed)");
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestTextos : public QObject {
    Q_OBJECT

  private slots:
    // Closing the dialogs these tests open must not make the application quit while the later
    // slots still need its event loop.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // The start loads Qt's Portuguese texts, whatever the machine's language (the tests run in C):
    // the folder dialog, the standard buttons, the text boxes' context menu, the print dialog.
    void startLoadsQtTextsInPortuguese() {
        // Before the program starts no Portuguese texts are loaded, so Qt answers in English. The
        // Portuguese asserted below therefore comes from the start itself.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Directory:"), QStringLiteral("Directory:"));
        {
            // The scope ends the environment before the dialogs are checked, and the translations
            // stay loaded in the application after it.
            TestEnv env; // no vexa.ini: the start ends at the connection, after loading the texts
            ScriptedDialogs dialogs;
            QCOMPARE(ExecutaPrograma({QStringLiteral("vedir")}), 1);
        }
        QVERIFY(CarregaTraducoesQt()); // loaded once; asking again changes nothing

        // The program's folder dialog.
        QStringList rotulos, botoes;
        // chooseFolder blocks in its own modal loop, so a timer running inside that loop reads the
        // dialog. The check on rotulos makes it read only once, and reject makes chooseFolder
        // return an empty path.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* pasta = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!pasta || !rotulos.isEmpty()) return;
            rotulos = texts<QLabel>(pasta);
            // Only the buttons of the dialog's button box are read, the Choose and Cancel pair.
            botoes = texts<QPushButton>(pasta->findChild<QDialogButtonBox*>());
            pasta->reject();
        });
        poll.start(20);
        QTimer::singleShot(20000, this, [] {
            if (auto* d = QApplication::activeModalWidget()) d->close(); // a guard against a hang
        });
        QVERIFY(Dialogs::instance()
                    .chooseFolder(QStringLiteral("Selecione"), QDir::tempPath(), nullptr)
                    .isEmpty());
        QVERIFY2(rotulos.contains(QStringLiteral("Pasta:")), qPrintable(rotulos.join(u'|')));
        QVERIFY2(botoes.contains(QStringLiteral("Escolher")) && botoes.contains(QStringLiteral("Cancelar")),
                 qPrintable(botoes.join(u'|')));

        // A message box with standard buttons shows Qt's own button texts. The "&" marks are
        // removed before the comparison.
        QMessageBox caixa;
        caixa.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Save);
        QCOMPARE(caixa.button(QMessageBox::Cancel)->text().remove(u'&'), QStringLiteral("Cancelar"));
        QCOMPARE(caixa.button(QMessageBox::Save)->text().remove(u'&'), QStringLiteral("Salvar"));

        QLineEdit texto;
        // createStandardContextMenu hands the menu to the caller, and the unique_ptr deletes it at
        // the end of the slot.
        std::unique_ptr<QMenu> menu(texto.createStandardContextMenu());
        QStringList acoes;
        for (const QAction* a : menu->actions())
            acoes << a->text().remove(u'&').section(u'\t', 0, 0);
        QVERIFY2(acoes.contains(QStringLiteral("Copiar")) && acoes.contains(QStringLiteral("Colar")) &&
                     acoes.contains(QStringLiteral("Selecionar tudo")),
                 qPrintable(acoes.join(u'|')));

        // Texts are looked up by Qt's context and source string. The "&" of a translated label is
        // kept here, unlike the widget texts above.
        QCOMPARE(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Imprimir"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "File &name:"),
                 QStringLiteral("&Nome do arquivo:"));
    }

    // Every reason a file or folder operation can give in Portuguese, by number and as the system or Qt
    // wrote it, alone, at the end of a longer text or on a line of its own; a number outside the table
    // by its number, never in the system's English.
    void systemErrorTexts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected");
        // qtText holds Qt's own English wording for the number. It is empty where the row gives
        // only the number and the system's text.
        QTest::addColumn<QString>("qtText"); // what Qt writes itself for the number, if anything
        const QString none;
        QTest::newRow("EPERM") << EPERM << "operação não permitida" << none;
        QTest::newRow("EACCES") << EACCES << "permissão negada"
                                << "Permission denied";
        QTest::newRow("EROFS") << EROFS << "o sistema de arquivos é somente leitura" << none;
        QTest::newRow("ENOSPC") << ENOSPC << "não há espaço livre no disco"
                                << "No space left on device";
        QTest::newRow("EDQUOT") << EDQUOT << "cota de disco excedida" << none;
        QTest::newRow("EFBIG") << EFBIG << "arquivo grande demais" << none;
        QTest::newRow("ENOENT") << ENOENT << "arquivo ou pasta inexistente"
                                << "No such file or directory";
        QTest::newRow("ENOTDIR") << ENOTDIR << "uma parte do caminho não é uma pasta" << none;
        QTest::newRow("EISDIR") << EISDIR << "o caminho é uma pasta"
                                << "file to open is a directory";
        QTest::newRow("EEXIST") << EEXIST << "o arquivo já existe" << none;
        QTest::newRow("EIO") << EIO << "falha de leitura ou gravação no disco" << none;
        QTest::newRow("EMFILE") << EMFILE << "há arquivos abertos demais neste programa"
                                << "Too many open files";
        QTest::newRow("ENFILE") << ENFILE << "há arquivos abertos demais no sistema" << none;
        QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << "o nome do arquivo é longo demais" << none;
        QTest::newRow("ETXTBSY") << ETXTBSY << "o arquivo está em uso por um programa em execução" << none;
        QTest::newRow("ELOOP") << ELOOP << "vínculos simbólicos demais no caminho" << none;
        QTest::newRow("EBUSY") << EBUSY << "o dispositivo ou recurso está ocupado" << none;
        QTest::newRow("EXDEV") << EXDEV << "a origem e o destino estão em discos diferentes" << none;
        QTest::newRow("EMLINK") << EMLINK << "vínculos demais para o arquivo" << none;
        QTest::newRow("ENOTEMPTY") << ENOTEMPTY << "a pasta não está vazia" << none;
        QTest::newRow("EINVAL") << EINVAL << "argumento inválido" << none;
        QTest::newRow("ENOMEM") << ENOMEM << "memória insuficiente" << none;
        QTest::newRow("ESTALE") << ESTALE << "o arquivo na rede não está mais disponível" << none;
        // Code -1 stands for a failure with no number. Its texts, including Qt's "Unknown error",
        // must give the generic Portuguese reason.
        QTest::newRow("Qt, no number") << -1 << "erro desconhecido"
                                       << "Unknown error";
        // ECHILD is expected to be outside the table, so the number itself is shown, for example
        // "erro do sistema número 10" where ECHILD is 10.
        QTest::newRow("outside the table")
            << ECHILD << QStringLiteral("erro do sistema número %1").arg(ECHILD) << none;
    }
    // The number is translated first. Then each written text of it, from strerror in the local
    // encoding and from Qt, is translated alone, after a prefix, and as the last line of a
    // multi-line message whose lines start with "-", so only the matching tail is replaced.
    void systemErrorTexts() {
        QFETCH(int, code);
        QFETCH(QString, expected);
        QFETCH(QString, qtText);
        QCOMPARE(SystemErrorText(code), expected);
        QStringList written{QString::fromLocal8Bit(std::strerror(code))};
        if (!qtText.isEmpty()) written << qtText;
        // A reason outside the table passes through unchanged, so the system's English is not
        // turned into a wrong Portuguese reason.
        if (code == ECHILD) { // a text that is not in the table stays as it was written
            QCOMPARE(SystemErrorText(written[0]), written[0]);
            return;
        }
        for (const QString& sistema : written) {
            QCOMPARE(SystemErrorText(sistema), expected);
            QCOMPARE(SystemErrorText(QStringLiteral("Falha ao abrir: ") + sistema),
                     QStringLiteral("Falha ao abrir: ") + expected);
            QCOMPARE(
                SystemErrorText(QStringLiteral("I/O error\n-Error while trying to open file\n-") + sistema),
                QStringLiteral("I/O error\n-Error while trying to open file\n-") + expected);
        }
    }

    // The reasons reach the messages of the export files, the register files and the report's files.
    void fileMessagesGiveTheReasonInPortuguese() {
        QTemporaryDir dir;
        const QString arquivo = dir.filePath(QStringLiteral("ARQUIVO"));
        // An empty regular file. A path that goes through it as if it were a folder fails with
        // ENOTDIR.
        QFile(arquivo).open(QIODevice::WriteOnly);
        QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("PASTA"))));

        TextFileChannel canal;
        const QString sobArquivo = arquivo + QStringLiteral("/Orcamto.txt");
        QCOMPARE(fileError([&] { canal.rewrite(sobArquivo); }),
                 QStringLiteral("Erro de entrada/saída ao criar o arquivo \"%1\": uma parte do caminho não é "
                                "uma pasta.")
                     .arg(sobArquivo));
        // The folder NAO is never made, so the file cannot be created (ENOENT).
        const QString semPasta = dir.filePath(QStringLiteral("NAO/Orcamto.txt"));
        QCOMPARE(
            fileError([&] { canal.rewrite(semPasta); }),
            QStringLiteral("Erro de entrada/saída ao criar o arquivo \"%1\": arquivo ou pasta inexistente.")
                .arg(semPasta));
        const QString pasta = dir.filePath(QStringLiteral("PASTA"));
        // Creating a text file at a folder's path fails with EISDIR.
        QCOMPARE(fileError([&] { canal.rewrite(pasta); }),
                 QStringLiteral("Erro de entrada/saída ao criar o arquivo \"%1\": o caminho é uma pasta.")
                     .arg(pasta));

        // A full disk and a file size limit, as root too.
        const QString cheio = dir.filePath(QStringLiteral("Cheio.txt"));
        canal.rewrite(cheio);
        canal.writeLine(QStringLiteral("00000"));
        // The full disk is simulated around the close alone, so the lines written before it sit
        // unwritten until the close flushes them, and the close reports the failure as a write.
        TextFileChannel::simulateFullDisk(0);
        const QString semEspaco = fileError([&] { canal.close(); });
        TextFileChannel::simulateFullDisk(-1);
        QCOMPARE(
            semEspaco,
            QStringLiteral("Erro de entrada/saída ao gravar o arquivo \"%1\": não há espaço livre no disco.")
                .arg(cheio));
        const QString grande = dir.filePath(QStringLiteral("Grande.txt"));
        // The helper sets a size limit of 100 while the action runs. The action writes 100 lines
        // of 80 nines, far beyond that limit, and the message reports the file as too large.
        const QString mensagem = FileErrorWithSizeLimit(100, [&] {
            canal.rewrite(grande);
            for (int i = 0; i < 100; ++i)
                canal.writeLine(QString(80, u'9'));
            canal.close();
        });
        QCOMPARE(mensagem,
                 QStringLiteral("Erro de entrada/saída ao gravar o arquivo \"%1\": arquivo grande demais.")
                     .arg(grande));

        // An empty packet of one text column is enough, since each save fails at its path before
        // the content matters.
        DataTable t({{QStringLiteral("NOME"), FieldType::String, 10}});
        t.open();
        QCOMPARE(fileError([&] { SaveDataPacket(t, semPasta, false); }),
                 QStringLiteral("Não foi possível gravar o arquivo \"%1\": arquivo ou pasta inexistente.")
                     .arg(semPasta));
        const QString sobArquivoXml = arquivo + QStringLiteral("/UNIDADE_VEDIR.XML");
        QCOMPARE(
            fileError([&] { SaveDataPacket(t, sobArquivoXml, false); }),
            QStringLiteral("Não foi possível gravar o arquivo \"%1\": uma parte do caminho não é uma pasta.")
                .arg(sobArquivoXml));
        // A name of 300 letters plus ".XML" is 304 characters, too long for one file name, so the
        // save fails with ENAMETOOLONG.
        const QString longo = dir.filePath(QString(300, u'A') + QStringLiteral(".XML"));
        QCOMPARE(fileError([&] { SaveDataPacket(t, longo, false); }),
                 QStringLiteral("Não foi possível gravar o arquivo \"%1\": o nome do arquivo é longo demais.")
                     .arg(longo));
        // With Hidden included, the folder holds just the two entries made at the start, so none
        // of the failed saves left a file, partial or hidden, behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 (QStringList{QStringLiteral("ARQUIVO"), QStringLiteral("PASTA")}));
        // The report is saved under the plain file too, so a PDF save reports the same reason with
        // the same wording as the packets.
        const Report::Document doc = relatorioDeUmaEntrada();
        const QString pdf = arquivo + QStringLiteral("/Report.pdf");
        QCOMPARE(
            fileError([&] { Report::SavePdf(doc, pdf); }),
            QStringLiteral("Não foi possível gravar o arquivo \"%1\": uma parte do caminho não é uma pasta.")
                .arg(pdf));
    }

    // Without vexa.ini beside the executable the message says so first and gives the file's place, then
    // the database name and Firebird's own message; with vexa.ini it speaks of the database alone.
    void connectionFailureNamesAMissingVexaIni_data() {
        // One row runs without vexa.ini and one with a vexa.ini whose path does not exist, so the
        // database is missing in both and only the message's opening differs.
        QTest::addColumn<bool>("comIni");
        QTest::newRow("vexa.ini missing") << false;
        QTest::newRow("database missing") << true;
    }
    void connectionFailureNamesAMissingVexaIni() {
        QFETCH(bool, comIni);
        TestEnv env;
        // With Ano=2013 the name looked for is VEXA2013.FDB. Without the file it is VEXA.FDB.
        if (comIni)
            env.writeIni({QStringLiteral("Ano=2013"), QStringLiteral("Caminho_Base_Dados=/nao/existe/")});
        ScriptedDialogs dialogs;
        QCOMPARE(ExecutaPrograma({QStringLiteral("vedir")}), 1);
        QCOMPARE(dialogs.shown.size(), 1);
        const QString texto = dialogs.shown[0].text;
        // env.root() ends in a slash, so the place reads as the root followed directly by
        // vexa.ini.
        const QString aviso =
            QStringLiteral("O arquivo de configuração vexa.ini não foi encontrado. Ele deve estar "
                           "ao lado do programa, em:\n%1vexa.ini\nSem ele, o caminho do banco de "
                           "dados não é conhecido, e não foi possível conectar ao banco de dados:\n")
                .arg(env.root());
        const QString conexao = QStringLiteral("Não foi possível conectar ao banco de dados:\n");
        QVERIFY2(texto.startsWith(comIni ? conexao : aviso), qPrintable(texto));
        QVERIFY2(texto.contains(comIni ? QStringLiteral("VEXA2013.FDB") : QStringLiteral("VEXA.FDB")),
                 qPrintable(texto));
        // Firebird's own message follows the database name.
        QVERIFY2(texto.contains(QStringLiteral("I/O error")), qPrintable(texto));
        // The message's last line is the system's reason, translated on its own line by the table
        // exercised above.
        QVERIFY2(texto.endsWith(QStringLiteral("\n-arquivo ou pasta inexistente")), qPrintable(texto));
    }

    // A vexa.ini that gives no database path says why before the connection's failure, with the file's
    // place; one saved as Unicode (UTF-16) is read; a NUL or a very long value in a setting shows
    // without cutting the message before the database's reason.
    void startWithAnUnreadableVexaIni_data() {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("inicio"); // %1: the file's place
        QTest::addColumn<QString>("contem");
        QTest::addColumn<QString>("motivo"); // the reason that ends the message
        // %1 is left for the file's place, which is known only in the test body. The reason is
        // filled into %2.
        const QString arquivo = QStringLiteral("O arquivo de configuração vexa.ini, em:\n%1\n");
        // semSecao.arg("%1", reason) puts "%1" back into %1 and the reason into %2, so the place
        // can still be filled later.
        const QString semSecao =
            arquivo + QStringLiteral("não tem uma seção [VEXA] legível: %2. Sem ela, o "
                                     "caminho do banco de dados não é conhecido, e não foi "
                                     "possível conectar ao banco de dados:\n");
        const QString conexao = QStringLiteral("Não foi possível conectar ao banco de dados:\n");
        // The bytes of a readable vexa.ini with Windows line ends, used in the UTF-16 rows below.
        const QByteArray bom = "[VEXA]\r\nAno=2013\r\nCaminho_Base_Dados=/nao/existe/\r\n";
        // Each ASCII byte becomes two: for little-endian the byte then a zero, for big-endian a
        // zero then the byte. For example 'A' gives 41 00 or 00 41. The optional mark FF FE or FE
        // FF goes in front.
        auto utf16 = [](const QByteArray& texto, bool marca, bool bigEndian) {
            QByteArray out =
                marca ? (bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE")) : QByteArray();
            for (char c : texto)
                out += bigEndian ? QByteArray(1, '\0') + c : QByteArray(1, c) + '\0';
            return out;
        };
        // 1024 bytes that run four times through every byte value from 0 to 255, so the file
        // cannot be read as text.
        QByteArray binario;
        for (int i = 0; i < 1024; ++i)
            binario += char(i % 256);
        // An empty file gives no Ano and no path, so the name looked for is the default
        // ARQ/VEXA.FDB with no folder in front.
        QTest::newRow("empty") << QByteArray() << semSecao.arg("%1", "o arquivo está vazio") << "ARQ/VEXA.FDB"
                               << "\n-arquivo ou pasta inexistente";
        // Lines holding only blanks count as an empty file.
        QTest::newRow("blank lines") << QByteArray("\r\n  \r\n") << semSecao.arg("%1", "o arquivo está vazio")
                                     << "ARQ/VEXA.FDB"
                                     << "\n-arquivo ou pasta inexistente";
        QTest::newRow("binary") << binario
                                << semSecao.arg("%1",
                                                "o arquivo não é um texto (grave-o como texto ANSI ou UTF-8)")
                                << "ARQ/VEXA.FDB"
                                << "\n-arquivo ou pasta inexistente";
        // A file with other sections and no [VEXA] line gets its own reason, even though the keys
        // inside are valid.
        QTest::newRow("no [VEXA]") << QByteArray("[OUTRA]\r\nAno=2013\r\nCaminho_Base_Dados=/x/\r\n")
                                   << semSecao.arg("%1", "nenhuma linha do arquivo é [VEXA]")
                                   << "ARQ/VEXA.FDB"
                                   << "\n-arquivo ou pasta inexistente";
        // The path is kept while Ano is missing, so the name is /nao/existe/ plus ARQ/VEXA.FDB,
        // the folder and name used without a year.
        QTest::newRow("no Ano")
            << QByteArray("[VEXA]\r\nCaminho_Base_Dados=/nao/existe/\r\n")
            << arquivo + "não tem um valor para Ano na seção [VEXA]. Sem ele, o caminho do banco "
                         "de dados não é conhecido, e não foi possível conectar ao banco de "
                         "dados:\n"
            << "/nao/existe/ARQ/VEXA.FDB"
            << "\n-arquivo ou pasta inexistente";
        // The section is found as [vexa] in lowercase, and an empty path leaves the year's folder
        // and name, ARQ2013/VEXA2013.FDB, with no folder in front.
        QTest::newRow("empty Caminho_Base_Dados")
            << QByteArray("[vexa]\r\nAno=2013\r\nCaminho_Base_Dados=\r\n")
            << arquivo +
                   "não tem um valor para Caminho_Base_Dados na seção [VEXA]. Sem ele, o caminho do banco de "
                   "dados não é conhecido, e não foi possível conectar ao banco de dados:\n"
            << "ARQ2013/VEXA2013.FDB"
            << "\n-arquivo ou pasta inexistente";
        // The section exists but holds only Servidor, so both values are named together, in the
        // plural.
        QTest::newRow("neither") << QByteArray("[VEXA]\r\nServidor=\r\n")
                                 << arquivo +
                                        "não tem valores para Ano e Caminho_Base_Dados na seção [VEXA]. Sem "
                                        "eles, o caminho do banco de dados não é conhecido, e não foi "
                                        "possível conectar ao banco de dados:\n"
                                 << "ARQ/VEXA.FDB"
                                 << "\n-arquivo ou pasta inexistente";
        // Read as written: the message speaks of the database alone, by the name the file gives.
        QTest::newRow("UTF-16 with mark")
            << utf16(bom, true, false) << conexao << "/nao/existe/ARQ2013/VEXA2013.FDB"
            << "\n-arquivo ou pasta inexistente";
        QTest::newRow("UTF-16 big-endian with mark")
            << utf16(bom, true, true) << conexao << "/nao/existe/ARQ2013/VEXA2013.FDB"
            << "\n-arquivo ou pasta inexistente";
        QTest::newRow("UTF-16 without mark")
            << utf16(bom, false, false) << conexao << "/nao/existe/ARQ2013/VEXA2013.FDB"
            << "\n-arquivo ou pasta inexistente";
        // The length 52 is given because the array would otherwise stop at the NUL: 8 + 10 + 19 +
        // 5 + 1 + 7 + 2 bytes. The NUL shows as the symbol U+2400, and the message ends with its
        // own reason.
        QTest::newRow("NUL in a value")
            << QByteArray("[VEXA]\r\nAno=2013\r\nCaminho_Base_Dados=/nao/\0existe/\r\n", 52) << conexao
            << QString::fromUtf8("Banco de dados: /nao/\u2400existe/ARQ2013/VEXA2013.FDB\n")
            << QString::fromUtf8(
                   "\nO nome do banco de dados tem um caractere nulo (\u2400), que nenhum nome de "
                   "arquivo pode ter.");
        // The path is "/" plus 1,048,576 x plus "/", and with ARQ2013/VEXA2013.FDB added that
        // makes 1,048,598 characters. It is shown cut to 200 characters with an ellipsis, and the
        // reason gives the full count.
        QTest::newRow("1 MB value")
            << "[VEXA]\r\nAno=2013\r\nCaminho_Base_Dados=/" + QByteArray(1 << 20, 'x') + "/\r\n"
            << conexao << "Banco de dados: /" + QString(199, u'x') + QString::fromUtf8("\u2026\n")
            << "\nO nome do banco de dados tem 1048598 caracteres, mais do que um nome de "
               "arquivo pode ter (4095).";
    }
    void startWithAnUnreadableVexaIni() {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, inicio);
        QFETCH(QString, contem);
        QFETCH(QString, motivo);
        TestEnv env;
        // The bytes go to disk unchanged through QFile, so each row's encoding, NUL or size
        // reaches the program as written.
        QFile ini(env.root() + QStringLiteral("vexa.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(conteudo);
        ini.close();
        ScriptedDialogs dialogs;
        QCOMPARE(ExecutaPrograma({QStringLiteral("vedir")}), 1);
        QCOMPARE(dialogs.shown.size(), 1);
        const QString texto = dialogs.shown[0].text;
        // Only the rows that name the file hold %1. The rows whose message opens with the
        // connection failure are compared as they are.
        const QString comeco = inicio.contains(QStringLiteral("%1")) ? inicio.arg(ini.fileName()) : inicio;
        QVERIFY2(texto.startsWith(comeco), qPrintable(texto.left(2000)));
        QVERIFY2(texto.contains(contem), qPrintable(texto.left(2000)));
        // The database's own reason closes the message, whole, and the message stays short.
        QVERIFY2(texto.endsWith(motivo), qPrintable(texto.left(2000)));
        // No raw NUL may reach the dialog, and even with a 1 MB value the text stays under 3000
        // characters.
        QVERIFY2(!texto.contains(QChar(u'\0')), qPrintable(texto.left(2000)));
        QVERIFY2(texto.size() < 3000, qPrintable(QString::number(texto.size())));
    }

    // The one conversion of typed and stored numbers: a text gives its value or the conversion error,
    // one wording for whole numbers and one for numbers, the value quoted as written.
    void conversionOfNumbers_data() {
        QTest::addColumn<bool>("inteiro");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("erro");
        // One wording for whole numbers and one for other numbers. %1 is the text quoted as
        // written.
        const QString i = QStringLiteral("'%1' não é um valor inteiro válido.");
        const QString n = QStringLiteral("'%1' não é um valor numérico válido.");
        QTest::newRow("integer") << true << "2013" << 2013.0 << QString();
        QTest::newRow("integer blanks and sign") << true << " -12 " << -12.0 << QString();
        QTest::newRow("integer plus") << true << "+7" << 7.0 << QString();
        // The lowest 32-bit integer is accepted. One past the highest, 2147483648, is refused
        // below, so the range is that of a 32-bit int.
        QTest::newRow("integer lowest") << true << "-2147483648" << -2147483648.0 << QString();
        QTest::newRow("integer letters") << true << "ab" << 0.0 << i.arg("ab");
        QTest::newRow("integer empty") << true << "" << 0.0 << i.arg("");
        QTest::newRow("integer only sign") << true << "-" << 0.0 << i.arg("-");
        QTest::newRow("integer decimals") << true << "1,5" << 0.0 << i.arg("1,5");
        QTest::newRow("integer beyond 32 bits") << true << "2147483648" << 0.0 << i.arg("2147483648");
        QTest::newRow("integer blank inside") << true << "20 13" << 0.0 << i.arg("20 13");
        QTest::newRow("number") << false << "1234,5" << 1234.5 << QString();
        QTest::newRow("number comma first") << false << "-,25" << -0.25 << QString();
        QTest::newRow("number exponent") << false << "1,5E3" << 1500.0 << QString();
        // The decimal mark is the comma. Points as thousands separators, or a point as the decimal
        // mark, make the text invalid.
        QTest::newRow("number thousands") << false << "3.000.000,00" << 0.0 << n.arg("3.000.000,00");
        QTest::newRow("number point") << false << "1.5" << 0.0 << n.arg("1.5");
        QTest::newRow("number letters") << false << "ABC" << 0.0 << n.arg("ABC");
        QTest::newRow("number two commas") << false << "1,5,0" << 0.0 << n.arg("1,5,0");
        QTest::newRow("number bare exponent") << false << "1E" << 0.0 << n.arg("1E");
        // An exponent that overflows a double is refused rather than read as infinity.
        QTest::newRow("number infinite") << false << "1E999" << 0.0 << n.arg("1E999");
        // A NUL shows as its symbol and a long text is cut, so that the wording after it stays.
        QTest::newRow("integer with NUL") << true << (QStringLiteral("1") + QChar(u'\0') + u'2') << 0.0
                                          << i.arg(QString::fromUtf8("1\u24002"));
        // Only the first 200 letters are quoted, followed by an ellipsis, so the sentence after
        // the quote stays whole.
        QTest::newRow("number of 300 letters")
            << false << QString(300, u'x') << 0.0 << n.arg(QString(200, u'x') + QString::fromUtf8("\u2026"));
    }
    void conversionOfNumbers() {
        QFETCH(bool, inteiro);
        QFETCH(QString, texto);
        QFETCH(double, valor);
        QFETCH(QString, erro);
        try {
            // Both conversions are compared as double. An empty erro means the text must convert,
            // and a non-empty one means the AppError's message must match it.
            const double lido = inteiro ? double(StrToInt(texto)) : StrToFloat(texto);
            QVERIFY2(erro.isEmpty(), "the text should have been refused");
            QCOMPARE(lido, valor);
        } catch (const AppError& e) {
            QCOMPARE(e.message(), erro);
        }
    }

    // Whatever a message quotes, a box shows it whole: a NUL as its symbol, and a very long line
    // shortened in its middle, so that the reason at the end of the line stays.
    void messagesKeepTheirReason() {
        ScriptedDialogs dialogs;
        // A path of over a million characters with a NUL near its end, followed by the reason and
        // a second line.
        const QString caminho =
            QStringLiteral("/dados/") + QString(1 << 20, u'x') + QChar(u'\0') + QStringLiteral("/A.XML");
        ShowMessage(QStringLiteral("VED - IR"),
                    QStringLiteral("Não foi possível gravar o arquivo \"%1\": disco cheio.\nTente de novo.")
                        .arg(caminho),
                    MsgIcon::Error);
        QCOMPARE(dialogs.shown.size(), 1);
        const QString texto = dialogs.shown[0].text;
        // The shown text is under 1100 characters, keeps its start and its end, and has the
        // ellipsis where the middle was cut. The NUL shows as its symbol just before the kept end.
        QVERIFY2(texto.size() < 1100, qPrintable(QString::number(texto.size())));
        QVERIFY(texto.startsWith(QStringLiteral("Não foi possível gravar o arquivo \"/dados/xxx")));
        QVERIFY(texto.endsWith(QString::fromUtf8("x\u2400/A.XML\": disco cheio.\nTente de novo.")));
        QVERIFY(texto.contains(QChar(u'\u2026')));
    }

    // The save starts in a folder that exists: Documents when there is one, else the home folder.
    void reportFileStartsInAFolderThatExists() {
        // The environment is changed only while pessoal lives. It is destroyed before home, so
        // HOME is put back before the folder is removed.
        QTemporaryDir home;
        OutraPastaPessoal pessoal(home.path());
        // The new home has no Documents folder, so the default names fall in the home folder
        // itself. The PDF and archive formats differ in name and extension.
        QCOMPARE(Report::DefaultOutputPath(Report::OutputFormat::Pdf),
                 home.filePath(QStringLiteral("Report.pdf")));
        QCOMPARE(Report::DefaultOutputPath(Report::OutputFormat::Archive),
                 home.filePath(QStringLiteral("ReportArchive.raf")));
        // Once Documents exists, the same call answers inside it.
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Documents")));
        QCOMPARE(Report::DefaultOutputPath(Report::OutputFormat::Pdf),
                 home.filePath(QStringLiteral("Documents/Report.pdf")));
    }

    // A save that fails shows why over the dialog, which stays open; another place then saves.
    void failedSaveKeepsTheDialogOpen() {
        QTemporaryDir home;
        OutraPastaPessoal pessoal(home.path());
        ScriptedDialogs dialogs;
        Report::ReportPreview preview(relatorioDeUmaEntrada());
        const QString ruim = home.filePath(QStringLiteral("nao/existe/Log.pdf"));
        const QString bom = home.filePath(QStringLiteral("Log")); // the format's extension is added
        QStringList passos;
        QTimer poll;
        // The file dialog is driven from inside its modal loop. On the first tick the starting
        // folder and name are noted and the bad path is accepted, and on a later tick, with two
        // steps noted, the good one is. After three steps nothing more is done.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            auto* nome = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (passos.isEmpty()) {
                passos << QStringLiteral("início em ") + dialog->directory().path() + u'/' + nome->text();
                nome->setText(ruim);
                QMetaObject::invokeMethod(dialog, "accept");
                // The save failed, so the dialog is still visible right after accept.
                passos << (dialog->isVisible() ? QStringLiteral("aberto") : QStringLiteral("fechado"));
            } else if (passos.size() == 2) {
                nome->setText(bom);
                QMetaObject::invokeMethod(dialog, "accept");
                passos << (dialog->isVisible() ? QStringLiteral("aberto") : QStringLiteral("fechado"));
            }
        });
        poll.start(20);
        QTimer::singleShot(20000, this, [] {
            if (auto* d = QApplication::activeModalWidget()) d->close(); // a guard against a hang
        });
        preview.saveWithDialog();
        QCOMPARE(passos,
                 (QStringList{QStringLiteral("início em ") + home.filePath(QStringLiteral("Report.pdf")),
                              QStringLiteral("aberto"), QStringLiteral("fechado")}));
        // The failure gave exactly one message, with the system's reason in Portuguese and the
        // error icon.
        QCOMPARE(dialogs.texts(),
                 QStringList{
                     QStringLiteral("Não foi possível gravar o arquivo \"%1\": arquivo ou pasta inexistente.")
                         .arg(ruim)});
        QCOMPARE(dialogs.shown[0].icon, MsgIcon::Error);
        // The file saved under the name without extension received .pdf and starts with the PDF
        // header.
        QVERIFY(ReadAll(bom + QStringLiteral(".pdf")).startsWith("%PDF-"));
    }

    // A reader of the saved PDF finds the texts as the preview spaces them: the generation's date after
    // its label, the entity's name, the page number.
    void savedPdfKeepsThePreviewSpacing() {
        const Report::Document doc = relatorioDeUmaEntrada();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("Report.pdf"));
        Report::SavePdf(doc, pdf);
        // The text is extracted twice, plainly and with -layout. Runs of two or more blanks are
        // turned into one, so the padding of layout mode does not hide a match.
        for (const QStringList& opcoes : {QStringList(), QStringList{QStringLiteral("-layout")}}) {
            const QString texto = pdftotext(pdf, opcoes);
            for (const char* procurado : {"DATA/HORA DA GERAÇÃO: 12/12/2026", "Arquivo: EMPENHO.TXT",
                                          "CPF/CNPJ DO CREDOR INVÁLIDO", "VEXA > CADASTROS > CREDORES"}) {
                const QString s = QString::fromUtf8(procurado);
                QString simples = texto;
                simples.replace(QRegularExpression(QStringLiteral(" {2,}")), QStringLiteral(" "));
                QVERIFY2(simples.contains(s), qPrintable(s + QStringLiteral(" not in:\n") + texto));
            }
        }
    }

    // The pictures come from the SVG files and look as before: a sample of each in its main colour.
    void iconsAreDrawnFromTheirFiles_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QSize>("tamanho");
        QTest::addColumn<QPoint>("ponto");
        QTest::addColumn<QColor>("cor");
        auto linha = [](const char* nome, QSize tamanho, QPoint ponto, QColor cor) {
            QTest::newRow(nome) << QString::fromLatin1(nome) << tamanho << ponto << cor;
        };
        // Each row draws one picture at its size and checks one pixel against the colour expected
        // there.
        const QSize s24(24, 24), s16(16, 16);
        linha("gerar", s24, {11, 12}, QColor(0, 100, 0));
        linha("log", s24, {11, 13}, Qt::red);
        linha("unidade", s24, {12, 19}, QColor(0xD2, 0xB4, 0x8C));
        linha("ordenador", s24, {12, 17}, QColor(0x20, 0x40, 0xA0));
        linha("conta", s24, {13, 11}, QColor(0x40, 0x40, 0xA0)); // a line 1.5 wide over white
        linha("legislacao", s24, {6, 12}, QColor(0x80, 0, 0));
        linha("divida", s24, {12, 6}, QColor(0xFF, 0xD7, 0));
        linha("sair", s24, {8, 8}, QColor(0x8B, 0x45, 0x13));
        linha("incluir", s24, {12, 8}, QColor(0, 128, 0));
        linha("alterar", s24, {12, 12}, QColor(0xF0, 0xC0, 0x30));
        linha("excluir", s24, {8, 8}, QColor(0xC0, 0, 0));
        linha("confirmar", s24, {10, 18}, QColor(0, 128, 0));
        linha("fechar", s24, {7, 8}, QColor(0x8B, 0x45, 0x13));
        linha("pasta", s16, {8, 9}, QColor(240, 200, 80));
        linha("estado-erro", s16, {4, 8}, QColor(200, 40, 40));
        linha("estado-ok", s16, {4, 4}, QColor(40, 150, 60));
        linha("estado-vazio", s16, {3, 8}, QColor(140, 140, 140));
        linha("estado-andamento", s16, {8, 4}, QColor(230, 160, 30));
        linha("logo-fabricante", QSize(32, 32), {6, 16}, QColor(0, 0x33, 0x66));
        linha("logo-tribunal", QSize(168, 56), {10, 10}, QColor(0, 0x5A, 0x5A));
        linha("marca-fabricante", QSize(119, 106), {20, 12}, QColor(0, 0x7A, 0x7A));
    }
    void iconsAreDrawnFromTheirFiles() {
        QFETCH(QString, nome);
        QFETCH(QSize, tamanho);
        QFETCH(QPoint, ponto);
        QFETCH(QColor, cor);
        const QIcon icone = Icone(nome);
        QVERIFY(!icone.isNull());
        // The pixmap must have exactly the size asked for, and ImagemIcone must give that size
        // too.
        const QImage img = icone.pixmap(tamanho).toImage();
        QCOMPARE(img.size(), tamanho);
        QCOMPARE(ImagemIcone(nome, tamanho).size(), tamanho);
        const QColor visto = img.pixelColor(ponto);
        // The distance is the sum of the three channels' absolute differences. For example, seen
        // (0, 110, 5) against (0, 100, 0) gives 15, which passes under 40. Alpha above 200
        // requires a nearly opaque pixel.
        const int distancia = std::abs(visto.red() - cor.red()) + std::abs(visto.green() - cor.green()) +
                              std::abs(visto.blue() - cor.blue());
        QVERIFY2(visto.alpha() > 200 && distancia < 40, qPrintable(QStringLiteral("%1 at %2,%3: %4")
                                                                       .arg(nome)
                                                                       .arg(ponto.x())
                                                                       .arg(ponto.y())
                                                                       .arg(visto.name(QColor::HexArgb))));
    }

    // The windows take their pictures from the files: the generator's file states, the report's mark.
    void windowsUseThePictures() {
        // Each of the four file states 0 to 3 has a picture at 16 by 16.
        for (int estado : {0, 1, 2, 3})
            QVERIFY(!IconeEstado(estado).pixmap(16, 16).isNull());
        // An unknown name gives a null icon, not a blank picture.
        QVERIFY(Icone(QStringLiteral("nao-existe")).isNull());
        bool marca = false;
        // The footer is searched for a picture element of 119 by 106, the size of the
        // marca-fabricante picture above.
        for (const Report::Element& e : RelLogLayout().pageFooter.elements)
            marca |= e.kind == Report::ElementKind::Picture && e.picture.size() == QSize(119, 106);
        QVERIFY(marca);
    }
};

// QTEST_MAIN creates a full QApplication, since the slots open dialogs, menus and widgets.
QTEST_MAIN(TestTextos)
#include "test_textos.moc"
