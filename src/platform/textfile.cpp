#include "textfile.h"

#include "cp1252.h"
#include "errors.h"
#include "systemerrors.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// The lock file that earlier versions kept in the folder; the lock is now the folder's own.
const char* const kOldLockName = ".vedir.lock";
constexpr qsizetype kBufferSize = 1 << 16;
qint64 g_freeBytes = -1;

QString temporaryName(const QString& path) {
    return path +
           QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}
} // namespace

TextFileChannel::~TextFileChannel() {
    discard();
}

void TextFileChannel::discard() {
    m_buffer.clear();
    if (m_file.isOpen()) {
        m_file.close();
        m_file.remove();
    }
    m_file.setFileName(QString());
}

void TextFileChannel::fail(const QString& what, const QString& reason) {
    if (m_file.isOpen()) m_file.close();
    if (!m_file.fileName().isEmpty()) m_file.remove();
    m_file.setFileName(QString());
    m_buffer.clear();
    throw FileError(
        QStringLiteral("Erro de entrada/saída ao %1 o arquivo \"%2\": %3").arg(what, m_path, reason));
}

void TextFileChannel::rewrite(const QString& nativePath) {
    if (m_file.isOpen()) close();
    m_path = nativePath;
    m_buffer.clear();
    // A folder under the name would only show at the rename; refuse it where the file is created.
    if (QFileInfo(nativePath).isDir()) fail(QStringLiteral("criar"), SystemErrorText(EISDIR));
    // A name of its own in the file's folder, so that the rename at the close stays on one disk.
    for (int tentativa = 0;; ++tentativa) {
        m_file.setFileName(temporaryName(nativePath));
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) break;
        if (tentativa == 10 || !QFileInfo::exists(m_file.fileName())) {
            const QString reason = FileErrorText(m_file);
            m_file.setFileName(QString());
            fail(QStringLiteral("criar"), reason);
        }
    }
    m_buffer.reserve(kBufferSize + 4096);
}

void TextFileChannel::writeLine(const QString& line) {
    if (!m_file.isOpen())
        throw FileError(QStringLiteral("Erro de entrada/saída: nenhum arquivo aberto para escrita."));
    cp1252::encodeAppend(line, m_buffer);
    m_buffer.append("\r\n", 2);
    if (m_buffer.size() >= kBufferSize) flush();
}

void TextFileChannel::flush() {
    if (m_buffer.isEmpty()) return;
    // Straight to the descriptor, so that a failure reports the system's own reason (a full disk).
    const char* dados = m_buffer.constData();
    qsizetype faltam = m_buffer.size();
    const bool cabe = g_freeBytes < 0 || faltam <= g_freeBytes;
    if (!cabe) faltam = g_freeBytes;
    while (faltam > 0) {
        const ssize_t escritos = ::write(m_file.handle(), dados, size_t(faltam));
        if (escritos < 0 && errno == EINTR) continue;
        if (escritos <= 0) fail(QStringLiteral("gravar"), SystemErrorText(escritos < 0 ? errno : ENOSPC));
        dados += escritos;
        faltam -= escritos;
    }
    if (g_freeBytes >= 0) g_freeBytes -= dados - m_buffer.constData();
    if (!cabe) fail(QStringLiteral("gravar"), SystemErrorText(ENOSPC));
    m_buffer.clear();
}

void TextFileChannel::close() {
    if (!m_file.isOpen()) return;
    flush();
    // On disk before it takes the name: a crash never leaves a short file under the name.
    if (::fsync(m_file.handle()) != 0 && errno != EINVAL && errno != EROFS)
        fail(QStringLiteral("fechar"), SystemErrorText(errno));
    m_file.close();
    if (m_file.error() != QFileDevice::NoError) fail(QStringLiteral("fechar"), FileErrorText(m_file));
    const QByteArray de = QFile::encodeName(m_file.fileName());
    const QByteArray para = QFile::encodeName(m_path);
    if (::rename(de.constData(), para.constData()) != 0)
        fail(QStringLiteral("fechar"), SystemErrorText(errno));
    m_file.setFileName(QString());
}

void TextFileChannel::removeLeftovers(const QString& nativeFolder) {
    static const QRegularExpression temporary(QStringLiteral("^.+\\.[tT][xX][tT]\\.[0-9a-f]{8}\\.tmp$"));
    const QDir pasta(nativeFolder);
    const QStringList nomes = pasta.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& nome : nomes)
        if (temporary.match(nome).hasMatch() || nome == QLatin1String(kOldLockName))
            QFile::remove(pasta.filePath(nome));
}

void TextFileChannel::simulateFullDisk(qint64 freeBytes) {
    g_freeBytes = freeBytes < 0 ? -1 : freeBytes;
}

FolderLock::Result FolderLock::lock(const QString& nativeFolder) {
    unlock();
    // The lock is taken on the folder itself, so nothing is made in it. It belongs to this open
    // description of the folder: another process, or another FolderLock of this one, opens its own and
    // is refused; the system lets it go when the descriptor closes, also when the process is killed.
    const int fd = ::open(QFile::encodeName(nativeFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Result::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int erro = errno;
        ::close(fd);
        return erro == EWOULDBLOCK ? Result::Busy : Result::Failed;
    }
    m_fd = fd;
    return Result::Locked;
}

void FolderLock::unlock() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
}
