#include "textfile.h"

#include "cp1252.h"
#include "errors.h"
#include "systemerrors.h"
#include "wholefile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qsizetype kBufferSize = 1 << 16;
qint64 g_freeBytes = -1;
} // namespace

TextFileChannel::TextFileChannel() = default;

TextFileChannel::~TextFileChannel() {
    discard();
}

void TextFileChannel::discard() {
    m_buffer.clear();
    m_file.reset(); // not committed: its temporary goes
}

void TextFileChannel::fail(const WholeFileError& error) {
    discard();
    static const char* const kWhat[] = {"criar", "gravar", "fechar"};
    const QString what = QString::fromLatin1(kWhat[static_cast<int>(error.step())]);
    const QString reason = error.reason().isEmpty() ? SystemErrorText(EIO) : error.reason();
    throw FileError(
        QStringLiteral("Erro de entrada/saída ao %1 o arquivo \"%2\": %3.").arg(what, m_path, reason));
}

void TextFileChannel::rewrite(const QString& nativePath) {
    if (m_file) close();
    m_path = nativePath;
    m_buffer.clear();
    try {
        m_file = std::make_unique<WholeFile>(nativePath);
    } catch (const WholeFileError& e) {
        fail(e);
    }
    m_buffer.reserve(kBufferSize + 4096);
}

void TextFileChannel::writeLine(const QString& line) {
    if (!m_file)
        throw FileError(QStringLiteral("Erro de entrada/saída: nenhum arquivo aberto para escrita."));
    cp1252::encodeAppend(line, m_buffer);
    m_buffer.append("\r\n", 2);
    if (m_buffer.size() >= kBufferSize) flush();
}

void TextFileChannel::flush() {
    if (m_buffer.isEmpty()) return;
    const bool cabe = g_freeBytes < 0 || m_buffer.size() <= g_freeBytes;
    const qsizetype escritos = cabe ? m_buffer.size() : g_freeBytes;
    try {
        m_file->write(m_buffer.constData(), escritos);
        if (g_freeBytes >= 0) g_freeBytes -= escritos;
        if (!cabe) m_file->fail(SystemErrorText(ENOSPC));
    } catch (const WholeFileError& e) {
        fail(e);
    }
    m_buffer.clear();
}

void TextFileChannel::close() {
    if (!m_file) return;
    flush();
    try {
        // On disk before it takes the name: a crash never leaves a short file under the name.
        m_file->commit();
    } catch (const WholeFileError& e) {
        fail(e);
    }
    m_file.reset();
}

void TextFileChannel::removeLeftovers(const QString& nativeFolder, const QStringList& fileNames) {
    const QDir pasta(nativeFolder);
    for (const QString& nome : fileNames)
        WholeFile::removeLeftovers(pasta.filePath(nome));
}

void TextFileChannel::simulateFullDisk(qint64 freeBytes) {
    g_freeBytes = freeBytes < 0 ? -1 : freeBytes;
}

FolderLock::Result FolderLock::lock(const QString& nativeFolder) {
    unlock();
    // The lock is taken on the folder itself, so nothing is made in it. It belongs to this open
    // description of the folder: another process, or another FolderLock of this one, opens its own and
    // is refused; the system lets it go when the descriptor closes, also when the process is killed.
    m_failure.clear();
    const int fd = ::open(QFile::encodeName(nativeFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        m_failure = SystemErrorText(errno);
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int erro = errno;
        ::close(fd);
        return erro == EWOULDBLOCK ? Result::Busy : Result::NoLocks;
    }
    m_fd = fd;
    return Result::Locked;
}

QString FolderLock::make(const QString& nativeFolder, QString* failedFolder) {
    // A trailing separator would make the system follow a link at the end of the name itself.
    QString atual = nativeFolder;
    while (atual.size() > 1 && atual.endsWith(u'/'))
        atual.chop(1);
    int erro = 0;
    for (int vinculos = 0;;) {
        const QByteArray pasta = QFile::encodeName(atual);
        if (::mkdir(pasta.constData(), 0777) == 0) return {};
        erro = errno;
        if (erro != EEXIST) break;
        struct stat st;
        if (::stat(pasta.constData(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
        // mkdir does not follow a symbolic link at the end of the name: the folder is made where the
        // link leads, as a file is created at the end of a link, and the link stays.
        if (::lstat(pasta.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        if (++vinculos > 40) {
            // A loop of links leads nowhere: the name itself is what cannot be made.
            if (failedFolder) *failedFolder = nativeFolder;
            return SystemErrorText(ELOOP);
        }
        QByteArray alvo(PATH_MAX, '\0');
        const ssize_t n = ::readlink(pasta.constData(), alvo.data(), alvo.size());
        if (n < 0) {
            erro = errno;
            break;
        }
        alvo.truncate(n);
        QString destino = QFile::decodeName(alvo);
        // A relative link leads from the folder that holds it.
        if (!destino.startsWith(u'/')) destino = QFileInfo(atual).path() + u'/' + destino;
        while (destino.size() > 1 && destino.endsWith(u'/'))
            destino.chop(1);
        atual = destino;
    }
    if (failedFolder) *failedFolder = atual;
    return SystemErrorText(erro);
}

void FolderLock::unlock() {
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
}
