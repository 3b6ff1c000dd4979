#include "wholefile.h"

#include "systemerrors.h"
#include "wholefile_parts.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include <dirent.h>

#include <fcntl.h>
#include <sys/acl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <acl/libacl.h>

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

bool isTemporaryOf(const QString& entry, const QString& stem) {
    if (stem.isEmpty() || entry.size() != stem.size() + addedToStem()) return false;
    if (!entry.startsWith(stem + kTemporaryMark) || !entry.endsWith(kTemporaryEnd)) return false;
    for (qsizetype i = stem.size() + kTemporaryMark.size(), n = 0; n < kRandomLetters; ++i, ++n) {
        const char16_t c = entry[i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return false;
    }
    return true;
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

// The lock of a range over the whole file, of this open description.
bool lockWhole(int fd, short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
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

// Removes the temporaries of earlier saves of the file that no living process holds, and settles the
// private folders of sets that killed saves left.
void removeLeftTemporaries(const QString& folder, const QString& stem) {
    // Read straight from the folder and picked by the start of the name: a set of a thousand files
    // looks at its folder once for each of them.
    const QByteArray start = QFile::encodeName(stem + kTemporaryMark);
    QStringList entries;
    if (DIR* dir = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent* entry = ::readdir(dir))
            if (::strncmp(entry->d_name, start.constData(), size_t(start.size())) == 0)
                entries << QFile::decodeName(entry->d_name);
        ::closedir(dir);
    }
    const QDir dir(folder);
    for (const QString& entry : entries) {
        if (!isTemporaryOf(entry, stem)) continue;
        const QByteArray path = QFile::encodeName(dir.filePath(entry));
        struct stat st;
        if (::lstat(path.constData(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            wholefile::settleLeftSet(path);
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        bool writable = false;
        const int fd = wholefile::openToHold(path, writable);
        if (fd < 0) continue;
        // Renamed or replaced meanwhile: no longer this temporary.
        if (wholefile::heldByNobody(fd, writable) && wholefile::sameFile(fd, path))
            ::unlink(path.constData());
        ::close(fd); // lets the locks and the lease go
    }
}

bool noAcls(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// Gives the file open at fd the access ACL of the file at oldPath (0), or the system's reason why not.
// Where the file system keeps no ACLs the mode alone says who may use a file: nothing to do. A plain
// ACL (owner, group, others) is set too, so that the new file keeps no entry that it took from the
// folder's default ACL.
int copyAccessAcl(const QByteArray& oldPath, int fd) {
    acl_t acl = ::acl_get_file(oldPath.constData(), ACL_TYPE_ACCESS);
    if (!acl) return noAcls(errno) ? 0 : errno;
    int error = ::acl_set_fd(fd, acl) == 0 ? 0 : errno;
    mode_t equivalent = 0;
    if (error != 0 && ::acl_equiv_mode(acl, &equivalent) == 0 && noAcls(error)) error = 0;
    ::acl_free(acl);
    return error;
}

} // namespace

namespace wholefile {

QString temporaryStem(const QString& fileName) {
    QString stem = fileName;
    while (!stem.isEmpty() && QFile::encodeName(stem).size() + addedToStem() > kLongestName)
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
    return stem;
}

QByteArray randomTemporary(const QString& folder, const QString& stem) {
    static const char kLetters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    QString letters;
    for (int i = 0; i < kRandomLetters; ++i)
        letters += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
    return QFile::encodeName(QDir(folder).filePath(stem + kTemporaryMark + letters + kTemporaryEnd));
}

// No write permission bit at all refuses a file even to a process that the system lets write anything.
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

bool sameFile(int fd, const QByteArray& path) {
    struct stat opened, named;
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// A file system without locks of a kind lets the file go unlocked.
bool hold(int fd, bool writable) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
    return lockWhole(fd, writable ? F_WRLCK : F_RDLCK) || (errno != EAGAIN && errno != EACCES);
}

// This process takes both locks and, where the system grants it, a write lease; all of them last
// until fd is closed.
bool heldByNobody(int fd, bool writable) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
    if (!lockWhole(fd, writable ? F_WRLCK : F_RDLCK)) return false;
    // Refused for another reason than a process that has the file open: the locks decide.
    return !quietLeases(fd) || ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 || errno != EAGAIN;
}

// For reading and writing where this process may (its write lock then meets every other lock), for
// reading else. Never follows a link, never waits.
int openToHold(const QByteArray& path, bool& writable) {
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.constData(), O_RDWR | kFlags);
    writable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = ::open(path.constData(), O_RDONLY | kFlags);
    return fd;
}

void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

int writeAll(int fd, const char* data, qsizetype size) {
    for (qsizetype done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        done += n;
    }
    return 0;
}

void raise(const QString& shownName, WholeFileError::Step step, const QString& reason) {
    const QString name = u'"' + shownName + u'"';
    if (reason.isEmpty())
        throw WholeFileError(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(name), step, reason);
    throw WholeFileError(QStringLiteral("Não foi possível gravar o arquivo %1: %2.").arg(name, reason), step,
                         reason);
}

} // namespace wholefile

using namespace wholefile;

// Writes to the temporary through a buffer, and keeps the system's reason of a failure. A file of a
// set may have been closed meanwhile (see WholeFileSet): it is opened again to take the bytes.
class WholeFile::Device : public QIODevice {
  public:
    explicit Device(WholeFile& file) : m_file(file) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    int error() const { return m_error; }
    // Writes out the buffer; false (with error()) when the system refuses.
    bool flushBuffer() {
        const int fd = m_buffer.isEmpty() || m_error != 0 ? -1 : m_file.openedFd();
        if (fd < 0 && m_error == 0 && !m_buffer.isEmpty()) m_error = errno;
        if (m_error == 0) m_error = writeAll(fd, m_buffer.constData(), m_buffer.size());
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
    WholeFile& m_file;
    int m_error = 0;
    QByteArray m_buffer;
};

WholeFile::WholeFile(const QString& nativePath, const QString& shownName)
    : WholeFile(nativePath, shownName, nullptr) {}

WholeFile::WholeFile(const QString& nativePath, const QString& shownName, WholeFileSet* set)
    : m_path(nativePath), m_shownName(shownName.isEmpty() ? nativePath : shownName), m_inSet(set != nullptr) {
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
    if (set) {
        // In the set's private folder, which the set holds.
        m_temporary = set->newTemporary(folder, stem, m_shownName);
        m_fd = ::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (m_fd < 0) {
            const int error = errno;
            m_temporary.clear();
            fail(SystemErrorText(error));
        }
    }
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

int WholeFile::openedFd() {
    if (m_fd >= 0) return m_fd;
    if (!m_inSet || m_temporary.isEmpty()) {
        errno = EBADF;
        return -1;
    }
    // A file of a set that was closed (see park()): only its own set's private folder holds it.
    m_fd = ::open(m_temporary.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    return m_fd;
}

void WholeFile::park() {
    if (m_fd < 0) return;
    if (m_device) m_device->flushBuffer(); // a failure stays in the device for the commit
    ::close(m_fd);
    m_fd = -1;
}

QString WholeFile::temporaryPath() const {
    return QFile::decodeName(m_temporary);
}

QIODevice& WholeFile::device() {
    if (openedFd() < 0) fail(SystemErrorText(errno));
    if (!m_device) m_device = std::make_unique<Device>(*this);
    return *m_device;
}

void WholeFile::write(const char* data, qsizetype size) {
    if (device().write(data, size) != size) fail();
}

void WholeFile::prepare() {
    if (openedFd() < 0) fail(SystemErrorText(errno));
    if (m_prepared) return;
    if (m_device && (m_device->error() != 0 || !m_device->flushBuffer())) fail();
    m_step = WholeFileError::Step::Commit;
    // Written where it is (a writer that replaced it would leave this descriptor on a lost file).
    if (!sameFile(m_fd, m_temporary))
        fail(QStringLiteral("o arquivo temporário foi trocado durante a gravação"));
    // The file may have been protected meanwhile.
    const QByteArray path = QFile::encodeName(m_path);
    if (const int error = refusal(path)) fail(SystemErrorText(error));
    // The new file takes the owner (where this process may give it), the access ACL and the permissions
    // of the old one, in that order: the mode's group bits are the ACL's mask, so that until the ACL is
    // there they would give the file's group what the mask allows, more than the old file may.
    struct stat opened, old;
    if (::fstat(m_fd, &opened) != 0) fail(SystemErrorText(errno));
    if (::stat(path.constData(), &old) == 0) {
        if (old.st_uid != opened.st_uid || old.st_gid != opened.st_gid) {
            // Where this process may not give it, another owner's file becomes ours.
            const int given = ::fchown(m_fd, old.st_uid, old.st_gid);
            Q_UNUSED(given);
        }
        if (const int error = copyAccessAcl(path, m_fd)) fail(SystemErrorText(error));
        (void)::fchmod(m_fd, old.st_mode & 07777);
    }
    // A file system that cannot sync (EINVAL) has nothing to put on the disk.
    if (::fsync(m_fd) != 0 && errno != EINVAL) fail(SystemErrorText(errno));
    m_prepared = true;
}

void WholeFile::finish() {
    m_temporary.clear(); // it is the file now
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_device.reset();
}

void WholeFile::commit() {
    prepare();
    if (::rename(m_temporary.constData(), QFile::encodeName(m_path).constData()) != 0)
        fail(SystemErrorText(errno));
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
