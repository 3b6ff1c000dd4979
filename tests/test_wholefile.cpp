// Replacing files whole: the access ACL a save keeps, the open files a set of a thousand pages needs,
// and a set's promise when its process is killed while the files take their names.
#include "testenv.h"

#include "platform/errors.h"
#include "platform/report.h"
#include "platform/report_output.h"
#include "platform/systemerrors.h"
#include "platform/wholefile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>

#include <sys/acl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <acl/libacl.h>

namespace {

QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                  QDir::Name);
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The access ACL of a file as getfacl prints it, one entry a line, without the effective rights.
QString aclText(const QString& path) {
    acl_t acl = acl_get_file(QFile::encodeName(path).constData(), ACL_TYPE_ACCESS);
    if (!acl) return QStringLiteral("(%1)").arg(SystemErrorText(errno));
    char* text = acl_to_any_text(acl, nullptr, '\n', 0);
    const QString result = QString::fromUtf8(text);
    acl_free(text);
    acl_free(acl);
    return result;
}

// Sets an ACL given as text (of the kind given); the system's reason where it refuses.
int setAcl(const QString& path, const char* text, acl_type_t type = ACL_TYPE_ACCESS) {
    acl_t acl = acl_from_text(text);
    if (!acl) return errno;
    const int error = acl_set_file(QFile::encodeName(path).constData(), type, acl) == 0 ? 0 : errno;
    acl_free(acl);
    return error;
}

// The files this process has open.
int openFiles() {
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// What a test's child process does at a step of its set's commit (see WholeFileSet::setStepHook).
int g_killAt = 0;     // killed before this rename or removal
int g_failAt = 0;     // this rename or removal fails
int g_killUndoAt = 0; // killed before this step of the undo
int stepInChild(int step) {
    if (step == g_killAt || step == g_killUndoAt) ::raise(SIGKILL);
    return step == g_failAt ? EIO : 0;
}

} // namespace

class TestWholeFile : public QObject {
    Q_OBJECT

