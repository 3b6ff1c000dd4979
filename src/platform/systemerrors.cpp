#include "systemerrors.h"

#include <QCoreApplication>
#include <QFileDevice>

#include <cerrno>
#include <cstring>

namespace {

struct Reason {
    int code;
    const char* qtText; // the text Qt writes itself for this number (untranslated), or null
    const char* portuguese;
};

// Every reason that opening, reading, writing, syncing, renaming or removing a file or making a folder
// can give. Qt writes a few of them itself, in English, and takes the rest from strerror().
const Reason kReasons[] = {
    {EPERM, nullptr, "operação não permitida"},
    {ENOENT, "No such file or directory", "arquivo ou pasta inexistente"},
    {EINTR, nullptr, "operação interrompida"},
    {EIO, nullptr, "falha de leitura ou gravação no disco"},
    {ENXIO, nullptr, "dispositivo ou endereço inexistente"},
    {EBADF, nullptr, "o arquivo não está aberto para esta operação"},
    {EAGAIN, nullptr, "recurso temporariamente indisponível"},
    {ENOMEM, nullptr, "memória insuficiente"},
    {EACCES, "Permission denied", "permissão negada"},
    {EBUSY, nullptr, "o dispositivo ou recurso está ocupado"},
    {EEXIST, nullptr, "o arquivo já existe"},
    {EXDEV, nullptr, "a origem e o destino estão em discos diferentes"},
    {ENODEV, nullptr, "dispositivo inexistente"},
    {ENOTDIR, nullptr, "uma parte do caminho não é uma pasta"},
    {EISDIR, "file to open is a directory", "o caminho é uma pasta"},
    {EINVAL, nullptr, "argumento inválido"},
    {ENFILE, nullptr, "há arquivos abertos demais no sistema"},
    {EMFILE, "Too many open files", "há arquivos abertos demais neste programa"},
    {ETXTBSY, nullptr, "o arquivo está em uso por um programa em execução"},
    {EFBIG, nullptr, "arquivo grande demais"},
    {ENOSPC, "No space left on device", "não há espaço livre no disco"},
    {ESPIPE, nullptr, "o arquivo não permite posicionamento"},
    {EROFS, nullptr, "o sistema de arquivos é somente leitura"},
    {EMLINK, nullptr, "vínculos demais para o arquivo"},
    {EPIPE, nullptr, "a conexão com o destino foi interrompida"},
    {ENAMETOOLONG, nullptr, "o nome do arquivo é longo demais"},
    {ENOLCK, nullptr, "não há travas de arquivo disponíveis"},
    {ENOSYS, nullptr, "função não disponível neste sistema"},
    {ENOTEMPTY, nullptr, "a pasta não está vazia"},
    {ELOOP, nullptr, "vínculos simbólicos demais no caminho"},
    {ENOMEDIUM, nullptr, "não há mídia no dispositivo"},
    {EOVERFLOW, nullptr, "valor grande demais para o arquivo"},
    {ETIMEDOUT, nullptr, "o tempo de espera se esgotou"},
    {ESTALE, nullptr, "o arquivo na rede não está mais disponível"},
    {EOPNOTSUPP, nullptr, "operação não suportada"},
    {ECANCELED, nullptr, "operação cancelada"},
    {EDQUOT, nullptr, "cota de disco excedida"},
    {-1, "Unknown error", "erro desconhecido"}, // what Qt writes where it has no number
};

// Every way the reason may have been written: the C library's text in this process's language, Qt's
// own text, and Qt's text as a loaded translation gives it.
bool writtenAs(const Reason& r, const QString& text) {
    if (text == QString::fromLocal8Bit(std::strerror(r.code))) return true;
    if (!r.qtText) return false;
    const QString qt = QString::fromLatin1(r.qtText);
    return text.compare(qt, Qt::CaseInsensitive) == 0 ||
           text == QCoreApplication::translate("QIODevice", r.qtText);
}

} // namespace

QString SystemErrorText(int code) {
    for (const Reason& r : kReasons)
        if (r.code == code) return QString::fromUtf8(r.portuguese);
    return QStringLiteral("erro do sistema número %1").arg(code);
}

QString SystemErrorText(const QString& systemText) {
    // A message of several lines, as a database's: each line on its own ("-No such file or directory").
    if (systemText.contains(u'\n')) {
        QStringList lines = systemText.split(u'\n');
        for (QString& line : lines)
            line = SystemErrorText(line);
        return lines.join(u'\n');
    }
    const QString text = systemText.trimmed();
    for (const Reason& r : kReasons)
        if (writtenAs(r, text)) return QString::fromUtf8(r.portuguese);
    // A reason after a colon ("<what failed>: <reason>") or a dash ("-<reason>").
    const qsizetype colon = text.lastIndexOf(QLatin1String(": "));
    const qsizetype start = colon > 0 ? colon + 2 : text.startsWith(u'-') ? 1 : -1;
    if (start > 0) {
        const QString tail = text.mid(start);
        for (const Reason& r : kReasons)
            if (writtenAs(r, tail)) return text.left(start) + QString::fromUtf8(r.portuguese);
    }
    return systemText;
}

QString FileErrorText(const QFileDevice& file) {
    return SystemErrorText(file.errorString());
}
