// The report archive: the laid-out pages as they are, for the preview to open again.
#include "report_output.h"

#include "report_output_p.h"

#include "platform/errors.h"
#include "platform/systemerrors.h"

#include <QDataStream>
#include <QFile>

#include <cmath>
#include <cstring>

namespace Report {

using namespace detail;

namespace {
// The four bytes that open every archive; LoadArchive refuses any file whose first four bytes
// differ from these.
constexpr char kMagic[4] = {'V', 'R', 'A', 'F'};
// LoadArchive accepts only this exact value and converts nothing, so a file written with any other
// version number is refused as invalid.
constexpr quint16 kArchiveVersion = 1;
// These caps are checked against the counts read from a file before its loops run, so a damaged
// count ends with the invalid-file error instead of millions of reads.
constexpr qint32 kMaxPages = 1000000;
constexpr qint32 kMaxItems = 10000000;
// imageFromBytes refuses any picture wider or taller than this many pixels, which caps one decoded
// picture at 4000 × 4000 × 4 = 64,000,000 bytes.
constexpr int kMaxImageSide = 4000; // pictures are kept at 300 dpi at most (see the layout)

// A picture as its exact pixels: width, height, then the premultiplied ARGB rows, compressed.
QByteArray imageBytes(const QImage& image) {
    // A null picture is stored as an empty blob, and imageFromBytes turns an empty blob back into
    // a null picture.
    if (image.isNull()) return {};
    // One fixed format gives four bytes per pixel, so the loader can rebuild the picture in the
    // same format with rows of width × 4 bytes.
    const QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray pixels;
    pixels.reserve(qsizetype(img.width()) * img.height() * 4);
    // Scan lines may be padded past width × 4 bytes, so each row is copied on its own and only its
    // pixel bytes are kept: a 3 × 2 picture gives 24 bytes.
    for (int y = 0; y < img.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(img.constScanLine(y)), qsizetype(img.width()) * 4);
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // Fixing the stream version keeps the encoding identical on both ends; imageFromBytes sets the
    // same version.
    s.setVersion(QDataStream::Qt_6_0);
    s << qint32(img.width()) << qint32(img.height()) << qCompress(pixels);
    return out;
}

// Gives a null picture on any mismatch; LoadArchive then refuses the file only when the blob was
// not empty.
QImage imageFromBytes(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    qint32 w = 0, h = 0;
    QByteArray packed;
    s >> w >> h >> packed;
    if (s.status() != QDataStream::Ok || w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide)
        return {};
    // The plain pixel size the header must announce: a 3 × 2 picture needs 24 bytes.
    const qsizetype expected = qsizetype(w) * h * 4;
    // qCompress keeps the plain size in its first four bytes (big-endian): refuse a mismatch before
    // unpacking.
    if (packed.size() < 4 || ((qsizetype(uchar(packed[0])) << 24) | (uchar(packed[1]) << 16) |
                              (uchar(packed[2]) << 8) | uchar(packed[3])) != expected)
        return {};
    // The size is checked again after unpacking, because the header can agree while the compressed
    // data is short or corrupt; a failed qUncompress gives an empty array.
    const QByteArray pixels = qUncompress(packed);
    if (pixels.size() != expected) return {};
    // The bytes are copied row by row because the new picture's scan lines may be padded.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        memcpy(img.scanLine(y), pixels.constData() + qsizetype(y) * w * 4, size_t(w) * 4);
    return img;
}
} // namespace

// The whole file is built in memory and then written in one go; each item's fields are written in
// exactly the order in which LoadArchive reads them.
void SaveArchive(const Document& doc, const QString& path) {
    QByteArray bytes;
    {
        // The stream has its own block, so it is finished with bytes before they are written out.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out.writeRawData(kMagic, 4);
        out << kArchiveVersion << doc.name << doc.pageSize << qint32(doc.pageCount());
        for (const Page& page : doc.pages) {
            out << qint32(page.items.size());
            for (const DrawItem& d : page.items) {
                // Per item: kind byte, rect, text, the four font fields, colour, word spacing, pen
                // style as qint32, pen width, then the picture blob.
                out << quint8(d.kind) << d.rect << d.text << d.font.family << d.font.pointSize << d.font.bold
                    << d.font.italic << d.color << d.wordSpacing << qint32(d.penStyle) << d.penWidth
                    << imageBytes(d.image);
            }
        }
    }
    writeWhole(path, bytes);
}

// Throws FileError when the file cannot be opened and AppError, always with the same message, for
// any problem with the content; a document is returned only after every page has been read.
Document LoadArchive(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(
            QStringLiteral("Não foi possível ler o arquivo \"%1\": %2.").arg(path, FileErrorText(f)));
    const QString invalid = QStringLiteral("O arquivo %1 não é um arquivo de relatório válido.").arg(path);
    QDataStream in(&f);
    in.setVersion(QDataStream::Qt_6_0);
    char magic[4];
    if (in.readRawData(magic, 4) != 4 || memcmp(magic, kMagic, 4) != 0) throw AppError(invalid);
    quint16 version = 0;
    Document doc;
    qint32 pages = 0;
    in >> version;
    // The version is checked before anything else is read, since the layout of the rest depends on
    // it.
    if (version != kArchiveVersion) throw AppError(invalid);
    in >> doc.name >> doc.pageSize >> pages;
    // The stream status also catches a file cut short; the page size must lie above 0 and at most
    // 10000 mm on both sides.
    if (in.status() != QDataStream::Ok || pages < 0 || pages > kMaxPages || doc.pageSize.width() <= 0 ||
        doc.pageSize.height() <= 0 || doc.pageSize.width() > 10000 || doc.pageSize.height() > 10000)
        throw AppError(invalid);
    for (qint32 p = 0; p < pages; ++p) {
        qint32 count = 0;
        in >> count;
        if (in.status() != QDataStream::Ok || count < 0 || count > kMaxItems) throw AppError(invalid);
        Page page;
        for (qint32 i = 0; i < count; ++i) {
            DrawItem d;
            quint8 kind = 0;
            qint32 pen = 0;
            QByteArray png;
            in >> kind >> d.rect >> d.text >> d.font.family >> d.font.pointSize >> d.font.bold >>
                d.font.italic >> d.color >> d.wordSpacing >> pen >> d.penWidth >> png;
            d.image = imageFromBytes(png);
            // The kind must be one of the four DrawItem kinds (0 to 3), the pen style must lie
            // within Qt's range up to CustomDashLine, and the point size must be finite and in (0,
            // 1000]; NaN fails the isfinite test.
            if (in.status() != QDataStream::Ok || kind > quint8(DrawItem::Kind::Image) || pen < 0 ||
                pen > int(Qt::CustomDashLine) || !std::isfinite(d.font.pointSize) || d.font.pointSize <= 0 ||
                d.font.pointSize > 1000)
                throw AppError(invalid);
            d.kind = DrawItem::Kind(kind);
            d.penStyle = Qt::PenStyle(pen);
            // A non-empty blob that did not decode makes the whole file invalid, while an empty
            // blob is an item without a picture.
            if (!png.isEmpty() && d.image.isNull()) throw AppError(invalid);
            page.items.append(d);
        }
        doc.pages.append(page);
    }
    return doc;
}

} // namespace Report
