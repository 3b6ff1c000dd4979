// Sets of files replaced as one (see WholeFileSet in wholefile.h): the private folder, the journal and
// the settling of a set that a killed save left.
#include "systemerrors.h"
#include "wholefile.h"
#include "wholefile_parts.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wholefile;

namespace {

constexpr int kMostAttempts = 100;
int (*g_stepHook)(int) = nullptr;

// In a private folder: the lock that its set holds, the journal of a commit ("undo" once the commit is
// being undone), the new files ("n<number>") and the earlier files kept as hard links ("k<number>").
const QByteArray kLock = "lock", kJournal = "journal", kUndo = "undo";
bool isInnerName(const QString& name, char kind) {
    if (name.size() < 2 || name[0] != QLatin1Char(kind)) return false;
    for (qsizetype i = 1; i < name.size(); ++i)
        if (!name[i].isDigit() || name[i].unicode() > u'9') return false;
    return true;
}

QByteArray inside(const QByteArray& folder, const QByteArray& name) {
    return folder + '/' + name;
}

// What a file was when the commit began, to tell it later from a file that took its name since.
struct Identity {
    bool exists = false;
    qulonglong inode = 0, size = 0;
    qlonglong seconds = 0, nanoseconds = 0;
};

Identity identityOf(const QByteArray& path) {
    Identity id;
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) return id;
    id = {true, qulonglong(st.st_ino), qulonglong(st.st_size), qlonglong(st.st_mtim.tv_sec),
          qlonglong(st.st_mtim.tv_nsec)};
    return id;
}

bool isStill(const QByteArray& path, const Identity& id) {
    const Identity now = identityOf(path);
    return id.exists && now.exists && now.inode == id.inode && now.size == id.size &&
           now.seconds == id.seconds && now.nanoseconds == id.nanoseconds;
}

// One rename or removal of a commit, as its journal keeps it.
struct Step {
    bool removal = false;
    QByteArray folder;   // where the file is
    QByteArray priv;     // the set's private folder there
    QByteArray inner;    // the new file in the private folder (a rename)
    QByteArray target;   // the file's name in its folder
    Identity old;        // the file that the step replaces or removes
    QByteArray kept;     // the hard link to that file in the private folder, or empty
    qulonglong newInode; // the new file (a rename)
    // Not in the journal:
    WholeFile* file = nullptr;
    QString shownName;
};

QByteArray journalLine(const Step& s) {
    const QByteArray old =
        s.old.exists ? QByteArray::number(s.old.inode) + ':' + QByteArray::number(s.old.size) + ':' +
                           QByteArray::number(s.old.seconds) + ':' + QByteArray::number(s.old.nanoseconds)
                     : QByteArray("-");
    return QByteArray(s.removal ? "D " : "R ") + (s.removal ? QByteArray("-") : s.inner) + ' ' +
           s.target.toHex() + ' ' + old + ' ' + (s.kept.isEmpty() ? QByteArray("-") : s.kept) + ' ' +
           QByteArray::number(s.newInode) + '\n';
}

// The steps of a journal, or none where it is not whole (the commit had not begun).
std::vector<Step> readJournal(const QByteArray& folder, const QByteArray& priv, const QByteArray& name) {
    QFile file(QFile::decodeName(inside(priv, name)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 2 || lines[lines.size() - 2] != "end" || !lines.last().isEmpty()) return {};
    std::vector<Step> steps;
    for (qsizetype i = 0; i + 2 < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].split(' ');
        if (f.size() != 6 || (f[0] != "R" && f[0] != "D")) return {};
        Step s;
        s.removal = f[0] == "D";
        s.folder = folder;
        s.priv = priv;
        s.inner = s.removal ? QByteArray() : f[1];
        s.target = QByteArray::fromHex(f[2]);
        // Only names of the folder and of the private folder, whatever the journal holds.
        if (s.target.isEmpty() || s.target.contains('/') || s.target.contains('\0') || s.target == "." ||
            s.target == ".." || (!s.removal && !isInnerName(QString::fromLatin1(s.inner), 'n')))
            return {};
        if (f[3] != "-") {
            const QList<QByteArray> id = f[3].split(':');
            if (id.size() != 4) return {};
            s.old = {true, id[0].toULongLong(), id[1].toULongLong(), id[2].toLongLong(), id[3].toLongLong()};
        }
        if (f[4] != "-") {
            if (!isInnerName(QString::fromLatin1(f[4]), 'k')) return {};
            s.kept = f[4];
        }
        s.newInode = f[5].toULongLong();
        steps.push_back(s);
    }
    return steps;
}

