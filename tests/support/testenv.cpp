/*
 * Gives each test case its own folder with an ini file, and builds fresh fixture databases.
 * TestEnv makes a temporary folder and sets it as the executable folder, so the configuration
 * reader looks there. createDatabase copies a database that is built only once for each set of
 * scripts: isql-fb runs the scripts into it, and later cases reuse the cached file. openDataModule
 * makes the data module the global DM, and the destructor clears DM before the module goes.
 * ScriptedDialogs answers from queues, and the file helpers read, compare, or run an action under
 * a file size limit.
 */
#include "testenv.h"

#include "platform/cp1252.h"
#include "platform/errors.h"
#include "platform/firebird.h"
#include "platform/messagebox.h"
#include "platform/profile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {
// As at the program's start: the message boxes answer whatever a test does not script.
[[maybe_unused]] const bool g_caixasDeMensagem = (UseMessageBoxes(), true);
} // namespace

// The fixtures folder is fixed at build time; the relative path is appended as it is, with no
// check that the file exists.
QString FixturePath(const QString& relative) { return QStringLiteral(VEDIR_FIXTURES "/") + relative; }

// MergedChannels puts isql's error output into the same buffer that the fatal message prints, and
// -b makes isql stop at the first failing statement with a nonzero exit code.
void RunIsql(const QString& databasePath, const QString& scriptPath, const QString& connectionCharset) {
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), connectionCharset,
                QStringLiteral("-user"), QStringLiteral("MOBRANTE"), QStringLiteral("-password"),
                QStringLiteral("mubz"), QStringLiteral("-i"), scriptPath, databasePath});
    // A run that takes over two minutes, crashes or exits nonzero ends the whole test process
    // through qFatal, not just the current case.
    if (!isql.waitForFinished(120000) || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        qFatal("isql-fb failed on %s: %s", qPrintable(scriptPath), isql.readAll().constData());
}

