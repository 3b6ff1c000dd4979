#include "wholefile.h"

#include "systemerrors.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kTemporaryMark = QStringLiteral(".~");
const QString kTemporaryEnd = QStringLiteral(".tmp");
constexpr int kRandomLetters = 6;
constexpr qsizetype kLongestName = 255; // bytes of one name in a folder, on the file systems of Linux

// The start of the temporaries' names: the file's name, shortened where a temporary's name would
// otherwise be too long for the folder.
QString temporaryStem(const QString& fileName) {
    const qsizetype added = kTemporaryMark.size() + kRandomLetters + kTemporaryEnd.size();
    QString stem = fileName;
    while (!stem.isEmpty() && QFile::encodeName(stem).size() + added > kLongestName)
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
    return stem;
}

bool isTemporaryOf(const QString& entry, const QString& stem) {
    if (stem.isEmpty()) return false;
    if (entry.size() != stem.size() + kTemporaryMark.size() + kRandomLetters + kTemporaryEnd.size())
        return false;
    if (!entry.startsWith(stem + kTemporaryMark) || !entry.endsWith(kTemporaryEnd)) return false;
    for (qsizetype i = stem.size() + kTemporaryMark.size(), n = 0; n < kRandomLetters; ++i, ++n) {
        const char16_t c = entry[i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return false;
    }
    return true;
}

// Removes the temporaries of earlier saves of the file that no living process holds.
void removeLeftTemporaries(const QString& folder, const QString& stem) {
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (!isTemporaryOf(entry, stem)) continue;
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(entry));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat opened, named;
        // Held: a save is under way. Renamed or replaced meanwhile: no longer this temporary.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
            ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino)
            ::unlink(path.constData());
        ::close(fd);
    }
}

// Puts the folder's entries on the disk, the new name among them.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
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
    const QFileInfo info(nativePath);
    // Refused before anything is written, not at the rename.
    if (info.isDir()) fail(SystemErrorText(EISDIR));
    // A link is followed: the file it names is replaced, the link stays.
    if (info.isSymLink() && info.exists()) m_path = info.canonicalFilePath();
    const QFileInfo target(m_path);
    const QString folder = target.absolutePath();
    const QString stem = temporaryStem(target.fileName());
    removeLeftTemporaries(folder, stem);

    static const char kLetters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; m_fd < 0; ++attempt) {
        QString letters;
        for (int i = 0; i < kRandomLetters; ++i)
            letters += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
        m_temporary =
            QFile::encodeName(QDir(folder).filePath(stem + kTemporaryMark + letters + kTemporaryEnd));
        m_fd = ::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            const int error = errno;
            m_temporary.clear();
            if (error == EEXIST && attempt < 100) continue;
            fail(SystemErrorText(error));
        }
        // Locked before anything is written. A clean-up of another save that removed it in the moment
        // between creating and locking leaves it without a name (or holds it): take another. Where the
        // file system has no locks, no clean-up removes anything either, and the save goes on.
        struct stat st;
        const bool held = ::flock(m_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (held || ::fstat(m_fd, &st) != 0 || st.st_nlink == 0) {
            ::close(m_fd);
            m_fd = -1;
            m_temporary.clear();
            if (attempt >= 100) fail(QStringLiteral("não foi possível criar o arquivo temporário"));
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
    const QString name = u'"' + m_shownName + u'"';
    if (reason.isEmpty())
        throw WholeFileError(QStringLiteral("Não foi possível gravar o arquivo %1.").arg(name), m_step,
                             reason);
    throw WholeFileError(QStringLiteral("Não foi possível gravar o arquivo %1: %2.").arg(name, reason),
                         m_step, reason);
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

void WholeFile::commit() {
    if (m_fd < 0) fail(SystemErrorText(EBADF));
    if (m_device && (m_device->error() != 0 || !m_device->flushBuffer())) fail();
    m_step = WholeFileError::Step::Commit;
    // Written where it is (a writer that replaced it would leave this descriptor on a lost file).
    struct stat opened, named;
    if (::fstat(m_fd, &opened) != 0) fail(SystemErrorText(errno));
    if (::lstat(m_temporary.constData(), &named) != 0) fail(SystemErrorText(errno));
    if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        fail(QStringLiteral("o arquivo temporário foi trocado durante a gravação"));
    // The new file keeps the owner (where this process may give it) and the permissions of the old one.
    const QByteArray path = QFile::encodeName(m_path);
    struct stat old;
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
    if (::rename(m_temporary.constData(), path.constData()) != 0) fail(SystemErrorText(errno));
    m_temporary.clear(); // it is the file now
    ::close(m_fd);
    m_fd = -1;
    syncFolder(QFileInfo(m_path).absolutePath());
}

void WholeFile::replace(const QString& nativePath, const QByteArray& bytes, const QString& shownName) {
    WholeFile file(nativePath, shownName);
    file.write(bytes);
    file.commit();
}

QString WholeFile::fileOfTemporary(const QString& name) {
    const qsizetype added = kTemporaryMark.size() + kRandomLetters + kTemporaryEnd.size();
    const QString stem = name.left(name.size() - added);
    return name.size() > added && isTemporaryOf(name, stem) ? stem : QString();
}
