#include "wholefile.h"

#include "systemerrors.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <climits>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "<name>.~vedir.XXXXXXXXXXXX.tmp": a mark of this program and twelve random letters or digits, a
// name that no other program's file has.
const QString kTemporaryMark = QStringLiteral(".~vedir.");
const QString kTemporaryEnd = QStringLiteral(".tmp");
constexpr int kRandomLetters = 12;
constexpr qsizetype kLongestName = 255; // bytes of one name in a folder, on the file systems of Linux
constexpr int kMostLinks = 40;          // as the system follows them in a path
constexpr int kMostAttempts = 100;

qsizetype addedToStem() {
    return kTemporaryMark.size() + kRandomLetters + kTemporaryEnd.size();
}

// The start of the temporaries' names: the file's name, shortened where a temporary's name would
// otherwise be too long for the folder.
QString temporaryStem(const QString& fileName) {
    QString stem = fileName;
    while (!stem.isEmpty() && QFile::encodeName(stem).size() + addedToStem() > kLongestName)
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
    return stem;
}

bool isTemporaryOf(const QString& entry, const QString& stem) {
    if (stem.isEmpty() || entry.size() != stem.size() + addedToStem()) return false;
    if (!entry.startsWith(stem + kTemporaryMark) || !entry.endsWith(kTemporaryEnd)) return false;
    for (qsizetype i = stem.size() + kTemporaryMark.size(), n = 0; n < kRandomLetters; ++i, ++n) {
        const char16_t c = entry[i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return false;
    }
    return true;
}

// A new temporary's name for a file of the folder.
QByteArray randomTemporary(const QString& folder, const QString& stem) {
    static const char kLetters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    QString letters;
    for (int i = 0; i < kRandomLetters; ++i)
        letters += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
    return QFile::encodeName(QDir(folder).filePath(stem + kTemporaryMark + letters + kTemporaryEnd));
}

// The file that a save of path replaces: the end of the chain of links that path may be (0), or the
// system's reason why there is none. A name that cannot be looked at ends the chain: creating the
// temporary beside it then gives the reason.
int followLinks(QString& path) {
    for (int links = 0;; ++links) {
        const QByteArray native = QFile::encodeName(path);
        struct stat st;
        if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
        if (links == kMostLinks) return ELOOP;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(native.constData(), target.data(), size_t(target.size()));
        if (n < 0) return errno;
        if (n >= target.size()) return ENAMETOOLONG;
        target.truncate(n);
        const QString next = QFile::decodeName(target);
        path = next.startsWith(u'/') ? next : path.left(path.lastIndexOf(u'/') + 1) + next;
    }
}

// Why the file at path may not be replaced (or removed), or 0. See the header: no write permission
// bit at all refuses it even to a process that the system lets write anything.
int refusal(const QByteArray& path) {
    struct stat st;
    if (::stat(path.constData(), &st) != 0) return 0; // a new file
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if ((st.st_mode & 0222) == 0) return EACCES;
    if (::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        return errno;
    return 0;
}

// Whether the name still is the file open at fd.
bool sameFile(int fd, const QByteArray& path) {
    struct stat opened, named;
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The lock of a range over the whole file, of this open description.
bool lockWhole(int fd, short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

// Holds a file with both locks (see the header); false only when another holds it. A file system
// without locks of a kind lets the file go unlocked.
bool hold(int fd, bool writable) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
    return lockWhole(fd, writable ? F_WRLCK : F_RDLCK) || (errno != EAGAIN && errno != EACCES);
}

// A lease, when it is broken, signals its holder: SIGIO by default, which ends the process. Leases are
// taken only where the signal they send instead, SIGURG, is ignored as by default.
bool quietLeases(int fd) {
    struct sigaction current {};
    if (::sigaction(SIGURG, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
        (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN))
        return false;
    return ::fcntl(fd, F_SETSIG, SIGURG) == 0;
}

// Whether no other process holds the file open at fd (its only opening here): this process takes both
// locks and, where the system grants it, a write lease; all of them last until fd is closed.
bool heldByNobody(int fd, bool writable) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
    if (!lockWhole(fd, writable ? F_WRLCK : F_RDLCK)) return false;
    // Refused for another reason than a process that has the file open: the locks decide.
    return !quietLeases(fd) || ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 || errno != EAGAIN;
}

// Opens a file to hold it or to see who holds it: for reading and writing where this process may (its
// write lock then meets every other lock), for reading else. Never follows a link, never waits.
int openToHold(const QByteArray& path, bool& writable) {
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.constData(), O_RDWR | kFlags);
    writable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = ::open(path.constData(), O_RDONLY | kFlags);
    return fd;
}

// Removes the temporaries of earlier saves of the file that no living process holds.
void removeLeftTemporaries(const QString& folder, const QString& stem) {
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (!isTemporaryOf(entry, stem)) continue;
        const QByteArray path = QFile::encodeName(dir.filePath(entry));
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        bool writable = false;
        const int fd = openToHold(path, writable);
        if (fd < 0) continue;
        // Renamed or replaced meanwhile: no longer this temporary.
        if (heldByNobody(fd, writable) && sameFile(fd, path)) ::unlink(path.constData());
        ::close(fd); // lets the locks and the lease go
    }
}

// Puts the folder's entries on the disk, the new names among them.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

[[noreturn]] void raise(const QString& shownName, WholeFileError::Step step, const QString& reason) {
    const QString name = u'"' + shownName + u'"';
    if (reason.isEmpty())
        throw WholeFileError(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(name), step, reason);
    throw WholeFileError(QStringLiteral("Não foi possível gravar o arquivo %1: %2.").arg(name, reason), step,
                         reason);
}

} // namespace

