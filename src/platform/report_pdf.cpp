// The PDF writer.
#include "report_output.h"

#include "report_output_p.h"

#include "platform/cp1252.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QMap>
#include <QPainter>

#include <cmath>
#include <numeric>

namespace Report {

using namespace detail;

// Written by hand rather than through QPdfWriter, which always embeds its fonts: the texts use the
// TrueType fonts by name (Arial, "Arial,Bold", ...) with the ANSI (WinAnsi) encoding and their
// widths, embedding none, so the file stays small and its text is found by any reader's search;
// pictures are JPEG at quality 25 (Flate where no JPEG writer is present); nothing is encrypted.

namespace {

constexpr double kPtPerMm = 72.0 / 25.4;

QByteArray num(double v) {
    if (std::abs(v) < 0.0005) return "0";
    QByteArray s = QByteArray::number(v, 'f', 3);
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.')) s.chop(1);
    return s;
}

QByteArray rgb(const QColor& c) {
    const QColor x = c.toRgb();
    return num(x.redF()) + ' ' + num(x.greenF()) + ' ' + num(x.blueF());
}

// A text string of the document information, UTF-16 with its byte order mark, in hex.
QByteArray infoText(const QString& text) {
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

QByteArray deflate(const QByteArray& data) {
    return qCompress(data, 9).mid(4); // qCompress puts the plain size before the zlib stream
}

QVector<double> dashPattern(Qt::PenStyle style) {
    switch (style) {
    case Qt::DashLine:
        return {4, 2};
    case Qt::DotLine:
        return {1, 2};
    case Qt::DashDotLine:
        return {4, 2, 1, 2};
    case Qt::DashDotDotLine:
        return {4, 2, 1, 2, 1, 2};
    default:
        return {};
    }
}

class PdfFile {
  public:
    int reserve() {
        m_offsets.append(-1);
        return int(m_offsets.size());
    }

    void object(int id, const QByteArray& body) {
        m_offsets[id - 1] = m_out.size();
        m_out += QByteArray::number(id) + " 0 obj\n" + body + "\nendobj\n";
    }

    void stream(int id, const QByteArray& dict, const QByteArray& data) {
        m_offsets[id - 1] = m_out.size();
        m_out += QByteArray::number(id) + " 0 obj\n<<" + dict + " /Length " +
                 QByteArray::number(data.size()) + ">>\nstream\n" + data + "\nendstream\nendobj\n";
    }

    QByteArray finish(int root, int info) {
        QByteArray head = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        const qsizetype xref = head.size() + m_out.size();
        QByteArray tail = "xref\n0 " + QByteArray::number(m_offsets.size() + 1) + "\n0000000000 65535 f \n";
        for (qint64 at : m_offsets)
            tail += QByteArray::number(head.size() + at).rightJustified(10, '0') + " 00000 n \n";
        tail += "trailer\n<</Size " + QByteArray::number(m_offsets.size() + 1) + " /Root " +
                QByteArray::number(root) + " 0 R /Info " + QByteArray::number(info) + " 0 R>>\nstartxref\n" +
                QByteArray::number(xref) + "\n%%EOF\n";
        return head + m_out + tail;
    }

  private:
    QByteArray m_out;
    QVector<qint64> m_offsets;
};

struct PdfFont {
    QByteArray resource; // F1, F2, ...
    int id = 0;
};

// The font object of a family and style: its name, the WinAnsi encoding, the widths of codes 32 to 255
// and a descriptor without a font file.
QByteArray fontObject(PdfFile& pdf, const FontSpec& spec, QByteArray& baseName, QVector<int>& glyphWidths) {
    QFont font(spec.family);
    font.setPixelSize(1000); // one unit a thousandth of the em, the unit of PDF widths
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF fm(font);
    baseName = QString(spec.family).remove(u' ').toLatin1();
    if (spec.bold || spec.italic)
        baseName += spec.bold && spec.italic ? ",BoldItalic" : spec.bold ? ",Bold" : ",Italic";
    QByteArray widths = "[";
    double widest = 0;
    for (int code = 32; code <= 255; ++code) {
        const char byte = char(code);
        const QString ch = cp1252::decode(&byte, 1);
        const double w = ch[0].unicode() < 0x20 || (ch[0].unicode() >= 0x80 && ch[0].unicode() < 0xA0)
                             ? fm.horizontalAdvance(u' ')
                             : fm.horizontalAdvance(ch);
        widest = std::max(widest, w);
        glyphWidths.append(qRound(w));
        widths += QByteArray::number(qRound(w)) + (code % 16 == 15 ? "\n" : " ");
    }
    widths.chop(1);
    widths += ']';
    int flags = 32; // non-symbolic
    if (spec.italic) flags |= 64;
    const int descriptor = pdf.reserve();
    pdf.object(descriptor,
               "<</Type /FontDescriptor /FontName /" + baseName + " /Flags " + QByteArray::number(flags) +
                   " /FontBBox [-665 " + QByteArray::number(-qRound(fm.descent())) + ' ' +
                   QByteArray::number(qRound(widest)) + ' ' + QByteArray::number(qRound(fm.ascent())) +
                   "] /ItalicAngle " + (spec.italic ? "-12" : "0") + " /Ascent " +
                   QByteArray::number(qRound(fm.ascent())) + " /Descent " +
                   QByteArray::number(-qRound(fm.descent())) + " /CapHeight " +
                   QByteArray::number(qRound(fm.capHeight())) + " /StemV " + (spec.bold ? "120" : "80") +
                   ">>");
    return "<</Type /Font /Subtype /TrueType /BaseFont /" + baseName +
           " /FirstChar 32 /LastChar 255 /Encoding /WinAnsiEncoding /Widths " + widths + " /FontDescriptor " +
           QByteArray::number(descriptor) + " 0 R>>";
}

// A picture on white paper as a JPEG of quality 25, or as deflated RGB where JPEG cannot be written.
QByteArray imageObject(const QImage& image, QByteArray& data) {
    QImage flat(image.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        p.drawImage(0, 0, image);
    }
    const QByteArray size =
        " /Width " + QByteArray::number(flat.width()) + " /Height " + QByteArray::number(flat.height());
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (flat.save(&buffer, "JPEG", 25))
        return "/Type /XObject /Subtype /Image" + size +
               " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode";
    QByteArray raw;
    raw.reserve(qsizetype(flat.width()) * flat.height() * 3);
    for (int y = 0; y < flat.height(); ++y)
        raw.append(reinterpret_cast<const char*>(flat.constScanLine(y)), qsizetype(flat.width()) * 3);
    data = deflate(raw);
    return "/Type /XObject /Subtype /Image" + size +
           " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode";
}

} // namespace

void SavePdf(const Document& doc, const QString& path) {
    QVector<int> all(doc.pageCount());
    std::iota(all.begin(), all.end(), 0);
    detail::SavePdfPages(doc, all, path);
}

void detail::SavePdfPages(const Document& doc, const QVector<int>& sequence, const QString& path) {
    PdfFile pdf;
    const int catalog = pdf.reserve();
    const int pagesId = pdf.reserve();
    const int resources = pdf.reserve();
    const int info = pdf.reserve();
    const double pageW = doc.pageSize.width() * kPtPerMm, pageH = doc.pageSize.height() * kPtPerMm;

    QMap<QByteArray, PdfFont> fonts;             // family and style -> font
    QHash<QByteArray, QVector<int>> glyphWidths; // font resource -> widths of codes 32 to 255, in 1/1000 em
    QHash<qint64, QByteArray> images;            // picture -> its resource name
    QByteArray fontResources, imageResources;
    auto fontFor = [&](const FontSpec& spec) -> QByteArray {
        const QByteArray key = spec.family.toUtf8() + '|' + char('0' + spec.bold) + char('0' + spec.italic);
        auto it = fonts.find(key);
        if (it == fonts.end()) {
            PdfFont f;
            f.resource = "F" + QByteArray::number(fonts.size() + 1);
            f.id = pdf.reserve();
            QByteArray base;
            QVector<int> widths;
            pdf.object(f.id, fontObject(pdf, spec, base, widths));
            glyphWidths.insert(f.resource, widths);
            fontResources += " /" + f.resource + ' ' + QByteArray::number(f.id) + " 0 R";
            it = fonts.insert(key, f);
        }
        return it->resource;
    };
    auto imageFor = [&](const QImage& image) -> QByteArray {
        auto it = images.find(image.cacheKey());
        if (it == images.end()) {
            const QByteArray name = "Im" + QByteArray::number(images.size() + 1);
            QByteArray data;
            const QByteArray dict = imageObject(image, data);
            const int id = pdf.reserve();
            pdf.stream(id, dict, data);
            imageResources += " /" + name + ' ' + QByteArray::number(id) + " 0 R";
            it = images.insert(image.cacheKey(), name);
        }
        return *it;
    };

    // Each page of the sequence is a page object of its own (a page object has one place in the page
    // tree); a page that comes again shares the first one's contents.
    auto pageObject = [&](int contents) {
        const int pageId = pdf.reserve();
        pdf.object(pageId, "<</Type /Page /Parent " + QByteArray::number(pagesId) + " 0 R /MediaBox [0 0 " +
                               num(pageW) + ' ' + num(pageH) + "] /Resources " +
                               QByteArray::number(resources) + " 0 R /Contents " +
                               QByteArray::number(contents) + " 0 R>>");
        return pageId;
    };
    QByteArray kids;
    QHash<int, int> drawn; // page -> its contents, written once however often the page comes
    for (const int index : sequence) {
        auto known = drawn.constFind(index);
        if (known != drawn.cend()) {
            kids += QByteArray::number(pageObject(*known)) + " 0 R ";
            continue;
        }
        const Page& page = doc.pages[index];
        QByteArray c;
        double scaling = 100; // the horizontal scaling (Tz) in force: it lasts from one text to the next
        for (const DrawItem& d : page.items) {
            const QRectF r(d.rect.x() * kPtPerMm, d.rect.y() * kPtPerMm, d.rect.width() * kPtPerMm,
                           d.rect.height() * kPtPerMm);
            switch (d.kind) {
            case DrawItem::Kind::Text: {
                if (d.text.isEmpty()) break;
                const double baseline = pageH - r.top() - Ascent(d.font) * kPtPerMm;
                const QByteArray bytes = cp1252::encode(d.text);
                const QByteArray font = fontFor(d.font);
                // A text spans the width that the layout measured, which takes kerning into account
                // ("TA" in "DATA" sits closer); the file's glyph widths know no kerning. The text is
                // therefore scaled to its measured width, so that it ends where it ends on screen: a
                // text followed closely by another ("DATA/HORA DA GERAÇÃO:" and the date) would else run
                // into it, and a reader of the file would take both for one word.
                const double wordSpacing = d.wordSpacing * kPtPerMm;
                const QVector<int> widths = glyphWidths.value(font);
                double natural = 0;
                for (const char b : bytes)
                    natural += widths.value(std::max(0, uchar(b) - 32));
                natural = natural * d.font.pointSize / 1000 + wordSpacing * bytes.count(' ');
                double next =
                    natural > 0 && r.width() > 0 ? std::clamp(100 * r.width() / natural, 80.0, 120.0) : 100;
                if (std::abs(next - 100) < 0.05) next = 100;
                c += "BT /" + font + ' ' + num(d.font.pointSize) + " Tf " + num(wordSpacing) + " Tw ";
                if (std::abs(next - scaling) >= 0.001) c += num(next) + " Tz ";
                scaling = next;
                c += rgb(d.color) + " rg 1 0 0 1 " + num(r.left()) + ' ' + num(baseline) + " Tm <" +
                     bytes.toHex().toUpper() + "> Tj ET\n";
                break;
            }
            case DrawItem::Kind::Line: {
                const double w = std::max(0.01, d.penWidth) * kPtPerMm;
                QByteArray dash = "[";
                for (double part : dashPattern(d.penStyle))
                    dash += num(part * w) + ' ';
                if (dash.size() > 1) dash.chop(1);
                dash += ']';
                c += "q " + num(w) + " w 0 J " + dash + " 0 d " + rgb(d.color) + " RG " + num(r.left()) +
                     ' ' + num(pageH - r.top()) + " m " + num(r.right()) + ' ' + num(pageH - r.bottom()) +
                     " l S Q\n";
                break;
            }
            case DrawItem::Kind::Box:
                c += "q " + rgb(d.color) + " rg " + num(r.left()) + ' ' + num(pageH - r.bottom()) + ' ' +
                     num(r.width()) + ' ' + num(r.height()) + " re f Q\n";
                break;
            case DrawItem::Kind::Image:
                if (d.image.isNull()) break;
                c += "q " + num(r.width()) + " 0 0 " + num(r.height()) + ' ' + num(r.left()) + ' ' +
                     num(pageH - r.bottom()) + " cm /" + imageFor(d.image) + " Do Q\n";
                break;
            }
        }
        const int contents = pdf.reserve();
        pdf.stream(contents, "/Filter /FlateDecode", deflate(c));
        drawn.insert(index, contents);
        kids += QByteArray::number(pageObject(contents)) + " 0 R ";
    }
    kids.chop(1);
    pdf.object(resources, "<</ProcSet [/PDF /Text /ImageC] /Font <<" + fontResources + ">> /XObject <<" +
                              imageResources + ">>>>");
    pdf.object(pagesId,
               "<</Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(sequence.size()) + ">>");
    pdf.object(catalog, "<</Type /Catalog /Pages " + QByteArray::number(pagesId) + " 0 R>>");
    pdf.object(info,
               "<</Title " + infoText(doc.name) + " /Creator " + infoText(QStringLiteral("VED - IR")) + ">>");
    writeWhole(path, pdf.finish(catalog, info));
}

} // namespace Report