// Takes a step forward: the new file takes its name, or the file goes (0, or the system's reason). A
// step taken already is not taken again. In settling a killed save's set, a file that took the name
// since the commit began (another program's, the user's) stays, and so does such a file of a name
// that the set removes.
int forward(const Step& s, bool settling) {
    const QByteArray target = inside(s.folder, s.target);
    struct stat st;
    if (s.removal) {
        if (!isStill(target, s.old)) return 0;
        return ::unlink(target.constData()) == 0 || errno == ENOENT ? 0 : errno;
    }
    const QByteArray from = inside(s.priv, s.inner);
    if (::lstat(from.constData(), &st) != 0) return settling ? 0 : errno;
    if (settling && ::lstat(target.constData(), &st) == 0 && !isStill(target, s.old)) return 0;
    return ::rename(from.constData(), target.constData()) == 0 ? 0 : errno;
}

// Takes a step back, if it was taken: the earlier file under its name again; where there was none,
// no file. Where the file system makes no hard links an earlier file cannot be put back.
void backward(const Step& s) {
    const QByteArray target = inside(s.folder, s.target);
    struct stat st;
    if (!s.kept.isEmpty()) {
        const QByteArray kept = inside(s.priv, s.kept);
        if (::lstat(kept.constData(), &st) != 0) return;
        const bool taken = s.removal ? ::lstat(target.constData(), &st) != 0 : !isStill(target, s.old);
        if (taken) ::rename(kept.constData(), target.constData());
    } else if (!s.removal && !s.old.exists && ::lstat(target.constData(), &st) == 0 &&
               qulonglong(st.st_ino) == s.newInode) {
        ::unlink(target.constData());
    }
}

void backwardAll(const std::vector<Step>& steps) {
    for (size_t i = steps.size(); i-- > 0;) {
        if (g_stepHook) g_stepHook(-int(steps.size() - i));
        backward(steps[i]);
    }
}

// Removes a private folder: its entries of the forms above, the lock last, then the folder.
void removePrivate(const QByteArray& priv) {
    const QStringList entries =
        QDir(QFile::decodeName(priv)).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (isInnerName(entry, 'n') || isInnerName(entry, 'k') || entry == QLatin1String(kJournal) ||
            entry == QLatin1String(kUndo))
            ::unlink(inside(priv, QFile::encodeName(entry)).constData());
    ::unlink(inside(priv, kLock).constData());
    ::rmdir(priv.constData());
}

QByteArray parentOf(const QByteArray& path) {
    return path.left(path.lastIndexOf('/'));
}

} // namespace

void wholefile::settleLeftSet(const QByteArray& priv) {
    bool writable = false;
    const int lock = openToHold(inside(priv, kLock), writable);
    if (lock < 0) {
        // Being made (its lock comes first), or left empty: only an empty folder goes.
        if (errno == ENOENT) ::rmdir(priv.constData());
        return;
    }
    struct stat st;
    if (heldByNobody(lock, writable) && ::fstat(lock, &st) == 0 && st.st_nlink > 0) {
        const QByteArray folder = parentOf(priv);
        std::vector<Step> steps = readJournal(folder, priv, kJournal);
        bool undo = steps.empty();
        if (!undo) {
            for (const Step& s : steps)
                if (forward(s, true) != 0) {
                    undo = true;
                    break;
                }
        } else {
            steps = readJournal(folder, priv, kUndo);
        }
        if (undo && !steps.empty())
            ::rename(inside(priv, kJournal).constData(), inside(priv, kUndo).constData());
        if (undo) backwardAll(steps);
        removePrivate(priv);
        syncFolder(QFile::decodeName(folder));
    }
    ::close(lock);
}