// Writes to the temporary's descriptor through a buffer, and keeps the system's reason of a failure.
class WholeFile::Device : public QIODevice {
  public:
    explicit Device(int fd) : m_fd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    int error() const { return m_error; }
    // Writes out the buffer; false (with error()) when the system refuses.
    bool flushBuffer() {
        for (qsizetype done = 0; m_error == 0 && done < m_buffer.size();) {
            const ssize_t n = ::write(m_fd, m_buffer.constData() + done, size_t(m_buffer.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                m_error = n < 0 ? errno : ENOSPC;
            else
                done += n;
        }
        m_buffer.clear();
        return m_error == 0;
    }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        if (m_error != 0) return -1;
        m_buffer.append(data, size);
        if (m_buffer.size() >= kBufferSize && !flushBuffer()) return -1;
        return size;
    }

  private:
    static constexpr qsizetype kBufferSize = 1 << 16;
    const int m_fd; // the WholeFile's
    int m_error = 0;
    QByteArray m_buffer;
};

WholeFile::WholeFile(const QString& nativePath, const QString& shownName)
    : m_path(nativePath), m_shownName(shownName.isEmpty() ? nativePath : shownName) {
    // Refused before anything is made, not at the rename.
    if (const int error = followLinks(m_path)) fail(SystemErrorText(error));
    const QByteArray path = QFile::encodeName(m_path);
    if (const int error = refusal(path)) fail(SystemErrorText(error));
    const QFileInfo target(m_path);
    const QString folder = target.absolutePath();
    const QString stem = temporaryStem(target.fileName());
    removeLeftTemporaries(folder, stem);

    // Nobody reads the new content whom the old file would not let (see the header).
    struct stat old;
    const mode_t mode = ::stat(path.constData(), &old) == 0 ? (old.st_mode & S_IRUSR) | S_IWUSR : 0666;
    for (int attempt = 0; m_fd < 0; ++attempt) {
        m_temporary = randomTemporary(folder, stem);
        m_fd = ::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (m_fd < 0) {
            const int error = errno;
            m_temporary.clear();
            if (error == EEXIST && attempt < kMostAttempts) continue;
            fail(SystemErrorText(error));
        }
        // Held before anything is written. A clean-up of another save that holds it in the moment
        // between creating and locking it may remove it, or has removed it already (it has no name
        // then): it is left to that clean-up, or removed here, and another is taken.
        struct stat st;
        const bool held = !hold(m_fd, true);
        if (held || ::fstat(m_fd, &st) != 0 || st.st_nlink == 0) {
            if (held && sameFile(m_fd, m_temporary)) ::unlink(m_temporary.constData());
            ::close(m_fd);
            m_fd = -1;
            m_temporary.clear();
            if (attempt >= kMostAttempts) fail(QStringLiteral("não foi possível criar o arquivo temporário"));
        }
    }
    m_step = WholeFileError::Step::Write;
}

WholeFile::~WholeFile() {
    discard();
}

void WholeFile::discard() {
    m_device.reset();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty()) ::unlink(m_temporary.constData());
    m_temporary.clear();
}

void WholeFile::fail(const QString& why) {
    const QString reason =
        why.isEmpty() && m_device && m_device->error() != 0 ? SystemErrorText(m_device->error()) : why;
    discard();
    raise(m_shownName, m_step, reason);
}

QString WholeFile::temporaryPath() const {
    return QFile::decodeName(m_temporary);
}

QIODevice& WholeFile::device() {
    if (m_fd < 0) fail(SystemErrorText(EBADF));
    if (!m_device) m_device = std::make_unique<Device>(m_fd);
    return *m_device;
}

void WholeFile::write(const char* data, qsizetype size) {
    if (device().write(data, size) != size) fail();
}

