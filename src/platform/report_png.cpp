// Pictures: one PNG file per page, saved as one set, each page marked as this program's own.
#include "report_output.h"

#include "report_output_p.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Report {

namespace {

// The mark: an iTXt chunk right after the header, keyword "VED - IR", its text uncompressed and
// untranslated: the page's file name in its set ("Scan_3.png": the set "Scan", page 3). It names the
// page as it was written, so a page renamed since, or copied under another page's name, is no longer
// taken for the page of that name.
const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
const QByteArray kMarkKeyword("VED - IR");
constexpr qsizetype kHeaderEnd = 8 + 8 + 13 + 4; // the signature and the IHDR chunk
constexpr quint32 kMaxMark = 1024;               // a keyword, its flags and a file name of 255 bytes fit

quint32 crc32(const QByteArray& bytes) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = table[(c ^ uchar(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray bigEndian(quint32 v) {
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char(v >> (24 - 8 * i));
    return out;
}

quint32 readBigEndian(const QByteArray& bytes, qsizetype at) {
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = v << 8 | uchar(bytes[at + i]);
    return v;
}

QByteArray markData(const QString& pageName) {
    // keyword, NUL, compression flag 0 and method 0, an empty language tag and translated keyword
    return kMarkKeyword + QByteArray("\0\0\0\0\0", 5) + pageName.toUtf8();
}

// A page as a PNG file carrying its mark; empty when the picture cannot be encoded.
QByteArray markedPng(const QImage& page, const QString& pageName) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!page.save(&buffer, "PNG") || !png.startsWith(kPngSignature) || png.size() < kHeaderEnd ||
        png.mid(12, 4) != "IHDR")
        return {};
    const QByteArray typed = "iTXt" + markData(pageName);
    png.insert(kHeaderEnd, bigEndian(quint32(typed.size() - 4)) + typed + bigEndian(crc32(typed)));
    return png;
}

// Reads up to size bytes from the start of an open file; fewer at its end or on an error.
QByteArray readHead(int fd, qsizetype size) {
    QByteArray out(size, '\0');
    qsizetype got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out.data() + got, size_t(size - got), got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    out.truncate(got);
    return out;
}

// Whether the file at path is a page that this program wrote under the name pageName: a plain file
// that starts with a PNG header and the mark. Reads only those first bytes, whatever the file's size;
// a link is followed only when asked, and nothing that is not a plain file is opened for reading (a
// pipe of that name would wait for a writer).
bool isOwnPage(const QString& path, const QString& pageName, bool followLinks) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) return false;
    struct stat st;
    bool own = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const QByteArray head = readHead(fd, kHeaderEnd + 8);
        const QByteArray expected = markData(pageName);
        if (head.size() == kHeaderEnd + 8 && head.startsWith(kPngSignature) && head.mid(12, 4) == "IHDR" &&
            readBigEndian(head, 8) == 13 && head.mid(kHeaderEnd + 4, 4) == "iTXt" &&
            readBigEndian(head, kHeaderEnd) == quint32(expected.size()) && expected.size() <= kMaxMark) {
            const QByteArray chunk = readHead(fd, kHeaderEnd + 8 + expected.size() + 4).mid(kHeaderEnd + 4);
            own = chunk.size() == 4 + expected.size() + 4 && chunk.mid(4, expected.size()) == expected &&
                  readBigEndian(chunk, 4 + expected.size()) == crc32(chunk.left(4 + expected.size()));
        }
    }
    ::close(fd);
    return own;
}

QString pageBase(const QString& path) {
    QString base = path;
    if (base.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) base.chop(4);
    return base;
}

QString pagePath(const QString& base, int page) {
    return base + u'_' + QString::number(page) + QStringLiteral(".png");
}

} // namespace

QStringList PngPagesOfOthers(const QString& path, int pageCount) {
    const QString base = pageBase(path);
    QStringList others;
    for (int i = 1; i <= pageCount; ++i) {
        const QString file = pagePath(base, i);
        // What a save would replace: the file at the end of a link (a link that names no file is made
        // one), and any file that is not a folder, which the save could not replace.
        const QFileInfo info(file);
        if (!info.exists() || info.isDir()) continue;
        if (!isOwnPage(file, info.fileName(), true)) others.append(file);
    }
    return others;
}

QStringList SavePng(const Document& doc, const QString& path, double dpi) {
    const QString base = pageBase(path);
    // The pages are one set: all of them take their names, or none does (see WholeFileSet).
    WholeFileSet pages;
    QStringList files;
    for (int i = 0; i < doc.pageCount(); ++i) {
        const QString file = pagePath(base, i + 1);
        WholeFile& out = pages.add(file);
        const QByteArray png = markedPng(RenderPage(doc, i, dpi), QFileInfo(file).fileName());
        if (png.isEmpty()) out.fail();
        out.write(png);
        files.append(file);
    }
    // The pages of an earlier save of this name beyond the new count go with it, and so does what
    // killed saves left of them (names that start as theirs). Only the pages this program wrote go:
    // a file of a page's name without the page's mark (another program's picture, any other file, a
    // page of a build that did not mark its pages) stays, and so do links and all that is not a plain
    // file.
    const QFileInfo info(base);
    const QRegularExpression numbered(
        QStringLiteral("^%1_([1-9][0-9]{0,8})\\.png").arg(QRegularExpression::escape(info.fileName())));
    const QDir folder(info.absolutePath());
    QSet<QString> beyond;
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch page = numbered.match(entry);
        if (!page.hasMatch() || page.captured(1).toInt() <= doc.pageCount()) continue;
        beyond.insert(folder.filePath(page.captured(0)));
        if (page.capturedLength(0) == entry.size() && isOwnPage(folder.filePath(entry), entry, false))
            pages.remove(folder.filePath(entry));
    }
    for (const QString& page : beyond)
        WholeFile::removeLeftovers(page);
    pages.commit();
    return files;
}

} // namespace Report