namespace {
// A script of the fixtures (UTF-8) rewritten in Windows-1252 beside the database being built, for a
// WIN1252 connection: a text literal then reaches a column of set NONE as Windows-1252 bytes (on a UTF8
// connection it would reach it as UTF-8 bytes, which Firebird does not convert into NONE).
QString cp1252Script(const QString& script, const QString& building) {
    QFile in(FixturePath(script));
    if (!in.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(in.fileName()));
    const QString text = QString::fromUtf8(in.readAll());
    // A text with any character that Windows-1252 cannot hold stops the run here, so encode never
    // sees such a text.
    if (cp1252::firstUnencodable(text) >= 0)
        qFatal("%s holds a text outside Windows-1252", qPrintable(script));
    // The name comes from the database being built, which carries this process's id, so parallel
    // test processes never write the same script file.
    const QString path = building + QStringLiteral(".script.sql");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(cp1252::encode(text)) < 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A database made from the same scripts is made once and copied for each case: the schema script
// takes seconds, a copy a few milliseconds. The cache is keyed by the set, the scripts and their contents.
QString cachedDatabase(const QStringList& scripts, DatabaseCharset charset) {
    const bool none = charset == DatabaseCharset::None;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Only NONE adds to the hash, so a WIN1252 database keys on its scripts alone, and the two
    // sets never share a cache file.
    if (none) hash.addData("NONE");
    for (const QString& script : scripts) {
        // The name is hashed as well as the bytes, so two scripts with equal content but different
        // names give different keys; the list order changes the key too.
        hash.addData(script.toUtf8());
        // A script that is missing hashes as empty; isql-fb then stops the run naming it.
        QFile f(FixturePath(script));
        if (f.open(QIODevice::ReadOnly)) hash.addData(f.readAll());
    }
    const QString dir = QStringLiteral(VEDIR_TEST_WORK "/cache");
    QDir().mkpath(dir);
    // A SHA-1 digest is 20 bytes, so the name is 40 hex digits followed by .fdb under the work
    // folder's cache.
    const QString cached = dir + u'/' + QString::fromLatin1(hash.result().toHex()) + QStringLiteral(".fdb");
    // An existing cache file is used as it is; a changed script hashes to a new name, so old
    // entries are simply left unused.
    if (QFileInfo::exists(cached)) return cached;
    // Each process builds under its own pid-suffixed name, and only the finished file is renamed
    // into the cache, so a half-built database never appears under the cached name.
    const QString building = cached + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
    // Clears a leftover from an earlier process that had the same id.
    QFile::remove(building);
    ConnectionParams p;
    p.database = building;
    p.user = QStringLiteral("MOBRANTE");
    p.password = QStringLiteral("mubz");
    // Only NONE is set here; for WIN1252 the charset stays whatever ConnectionParams holds by
    // default.
    if (none) p.charset = QStringLiteral("NONE");
    FbConnection::createDatabase(p);
    for (const QString& script : scripts) {
        if (none) {
            const QString converted = cp1252Script(script, building);
            RunIsql(building, converted, QStringLiteral("WIN1252"));
            QFile::remove(converted);
        } else {
            // On the default UTF8 connection the fixture script's UTF-8 bytes are read as UTF-8.
            RunIsql(building, FixturePath(script));
        }
    }
    // Another test process may have finished the same database first; either copy is good.
    if (!QFile::rename(building, cached)) QFile::remove(building);
    return cached;
}
} // namespace

void CreateFixtureDatabase(const QString& databasePath, const QStringList& dataScripts,
                           DatabaseCharset charset) {
    // QFile::copy refuses to overwrite, so a database left by an earlier case must go first.
    QFile::remove(databasePath);
    QDir().mkpath(QFileInfo(databasePath).absolutePath());
    // schema.sql always runs first, so the data scripts meet existing tables; it is also part of
    // the cache key.
    const QString cached = cachedDatabase(QStringList{QStringLiteral("schema.sql")} + dataScripts, charset);
    if (!QFile::copy(cached, databasePath)) qFatal("cannot copy the fixture database to %s", qPrintable(databasePath));
    // Sets read and write for owner and group and clears every other bit, whatever the cached file
    // had.
    QFile::setPermissions(databasePath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
}

TestEnv::TestEnv() : m_dir(QStringLiteral(VEDIR_TEST_WORK "/case-XXXXXX")) {
    QDir().mkpath(QStringLiteral(VEDIR_TEST_WORK));
    // m_dir is built before the mkpath above, so it can be invalid when the work folder did not
    // exist yet; it is retried once the folder is there.
    if (!m_dir.isValid()) {
        QDir().mkpath(QStringLiteral(VEDIR_TEST_WORK));
        m_dir = QTemporaryDir(QStringLiteral(VEDIR_TEST_WORK "/case-XXXXXX"));
    }
    // VEDIR_KEEP_WORK=1 keeps each case's folder for a look after the run.
    if (qEnvironmentVariableIntValue("VEDIR_KEEP_WORK")) m_dir.setAutoRemove(false);
    // The case folder is the executable folder from the start, so the path reader looks for the
    // ini here even before writeIni writes one.
    SetExecutableFolder(root());
}

TestEnv::~TestEnv() {
    // DM is cleared only if it still points at this module, so a DM set elsewhere stays; clearing
    // it before reset keeps code from reaching a destroyed module through it.
    if (DM == m_dm.get()) DM = nullptr;
    m_dm.reset();
    // Cleared so that a later case does not read this folder after the temporary folder is
    // removed.
    SetExecutableFolder(QString());
}

QString TestEnv::root() const { return m_dir.path() + u'/'; }

// The file is replaced, not merged: every key the case needs must be in lines. Each line is
// written as UTF-8 with CR LF under a single [VEXA] header.
void TestEnv::writeIni(const QStringList& lines) {
    QFile f(root() + QStringLiteral("vexa.ini"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write vexa.ini");
    f.write("[VEXA]\r\n");
    for (const QString& line : lines) f.write(line.toUtf8() + "\r\n");
    SetExecutableFolder(root());
}

QString TestEnv::createDatabase(const QStringList& dataScripts, const QString& year,
                                DatabaseCharset charset) {
    // Year 2013 gives <root>ARQ2013/VEXA2013.FDB; root() already ends with '/'.
    const QString path = root() + QStringLiteral("ARQ%1/VEXA%1.FDB").arg(year);
    CreateFixtureDatabase(path, dataScripts, charset);
    // Caminho_Base_Dados is root, so the path reader's D key gives the ARQ<year> folder that holds
    // this database; any earlier ini is overwritten.
    writeIni({QStringLiteral("Ano=") + year, QStringLiteral("Caminho_Base_Dados=") + root()});
    return path;
}

TDM& TestEnv::openDataModule() {
    // A second call builds the new module before the assignment destroys the old one, and then DM
    // moves to the new module.
    m_dm = std::make_unique<TDM>();
    DM = m_dm.get();
    return *m_dm;
}

bool ScriptedDialogs::message(const MessageRequest& request, QWidget*) {
    shown.append(request);
    // Only Yes/No requests use up an answer; plain messages are recorded and return true.
    if (!request.yesNo) return true;
    if (answers.empty()) return true;
    const bool a = answers.front();
    answers.pop_front();
    return a;
}

QString ScriptedDialogs::chooseFolder(const QString&, const QString& startFolder, QWidget*) {
    folderStarts.append(startFolder);
    // An empty queue acts like a cancelled dialog and returns an empty path.
    if (folders.empty()) return {};
    const QString f = folders.front();
    folders.pop_front();
    return f;
}

QStringList ScriptedDialogs::texts() const {
    QStringList out;
    for (const auto& m : shown) out.append(m.text);
    return out;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // A file that is not there is never equal to anything, another missing file included.
        QTest::qFail(qPrintable(QStringLiteral("cannot read %1: %2").arg(path, f.errorString())), __FILE__,
                     __LINE__);
        // The failure is already recorded against the running test; the empty result lets the
        // caller carry on.
        return {};
    }
    return f.readAll();
}

QStringList ReadAllLines(const QString& path) {
    QString text = QString::fromUtf8(ReadAll(path));
    // Removing every CR turns CR LF line ends into LF, and a stray CR inside a line is dropped
    // too.
    text.remove(u'\r');
    QStringList lines = text.split(u'\n');
    // A final line end leaves an empty last piece; dropping it makes "a\nb\n" two lines, the same
    // as "a\nb".
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QStringList ExportLinesWhere(const QString& path, const std::function<bool(const QString&)>& picks) {
    const QByteArray bytes = ReadAll(path);
    QStringList out;
    // Only pieces that end in CR count as lines, so a line ended by a bare LF is skipped as well.
    for (const QByteArray& line : bytes.split('\n')) {
        if (!line.endsWith('\r')) continue; // the empty text after the last line end
        // Latin-1 maps each byte to one character, so every byte survives and no decoding can
        // fail.
        const QString text = QString::fromLatin1(line.chopped(1));
        if (picks(text)) out.append(text);
    }
    return out;
}

QString FileErrorWithSizeLimit(qint64 bytes, const std::function<void()>& action) {
    struct rlimit saved;
    // Without the current limits nothing could be restored afterwards, so the action is not run.
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return QStringLiteral("(getrlimit failed)");
    // By default SIGXFSZ ends the process; with the signal ignored, a write past the limit fails
    // with EFBIG instead, and the action gets to see that failure.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered and the hard limit stays, so any user may raise the soft
    // limit back afterwards.
    small.rlim_cur = static_cast<rlim_t>(bytes);
    QString message = QStringLiteral("(no error)");
    if (setrlimit(RLIMIT_FSIZE, &small) != 0)
        message = QStringLiteral("(setrlimit failed)");
    else {
        // Only a FileError becomes the result; an action that returns normally leaves "(no
        // error)".
        try {
            action();
        } catch (const FileError& e) {
            message = e.message();
        }
    }
    // The limit and the handler are put back whether or not the action raised a FileError.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    return message;
}

QString FirstDifference(const QByteArray& actual, const QByteArray& expected) {
    // Equal data gives an empty string, which COMPARE_FILE takes as a match.
    if (actual == expected) return {};
    int line = 1, column = 1;
    const qsizetype n = std::min(actual.size(), expected.size());
    qsizetype i = 0;
    for (; i < n && actual[i] == expected[i]; ++i) {
        if (actual[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    auto lineAt = [](const QByteArray& data, qsizetype at) {
        // Takes the whole line that holds position at, without its LF, and trims it so a CR or
        // blanks do not show.
        const qsizetype start = data.lastIndexOf('\n', at - 1) + 1;
        qsizetype end = data.indexOf('\n', at);
        if (end < 0) end = data.size();
        return QString::fromLatin1(data.mid(start, end - start)).trimmed();
    };
    return QStringLiteral("line %1, column %2\n  expected: %3\n  actual:   %4")
        .arg(line)
        .arg(column)
        .arg(i < expected.size() ? lineAt(expected, i) : QStringLiteral("<end of file>"),
             i < actual.size() ? lineAt(actual, i) : QStringLiteral("<end of file>"));
}
