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
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qsizetype kBufferSize = 1 << 16;
const char* const kLockName = ".vedir.lock";
qint64 g_freeBytes = -1;

QString temporaryName(const QString& path) {
    return path +
           QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}
} // namespace

TextFileChannel::~TextFileChannel() {
    if (m_file.isOpen()) {
        m_file.close();
        m_file.remove();
    }
}

void TextFileChannel::fail(const QString& what, const QString& reason) {
    if (m_file.isOpen()) m_file.close();
    if (!m_file.fileName().isEmpty()) m_file.remove();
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
        if (temporary.match(nome).hasMatch()) QFile::remove(pasta.filePath(nome));
}

void TextFileChannel::simulateFullDisk(qint64 freeBytes) {
    g_freeBytes = freeBytes < 0 ? -1 : freeBytes;
}

FolderLock::Result FolderLock::lock(const QString& nativeFolder) {
    unlock();
    const QByteArray caminho = QFile::encodeName(QDir(nativeFolder).filePath(QString::fromLatin1(kLockName)));
    // The lock goes with the open file: the system drops it when the process ends. A holder removes
    // the file before it lets go, so a lock taken on a file that is no longer under the name is taken
    // again on the new one.
    for (int tentativa = 0; tentativa < 100; ++tentativa) {
        const int fd = ::open(caminho.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return Result::Failed;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int erro = errno;
            ::close(fd);
            return erro == EWOULDBLOCK ? Result::Busy : Result::Failed;
        }
        struct stat aberto {
        }, nomeado{};
        if (::fstat(fd, &aberto) == 0 && ::stat(caminho.constData(), &nomeado) == 0 &&
            aberto.st_dev == nomeado.st_dev && aberto.st_ino == nomeado.st_ino) {
            m_fd = fd;
            m_path = caminho;
            return Result::Locked;
        }
        ::close(fd);
    }
    return Result::Failed;
}

void FolderLock::unlock() {
    if (m_fd < 0) return;
    ::unlink(m_path.constData());
    ::close(m_fd);
    m_fd = -1;
}
