#pragma once
// What the tests share: a folder of their own per case with its vexa.ini, fresh fixture databases
// made from the project's schema script in embedded mode, scripted message boxes, and a byte-for-byte
// file comparison that names the first difference.
#include "data/DataModule.h"
#include "platform/messages.h"

#include <QByteArray>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <deque>
#include <functional>
#include <memory>

QString FixturePath(const QString& relative);

// The default character set a fixture database is created with: WIN1252, as the schema script expects,
// or NONE, as many accounting databases are, whose texts are Windows-1252 bytes all the same.
enum class DatabaseCharset { Win1252, None };

// Runs an SQL script with isql-fb against a database file (embedded), on a connection in the given set
// (the script's bytes are taken as that set writes them); fails the test run on error.
void RunIsql(const QString& databasePath, const QString& scriptPath,
             const QString& connectionCharset = QStringLiteral("UTF8"));
// Creates a database file from schema.sql and the given data scripts (paths relative to fixtures/).
// In a database of set NONE the scripts' texts are stored as Windows-1252 bytes.
void CreateFixtureDatabase(const QString& databasePath, const QStringList& dataScripts = {},
                           DatabaseCharset charset = DatabaseCharset::Win1252);

class TestEnv {
public:
    TestEnv();
    ~TestEnv();
    // The case's own folder, as a path of this machine ending with "/".
    QString root() const;
    // Writes vexa.ini (section VEXA with the given lines) into the case's folder and points the executable folder there.
    void writeIni(const QStringList& lines);
    // Creates ARQ<year>/VEXA<year>.FDB under the folder from the schema and the data scripts,
    // and writes a vexa.ini of local mode that points at it. Returns the database path.
    QString createDatabase(const QStringList& dataScripts = {}, const QString& year = QStringLiteral("2013"),
                           DatabaseCharset charset = DatabaseCharset::Win1252);
    // Creates the data module (connecting to the configured database) and makes it the global DM.
    TDM& openDataModule();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TDM> m_dm;
};

// Message boxes and folder dialogs answered by the test; every request is recorded.
class ScriptedDialogs : public Dialogs {
public:
    ScriptedDialogs() { Dialogs::install(this); }
    ~ScriptedDialogs() override { Dialogs::install(nullptr); }
    bool message(const MessageRequest& request, QWidget* owner) override;
    QString chooseFolder(const QString& caption, const QString& startFolder, QWidget* owner) override;

    QVector<MessageRequest> shown;
    QStringList folderStarts;
    std::deque<bool> answers;     // Yes/No answers in order; Yes when empty
    std::deque<QString> folders;  // folders chosen in order; cancelled when empty
    QStringList texts() const;
};

// Empty when equal; otherwise "line L, column C: expected ... got ..." for the first difference.
QString FirstDifference(const QByteArray& actual, const QByteArray& expected);
// The bytes of a file; a file that cannot be read fails the running test, naming it, and reads as empty.
QByteArray ReadAll(const QString& path);
// The lines of a UTF-8 text file (without their line ends).
QStringList ReadAllLines(const QString& path);
// The lines of an export file (CR LF, each byte read as one Latin-1 character) that the predicate picks,
// in file order.
QStringList ExportLinesWhere(const QString& path, const std::function<bool(const QString&)>& picks);
// The message of the FileError that an action raises while this process may write files of at most
// `bytes` bytes (a disk that fills up, as root too); "(no error)" when it raises none.
QString FileErrorWithSizeLimit(qint64 bytes, const std::function<void()>& action);

// A missing file, written or expected, fails the comparison with its name.
#define COMPARE_FILE(actualPath, expectedPath)                                                               \
    do {                                                                                                     \
        for (const QString& path__ : {QString(actualPath), QString(expectedPath)})                           \
            QVERIFY2(QFileInfo(path__).isFile(), qPrintable(QStringLiteral("missing file %1").arg(path__))); \
        const QString diff__ = FirstDifference(ReadAll(actualPath), ReadAll(expectedPath));                  \
        if (!diff__.isEmpty())                                                                               \
            QFAIL(                                                                                           \
                qPrintable(QStringLiteral("%1 differs from %2: %3").arg(actualPath, expectedPath, diff__))); \
    } while (0)