// The private folder of a set in one folder: made beside the set's first file there, named as a
// temporary of that file, and held by the set through the lock file inside.
class WholeFileSet::Place {
  public:
    Place(const QString& folder, const QString& stem, const QString& shownName)
        : m_folder(QFile::encodeName(folder)), m_shownName(shownName) {
        for (int attempt = 0; m_lock < 0; ++attempt) {
            if (attempt == kMostAttempts)
                raise(shownName, WholeFileError::Step::Create,
                      QStringLiteral("não foi possível criar a pasta temporária"));
            m_priv = randomTemporary(folder, stem);
            if (::mkdir(m_priv.constData(), 0700) != 0) {
                if (errno == EEXIST) continue;
                raise(shownName, WholeFileError::Step::Create, SystemErrorText(errno));
            }
            const QByteArray lock = inside(m_priv, kLock);
            m_lock = ::open(lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (m_lock < 0) {
                const int error = errno;
                if (error == ENOENT) continue; // a clean-up took the empty folder
                ::rmdir(m_priv.constData());
                raise(shownName, WholeFileError::Step::Create, SystemErrorText(error));
            }
            // A clean-up that holds it, or has removed it, in the moment between making and locking it
            // takes the folder: another is made.
            struct stat st;
            if (!hold(m_lock, true) || ::fstat(m_lock, &st) != 0 || st.st_nlink == 0) {
                ::close(m_lock);
                m_lock = -1;
            }
        }
    }
    ~Place() {
        removePrivate(m_priv);
        ::close(m_lock);
    }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    const QByteArray& folder() const { return m_folder; }
    const QByteArray& priv() const { return m_priv; }
    const QString& shownName() const { return m_shownName; }
    QByteArray newName(char kind) { return kind + QByteArray::number(++m_count); }

    // The file at path (of this folder) kept under a name of the private folder; empty where there is
    // no file, or no hard links.
    QByteArray keep(const QByteArray& path) {
        const QByteArray name = newName('k');
        return ::link(path.constData(), inside(m_priv, name).constData()) == 0 ? name : QByteArray();
    }

    void writeJournal(const QByteArray& text) {
        const QByteArray path = inside(m_priv, kJournal);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        int error = fd < 0 ? errno : writeAll(fd, text.constData(), text.size());
        if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
        if (fd >= 0) ::close(fd);
        if (error != 0) raise(m_shownName, WholeFileError::Step::Commit, SystemErrorText(error));
        syncFolder(QFile::decodeName(m_priv));
    }
    void beginUndo() { ::rename(inside(m_priv, kJournal).constData(), inside(m_priv, kUndo).constData()); }

  private:
    QByteArray m_folder;
    QByteArray m_priv;
    QString m_shownName;
    int m_lock = -1;
    int m_count = 0;
};

WholeFileSet::WholeFileSet() = default;

WholeFileSet::~WholeFileSet() {
    m_files.clear(); // their temporaries first
    m_places.clear();
}

void WholeFileSet::setStepHook(int (*hook)(int step)) {
    g_stepHook = hook;
}

WholeFileSet::Place& WholeFileSet::placeFor(const QString& folder, const QString& stem,
                                            const QString& shownName) {
    const QByteArray native = QFile::encodeName(folder);
    for (const auto& place : m_places)
        if (place->folder() == native) return *place;
    m_places.push_back(std::make_unique<Place>(folder, stem, shownName));
    return *m_places.back();
}

QByteArray WholeFileSet::newTemporary(const QString& folder, const QString& stem, const QString& shownName) {
    Place& place = placeFor(folder, stem, shownName);
    return inside(place.priv(), place.newName('n'));
}

WholeFile& WholeFileSet::add(const QString& nativePath, const QString& shownName) {
    // One file open at a time, whatever the size of the set: the earlier ones are closed (their
    // private folder keeps them from every clean-up) and opened again only if written again.
    for (const auto& file : m_files)
        file->park();
    m_files.push_back(std::unique_ptr<WholeFile>(new WholeFile(nativePath, shownName, this)));
    return *m_files.back();
}

void WholeFileSet::remove(const QString& nativePath, const QString& shownName) {
    const QByteArray path = QFile::encodeName(nativePath);
    const QString shown = shownName.isEmpty() ? nativePath : shownName;
    // A link goes itself; the file it names stays.
    struct stat st;
    if (::lstat(path.constData(), &st) == 0 && !S_ISLNK(st.st_mode))
        if (const int error = refusal(path))
            raise(shown, WholeFileError::Step::Create, SystemErrorText(error));
    m_removed.push_back({path, shown});
}

void WholeFileSet::commit() {
    // Every new file on the disk, one open at a time.
    for (const auto& file : m_files) {
        file->prepare();
        file->park();
    }
    // The journal of each folder, and the earlier files kept, before the first rename.
    std::vector<Step> steps;
    for (const auto& file : m_files) {
        const QFileInfo info(file->m_path);
        Place& place = placeFor(info.absolutePath(), temporaryStem(info.fileName()), file->m_shownName);
        Step s;
        s.folder = place.folder();
        s.priv = place.priv();
        s.inner = file->m_temporary.mid(file->m_temporary.lastIndexOf('/') + 1);
        s.target = QFile::encodeName(info.fileName());
        const QByteArray target = inside(s.folder, s.target);
        s.old = identityOf(target);
        if (s.old.exists) s.kept = place.keep(target);
        struct stat st;
        if (::stat(file->m_temporary.constData(), &st) != 0) file->fail(SystemErrorText(errno));
        s.newInode = st.st_ino;
        s.file = file.get();
        s.shownName = file->m_shownName;
        steps.push_back(s);
    }
    for (const Removed& removed : m_removed) {
        const QFileInfo info(QFile::decodeName(removed.path));
        Place& place = placeFor(info.absolutePath(), temporaryStem(info.fileName()), removed.shownName);
        Step s;
        s.removal = true;
        s.folder = place.folder();
        s.priv = place.priv();
        s.target = QFile::encodeName(info.fileName());
        const QByteArray target = inside(s.folder, s.target);
        s.old = identityOf(target);
        if (s.old.exists) s.kept = place.keep(target);
        s.newInode = 0;
        s.shownName = removed.shownName;
        steps.push_back(s);
    }
    for (const auto& place : m_places) {
        QByteArray journal;
        for (const Step& s : steps)
            if (s.priv == place->priv()) journal += journalLine(s);
        place->writeJournal(journal + "end\n");
    }

    // The renames, then the removals. One that fails undoes the steps taken.
    for (size_t i = 0; i < steps.size(); ++i) {
        int error = g_stepHook ? g_stepHook(int(i) + 1) : 0;
        if (error == 0) error = forward(steps[i], false);
        if (error == 0) continue;
        for (const auto& place : m_places)
            place->beginUndo();
        backwardAll(steps);
        if (steps[i].file) steps[i].file->fail(SystemErrorText(error));
        raise(steps[i].shownName, WholeFileError::Step::Commit, SystemErrorText(error));
    }
    for (const auto& file : m_files)
        file->finish();
    QSet<QString> folders;
    for (const auto& place : m_places)
        folders.insert(QFile::decodeName(place->folder()));
    m_places.clear();
    for (const QString& folder : folders)
        syncFolder(folder);
}