void WholeFile::prepare() {
    if (m_fd < 0) fail(SystemErrorText(EBADF));
    if (m_prepared) return;
    if (m_device && (m_device->error() != 0 || !m_device->flushBuffer())) fail();
    m_step = WholeFileError::Step::Commit;
    // Written where it is (a writer that replaced it would leave this descriptor on a lost file).
    if (!sameFile(m_fd, m_temporary))
        fail(QStringLiteral("o arquivo temporário foi trocado durante a gravação"));
    // The file may have been protected meanwhile.
    const QByteArray path = QFile::encodeName(m_path);
    if (const int error = refusal(path)) fail(SystemErrorText(error));
    // The new file takes the owner (where this process may give it) and the permissions of the old one.
    struct stat opened, old;
    if (::fstat(m_fd, &opened) != 0) fail(SystemErrorText(errno));
    if (::stat(path.constData(), &old) == 0) {
        if (old.st_uid != opened.st_uid || old.st_gid != opened.st_gid) {
            // Where this process may not give it, another owner's file becomes ours.
            const int given = ::fchown(m_fd, old.st_uid, old.st_gid);
            Q_UNUSED(given);
        }
        (void)::fchmod(m_fd, old.st_mode & 07777);
    }
    // A file system that cannot sync (EINVAL) has nothing to put on the disk.
    if (::fsync(m_fd) != 0 && errno != EINVAL) fail(SystemErrorText(errno));
    m_prepared = true;
}

int WholeFile::takeName() {
    if (::rename(m_temporary.constData(), QFile::encodeName(m_path).constData()) != 0) return errno;
    m_temporary.clear(); // it is the file now
    return 0;
}

void WholeFile::finish() {
    ::close(m_fd);
    m_fd = -1;
    m_device.reset();
}

void WholeFile::commit() {
    prepare();
    if (const int error = takeName()) fail(SystemErrorText(error));
    finish();
    syncFolder(QFileInfo(m_path).absolutePath());
}

void WholeFile::replace(const QString& nativePath, const QByteArray& bytes, const QString& shownName) {
    WholeFile file(nativePath, shownName);
    file.write(bytes);
    file.commit();
}

void WholeFile::removeLeftovers(const QString& nativePath) {
    QString path = nativePath;
    if (followLinks(path) != 0) return;
    const QFileInfo target(path);
    removeLeftTemporaries(target.absolutePath(), temporaryStem(target.fileName()));
}

// ---- Sets ----

namespace {

// A file that a set replaces or removes, kept under a temporary's name (a hard link, held as a
// temporary is) until the set is in place, to be put back when the set fails midway.
class KeptFile {
  public:
    explicit KeptFile(const QByteArray& path) : m_path(path) {
        struct stat st;
        m_existed = ::lstat(path.constData(), &st) == 0;
        if (!m_existed) return;
        const QFileInfo info(QFile::decodeName(path));
        const QString stem = temporaryStem(info.fileName());
        for (int attempt = 0; attempt < kMostAttempts && m_copy.isEmpty(); ++attempt) {
            const QByteArray copy = randomTemporary(info.absolutePath(), stem);
            if (::link(path.constData(), copy.constData()) == 0)
                m_copy = copy;
            else if (errno != EEXIST)
                return; // no hard links here: it cannot be put back
        }
        if (m_copy.isEmpty()) return;
        bool writable = false;
        m_fd = S_ISREG(st.st_mode) ? openToHold(m_copy, writable) : -1;
        if (m_fd >= 0) hold(m_fd, writable);
    }
    ~KeptFile() {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_copy.isEmpty()) ::unlink(m_copy.constData());
    }
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

    // The earlier file under its name again; where there was none, no file.
    void putBack() {
        if (!m_existed)
            ::unlink(m_path.constData());
        else if (!m_copy.isEmpty() && ::rename(m_copy.constData(), m_path.constData()) == 0)
            m_copy.clear();
    }

  private:
    QByteArray m_path;
    QByteArray m_copy; // empty: nothing kept
    bool m_existed = false;
    int m_fd = -1;
};

} // namespace

WholeFileSet::WholeFileSet() = default;
WholeFileSet::~WholeFileSet() = default;

WholeFile& WholeFileSet::add(const QString& nativePath, const QString& shownName) {
    m_files.push_back(std::make_unique<WholeFile>(nativePath, shownName));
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
    for (const auto& file : m_files)
        file->prepare();
    std::vector<std::unique_ptr<KeptFile>> kept;
    for (const auto& file : m_files)
        kept.push_back(std::make_unique<KeptFile>(QFile::encodeName(file->m_path)));
    for (const Removed& removed : m_removed)
        kept.push_back(std::make_unique<KeptFile>(removed.path));
    auto putBack = [&](size_t done) {
        for (size_t i = done; i-- > 0;)
            kept[i]->putBack();
    };
    size_t done = 0;
    for (const auto& file : m_files) {
        if (const int error = file->takeName()) {
            putBack(done);
            file->fail(SystemErrorText(error));
        }
        ++done;
    }
    for (const Removed& removed : m_removed) {
        if (::unlink(removed.path.constData()) != 0 && errno != ENOENT) {
            const int error = errno;
            putBack(done);
            raise(removed.shownName, WholeFileError::Step::Commit, SystemErrorText(error));
        }
        ++done;
    }
    QSet<QString> folders;
    for (const auto& file : m_files) {
        file->finish();
        folders.insert(QFileInfo(file->m_path).absolutePath());
    }
    for (const Removed& removed : m_removed)
        folders.insert(QFileInfo(QFile::decodeName(removed.path)).absolutePath());
    for (const QString& folder : folders)
        syncFolder(folder);
}