  private slots:
    // A save keeps the old file's access ACL exactly, named entries and mask: a named user keeps its
    // access, the file's group gains none. A plain file keeps no entry that the folder's default ACL
    // would give a new one. While the temporary exists nobody but its owner may use it. The same for
    // a single file and for a file of a set.
    void aSaveKeepsTheAccessAcl_data() {
        QTest::addColumn<QString>("acl");     // the old file's
        QTest::addColumn<QString>("folders"); // the folder's default ACL, or empty
        QTest::newRow("a named user")
            << "user::rw-\nuser:nobody:rw-\ngroup::r--\nmask::rw-\nother::---" << QString();
        QTest::newRow("a named group, a narrow mask")
            << "user::rw-\ngroup::rw-\ngroup:nogroup:rw-\nmask::r--\nother::r--" << QString();
        QTest::newRow("plain, in a folder that gives a named user all")
            << "user::rw-\ngroup::r--\nother::---"
            << "user::rwx,user:nobody:rwx,group::r-x,mask::rwx,other::---";
        QTest::newRow("a named user, in a folder that gives another one all")
            << "user::rw-\nuser:nobody:r--\ngroup::---\nmask::r--\nother::---"
            << "user::rwx,user:daemon:rwx,group::r-x,mask::rwx,other::---";
    }
    void aSaveKeepsTheAccessAcl() {
        QFETCH(QString, acl);
        QFETCH(QString, folders);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("REGISTRO.XML"));
        writeBytes(path, "anterior");
        const QByteArray text = QString(acl).replace(u'\n', u',').toUtf8();
        if (const int error = setAcl(path, text.constData()))
            QSKIP(qPrintable(QStringLiteral("the file system of %1 refuses ACLs: %2")
                                 .arg(dir.path(), SystemErrorText(error))));
        QCOMPARE(aclText(path), acl);
        if (!folders.isEmpty())
            QCOMPARE(setAcl(dir.path(), folders.toUtf8().constData(), ACL_TYPE_DEFAULT), 0);
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);

        auto whileWritten = [&](const QString& temporary) {
            // The owner alone: no group bits (the mask where there is an ACL), no others.
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(temporary).constData(), &st), 0);
            QCOMPARE(st.st_mode & 077, mode_t(0));
        };
        {
            WholeFile file(path);
            file.write("novo");
            whileWritten(file.temporaryPath());
            file.commit();
        }
        QCOMPARE(ReadAll(path), QByteArray("novo"));
        QCOMPARE(aclText(path), acl);
        {
            WholeFileSet set;
            WholeFile& file = set.add(path);
            file.write("do conjunto");
            whileWritten(file.temporaryPath());
            set.commit();
        }
        QCOMPARE(ReadAll(path), QByteArray("do conjunto"));
        QCOMPARE(aclText(path), acl);
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("REGISTRO.XML")});
    }

    // A set holds a bounded number of files open whatever its size: under an open-file limit far below
    // its count, a set is saved twice (over its own earlier files the second time), and so is a
    // report's PNG pages; nothing else is left in the folder.
    void aLargeSetUnderAnOpenFileLimit() {
        QTemporaryDir dir;
        constexpr int kFiles = 300;
        QStringList names;
        for (int i = 1; i <= kFiles; ++i)
            names << QStringLiteral("Muitas_%1.png").arg(i);
        names.sort();
        Report::Document doc;
        doc.pages.resize(60);

        struct rlimit saved;
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        struct rlimit low = saved;
        low.rlim_cur = rlim_t(openFiles() + 24);
        QVERIFY(low.rlim_cur < rlim_t(doc.pages.size()));
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
        auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &saved); });

        for (int round = 1; round <= 2; ++round) {
            try {
                WholeFileSet set;
                for (int i = 1; i <= kFiles; ++i)
                    set.add(dir.filePath(QStringLiteral("Muitas_%1.png").arg(i)))
                        .write(QStringLiteral("arquivo %1, vez %2").arg(i).arg(round).toUtf8());
                set.commit();
            } catch (const FileError& e) {
                QFAIL(qPrintable(e.message()));
            }
            QCOMPARE(folderEntries(dir.path()), names);
            QCOMPARE(ReadAll(dir.filePath(QStringLiteral("Muitas_%1.png").arg(kFiles))),
                     QStringLiteral("arquivo %1, vez %2").arg(kFiles).arg(round).toUtf8());
        }

        QTemporaryDir pictures;
        for (int round = 1; round <= 2; ++round) {
            try {
                QCOMPARE(Report::SavePng(doc, pictures.filePath(QStringLiteral("Relatorio.png")), 20).size(),
                         doc.pages.size());
            } catch (const FileError& e) {
                QFAIL(qPrintable(e.message()));
            }
            QCOMPARE(folderEntries(pictures.path()).size(), doc.pages.size());
        }
    }

    // A child process saves a set of five pages over an earlier set of seven (the last two go) and is
    // killed at a chosen step: while it writes, before a rename or a removal, or while it undoes a
    // failed rename. The next save of the set's first name finds the set in part and settles it: the
    // whole new set once the journal was written, the whole earlier one before that or when an undo
    // had begun. A file that took a name since the kill stays, and so do other files.
    void aKilledCommitIsSettledByTheNextSave_data() {
        QTest::addColumn<int>("killAt");     // -1: killed while writing; else before this step (0: none)
        QTest::addColumn<int>("failAt");     // this step fails
        QTest::addColumn<int>("killUndoAt"); // killed before this step of the undo
        QTest::addColumn<bool>("settlesNew");
        QTest::addColumn<QString>("taken"); // a name that the user's file takes after the kill
        QTest::newRow("killed while writing") << -1 << 0 << 0 << false << QString();
        QTest::newRow("killed before the first rename") << 1 << 0 << 0 << true << QString();
        QTest::newRow("killed midway through the renames") << 3 << 0 << 0 << true << QString();
        QTest::newRow("killed before the removals") << 6 << 0 << 0 << true << QString();
        QTest::newRow("killed between the removals") << 7 << 0 << 0 << true << QString();
        QTest::newRow("a failed rename undone") << 0 << 4 << 0 << false << QString();
        QTest::newRow("killed while a failed rename is undone") << 0 << 4 << -6 << false << QString();
        QTest::newRow("a name taken since the kill") << 3 << 0 << 0 << true << "Scan_4.png";
        QTest::newRow("a removed name taken since the kill") << 3 << 0 << 0 << true << "Scan_7.png";
    }
    void aKilledCommitIsSettledByTheNextSave() {
        QFETCH(int, killAt);
        QFETCH(int, failAt);
        QFETCH(int, killUndoAt);
        QFETCH(bool, settlesNew);
        QFETCH(QString, taken);
        QTemporaryDir dir;
        auto page = [&](int i) { return dir.filePath(QStringLiteral("Scan_%1.png").arg(i)); };
        const QStringList others = {QStringLiteral("Outro_1.png"), QStringLiteral("Scan_1.png.bak")};
        for (const QString& other : others)
            writeBytes(dir.filePath(other), "do usuário");
        for (int i = 1; i <= 7; ++i)
            writeBytes(page(i), "antiga " + QByteArray::number(i));
        const QStringList earlier = folderEntries(dir.path());

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            g_killAt = killAt;
            g_failAt = failAt;
            g_killUndoAt = killUndoAt;
            WholeFileSet::setStepHook(stepInChild);
            try {
                WholeFileSet set;
                for (int i = 1; i <= 5; ++i) {
                    set.add(page(i)).write("nova " + QByteArray::number(i));
                    if (killAt < 0 && i == 3) ::raise(SIGKILL);
                }
                set.remove(page(6));
                set.remove(page(7));
                set.commit();
            } catch (const FileError&) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        if (failAt > 0 && killUndoAt == 0)
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 3);
        else
            QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        // Left in part: the renames before the kill taken, the others not.
        const int renamed = killAt > 0 ? std::min(killAt - 1, 5) : 0;
        if (failAt == 0)
            for (int i = 1; i <= 7; ++i) {
                const QByteArray now = QFile::exists(page(i)) ? ReadAll(page(i)) : QByteArray("(nenhum)");
                const bool isNew = i <= renamed, gone = i >= 6 && killAt > i;
                QCOMPARE(now, gone    ? QByteArray("(nenhum)")
                              : isNew ? "nova " + QByteArray::number(i)
                                      : "antiga " + QByteArray::number(i));
            }
        if (!taken.isEmpty()) writeBytes(dir.filePath(taken), "do usuário");

        {
            WholeFileSet next; // not committed: what it settled is left
            next.add(page(1));
        }
        for (int i = 1; i <= 7; ++i) {
            const QString name = QStringLiteral("Scan_%1.png").arg(i);
            QByteArray expected = "antiga " + QByteArray::number(i);
            if (settlesNew) expected = i <= 5 ? "nova " + QByteArray::number(i) : QByteArray();
            if (name == taken) expected = "do usuário";
            if (expected.isEmpty())
                QVERIFY2(!QFile::exists(page(i)), qPrintable(name));
            else
                QCOMPARE(ReadAll(page(i)), expected);
        }
        for (const QString& other : others)
            QCOMPARE(ReadAll(dir.filePath(other)), QByteArray("do usuário"));
        QStringList expected = earlier;
        if (settlesNew && taken != QStringLiteral("Scan_7.png"))
            expected.removeAll(QStringLiteral("Scan_7.png"));
        if (settlesNew) expected.removeAll(QStringLiteral("Scan_6.png"));
        QCOMPARE(folderEntries(dir.path()), expected);
    }
};

QTEST_MAIN(TestWholeFile)
#include "test_wholefile.moc"
