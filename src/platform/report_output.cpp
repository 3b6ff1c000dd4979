#include "report_output.h"

#include "platform/cp1252.h"
#include "platform/errors.h"
#include "platform/systemerrors.h"
#include "platform/wholefile.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>

#ifdef VEDIR_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace Report {

namespace {
constexpr double kUnitsPerMm = 100.0;

QRectF units(const QRectF& mm) {
    return QRectF(mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm,
                  mm.height() * kUnitsPerMm);
}

// The file is replaced only by a complete new one; a failure leaves any old file as it was.
void writeWhole(const QString& path, const QByteArray& bytes) {
    WholeFile::replace(path, bytes);
}

QPageSize pageSizeOf(const Document& doc) {
    return QPageSize(doc.pageSize, QPageSize::Millimeter);
}
} // namespace

// ---- Painting ----

void PaintPage(QPainter& painter, const Page& page, double pixelsPerMm, const QPointF& origin,
               const QVector<QRectF>& highlights, const QRectF& current) {
    painter.save();
    painter.translate(origin);
    const double k = pixelsPerMm / kUnitsPerMm;
    painter.scale(k, k);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    for (const QRectF& h : highlights)
        painter.fillRect(units(h), QColor(255, 235, 59));
    if (!current.isNull()) painter.fillRect(units(current), QColor(255, 152, 0));
    for (const DrawItem& d : page.items) {
        switch (d.kind) {
        case DrawItem::Kind::Text: {
            const QFont font = MakeFont(d.font, d.wordSpacing);
            painter.setFont(font);
            painter.setPen(d.color);
            const double ascent = QFontMetricsF(font).ascent();
            painter.drawText(QPointF(d.rect.left() * kUnitsPerMm, d.rect.top() * kUnitsPerMm + ascent),
                             d.text);
            break;
        }
        case DrawItem::Kind::Line: {
            QPen pen(d.color, std::max(1.0, d.penWidth * kUnitsPerMm));
            pen.setStyle(d.penStyle);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            const QRectF r = units(d.rect);
            painter.drawLine(QPointF(r.left(), r.top()), QPointF(r.right(), r.bottom()));
            break;
        }
        case DrawItem::Kind::Box:
            painter.fillRect(units(d.rect), d.color);
            break;
        case DrawItem::Kind::Image:
            painter.drawImage(units(d.rect), d.image);
            break;
        }
    }
    painter.restore();
}

QImage RenderPage(const Document& doc, int page, double dpi) {
    const double pxPerMm = dpi / 25.4;
    QImage img(qRound(doc.pageSize.width() * pxPerMm), qRound(doc.pageSize.height() * pxPerMm),
               QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    if (page >= 0 && page < doc.pages.size()) {
        QPainter p(&img);
        PaintPage(p, doc.pages[page], pxPerMm);
    }
    return img;
}

void PrintDocument(const Document& doc, QPrinter& printer) {
    printer.setDocName(doc.name);
    printer.setFullPage(true);
    printer.setPageSize(pageSizeOf(doc));
    printer.setPageOrientation(QPageLayout::Portrait);
    int from = printer.fromPage(), to = printer.toPage();
    if (from <= 0 || to <= 0) {
        from = 1;
        to = doc.pageCount();
    }
    to = std::min(to, doc.pageCount());
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        // Printing to a file: the report's own PDF, with the pages chosen.
        Document chosen = doc;
        chosen.pages = doc.pages.mid(from - 1, std::max(0, to - from + 1));
        SavePdf(chosen, printer.outputFileName());
        return;
    }
    QPainter painter;
    if (!painter.begin(&printer)) throw AppError(QStringLiteral("Não foi possível iniciar a impressão."));
    const double pxPerMm = printer.resolution() / 25.4;
    for (int i = from; i <= to; ++i) {
        if (i > from) printer.newPage();
        PaintPage(painter, doc.pages[i - 1], pxPerMm);
    }
    painter.end();
}

// ---- Formats ----

QVector<OutputFormatInfo> AvailableOutputFormats() {
    QVector<OutputFormatInfo> out{
        {OutputFormat::Pdf, QStringLiteral("Documento PDF (*.pdf)"), QStringLiteral("pdf")},
        {OutputFormat::Png, QStringLiteral("Imagens PNG, uma por página (*.png)"), QStringLiteral("png")},
        {OutputFormat::Html, QStringLiteral("Página HTML (*.html)"), QStringLiteral("html")},
        {OutputFormat::Rtf, QStringLiteral("Texto formatado RTF (*.rtf)"), QStringLiteral("rtf")},
    };
#ifdef VEDIR_HAVE_XLSXWRITER
    out.append({OutputFormat::Xlsx, QStringLiteral("Planilha Excel (*.xlsx)"), QStringLiteral("xlsx")});
#endif
    out.append(
        {OutputFormat::Archive, QStringLiteral("Arquivo de relatório (*.raf)"), QStringLiteral("raf")});
    return out;
}

QString DefaultOutputPath(OutputFormat format) {
    // The documents folder where there is one, else the home folder: the save starts in a folder that exists.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    switch (format) {
    case OutputFormat::Pdf:
        return folder + QStringLiteral("/Report.pdf");
    case OutputFormat::Png:
        return folder + QStringLiteral("/Report.png");
    case OutputFormat::Html:
        return folder + QStringLiteral("/Report.html");
    case OutputFormat::Rtf:
        return folder + QStringLiteral("/Report.rtf");
    case OutputFormat::Xlsx:
        return folder + QStringLiteral("/Report.xlsx");
    case OutputFormat::Archive:
        return folder + QStringLiteral("/ReportArchive.raf");
    }
    return folder + QStringLiteral("/Report.pdf");
}

QStringList SaveDocument(const Document& doc, OutputFormat format, const QString& path) {
    switch (format) {
    case OutputFormat::Pdf:
        SavePdf(doc, path);
        break;
    case OutputFormat::Png:
        return SavePng(doc, path);
    case OutputFormat::Html:
        SaveHtml(doc, path);
        break;
    case OutputFormat::Rtf:
        SaveRtf(doc, path);
        break;
    case OutputFormat::Xlsx:
        SaveXlsx(doc, path);
        break;
    case OutputFormat::Archive:
        SaveArchive(doc, path);
        break;
    }
    return {path};
}

// ---- PDF ----
//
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
    PdfFile pdf;
    const int catalog = pdf.reserve();
    const int pagesId = pdf.reserve();
    const int resources = pdf.reserve();
    const int info = pdf.reserve();
    const double pageW = doc.pageSize.width() * kPtPerMm, pageH = doc.pageSize.height() * kPtPerMm;

    QMap<QByteArray, PdfFont> fonts;  // family and style -> font
    QHash<QByteArray, QVector<int>> glyphWidths; // font resource -> widths of codes 32 to 255, in 1/1000 em
    QHash<qint64, QByteArray> images; // picture -> its resource name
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

    QByteArray kids;
    for (const Page& page : doc.pages) {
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
        const int pageId = pdf.reserve();
        pdf.object(pageId, "<</Type /Page /Parent " + QByteArray::number(pagesId) + " 0 R /MediaBox [0 0 " +
                               num(pageW) + ' ' + num(pageH) + "] /Resources " +
                               QByteArray::number(resources) + " 0 R /Contents " +
                               QByteArray::number(contents) + " 0 R>>");
        kids += QByteArray::number(pageId) + " 0 R ";
    }
    kids.chop(1);
    pdf.object(resources, "<</ProcSet [/PDF /Text /ImageC] /Font <<" + fontResources + ">> /XObject <<" +
                              imageResources + ">>>>");
    pdf.object(pagesId,
               "<</Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(doc.pageCount()) + ">>");
    pdf.object(catalog, "<</Type /Catalog /Pages " + QByteArray::number(pagesId) + " 0 R>>");
    pdf.object(info,
               "<</Title " + infoText(doc.name) + " /Creator " + infoText(QStringLiteral("VED - IR")) + ">>");
    writeWhole(path, pdf.finish(catalog, info));
}

// ---- PNG ----

QStringList SavePng(const Document& doc, const QString& path, double dpi) {
    QString base = path;
    if (base.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) base.chop(4);
    // The pages are one set: all of them take their names, or none does (see WholeFileSet).
    WholeFileSet pages;
    QStringList files;
    for (int i = 0; i < doc.pageCount(); ++i) {
        const QString file = base + u'_' + QString::number(i + 1) + QStringLiteral(".png");
        WholeFile& out = pages.add(file);
        if (!RenderPage(doc, i, dpi).save(&out.device(), "PNG")) out.fail();
        files.append(file);
    }
    // The pages of an earlier save of this name beyond the new count go with it, and so does what
    // killed saves left of them (names that start as theirs).
    const QFileInfo info(base);
    const QRegularExpression numbered(
        QStringLiteral("^%1_([1-9][0-9]{0,8})\\.png").arg(QRegularExpression::escape(info.fileName())));
    const QDir folder(info.absolutePath());
    QSet<QString> beyond;
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch page = numbered.match(entry);
        if (!page.hasMatch() || page.captured(1).toInt() <= doc.pageCount()) continue;
        beyond.insert(folder.filePath(page.captured(0)));
        if (page.capturedLength(0) == entry.size()) pages.remove(folder.filePath(entry));
    }
    for (const QString& page : beyond)
        WholeFile::removeLeftovers(page);
    pages.commit();
    return files;
}

// ---- HTML ----

namespace {
QString mm(double v) {
    return QString::number(v, 'f', 2) + QStringLiteral("mm");
}

QString cssColor(const QColor& c) {
    return c.name(QColor::HexRgb);
}

QString fontCss(const FontSpec& f) {
    return QStringLiteral("font-family:'%1',sans-serif;font-size:%2pt;font-weight:%3;font-style:%4")
        .arg(f.family, QString::number(f.pointSize),
             f.bold ? QStringLiteral("bold") : QStringLiteral("normal"),
             f.italic ? QStringLiteral("italic") : QStringLiteral("normal"));
}

QByteArray pngBytes(const QImage& img) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}
} // namespace

void SaveHtml(const Document& doc, const QString& path) {
    QString html;
    html +=
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n<title>") +
        doc.name.toHtmlEscaped() + QStringLiteral("</title>\n<style>\n") +
        QStringLiteral(
            "body{background:#808080;margin:0;padding:8px}\n"
            ".page{position:relative;background:#fff;margin:8px auto;overflow:hidden;"
            "width:%1;height:%2}\n"
            ".t{position:absolute;white-space:pre;margin:0}\n"
            ".l,.b,.i{position:absolute}\n"
            "@media print{body{background:none;padding:0}.page{margin:0;page-break-after:always}}\n")
            .arg(mm(doc.pageSize.width()), mm(doc.pageSize.height())) +
        QStringLiteral("</style>\n</head>\n<body>\n");
    for (int p = 0; p < doc.pageCount(); ++p) {
        html += QStringLiteral("<div class=\"page\" id=\"page%1\">\n").arg(p + 1);
        for (const DrawItem& d : doc.pages[p].items) {
            switch (d.kind) {
            case DrawItem::Kind::Text:
                html +=
                    QStringLiteral(
                        "<div class=\"t\" style=\"left:%1;top:%2;line-height:%3;color:%4;%5%6\">%7</div>\n")
                        .arg(mm(d.rect.left()), mm(d.rect.top()), mm(d.rect.height()), cssColor(d.color),
                             fontCss(d.font),
                             d.wordSpacing > 0 ? QStringLiteral(";word-spacing:") + mm(d.wordSpacing)
                                               : QString(),
                             d.text.toHtmlEscaped());
                break;
            case DrawItem::Kind::Line:
                html +=
                    QStringLiteral(
                        "<div class=\"l\" style=\"left:%1;top:%2;width:%3;border-top:%4 %5 %6\"></div>\n")
                        .arg(mm(d.rect.left()), mm(d.rect.top() - d.penWidth / 2), mm(d.rect.width()),
                             mm(std::max(d.penWidth, 0.1)),
                             d.penStyle == Qt::SolidLine ? QStringLiteral("solid") : QStringLiteral("dotted"),
                             cssColor(d.color));
                break;
            case DrawItem::Kind::Box:
                html +=
                    QStringLiteral(
                        "<div class=\"b\" style=\"left:%1;top:%2;width:%3;height:%4;background:%5\"></div>\n")
                        .arg(mm(d.rect.left()), mm(d.rect.top()), mm(d.rect.width()), mm(d.rect.height()),
                             cssColor(d.color));
                break;
            case DrawItem::Kind::Image:
                html +=
                    QStringLiteral("<img class=\"i\" alt=\"\" style=\"left:%1;top:%2;width:%3;height:%4\" "
                                   "src=\"data:image/png;base64,%5\">\n")
                        .arg(mm(d.rect.left()), mm(d.rect.top()), mm(d.rect.width()), mm(d.rect.height()),
                             QString::fromLatin1(pngBytes(d.image).toBase64()));
                break;
            }
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    writeWhole(path, html.toUtf8());
}

// ---- RTF ----

namespace {
int twips(double mmValue) {
    return qRound(mmValue * 1440.0 / 25.4);
}

QByteArray rtfText(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u < 0x20) {
            out += ' ';
        } else {
            const QByteArray b = cp1252::encode(QString(c));
            if (b.size() == 1 && b[0] != '?')
                out += "\\'" + QByteArray::number(uchar(b[0]), 16).rightJustified(2, '0');
            else
                out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}
} // namespace

void SaveRtf(const Document& doc, const QString& path) {
    QVector<QColor> colors{Qt::black};
    auto colorIndex = [&](const QColor& c) {
        const QColor rgb = c.toRgb();
        for (int i = 0; i < colors.size(); ++i)
            if (colors[i].rgb() == rgb.rgb()) return i + 1;
        colors.append(rgb);
        return int(colors.size());
    };
    QByteArray body;
    for (int p = 0; p < doc.pageCount(); ++p) {
        // Every page after the first begins with a break; its items are frames placed on the page.
        if (p > 0) body += "\\pard\\plain\\pagebb\\fs2\\par\n";
        int z = 0;
        for (const DrawItem& d : doc.pages[p].items) {
            const QRectF& r = d.rect;
            switch (d.kind) {
            case DrawItem::Kind::Text:
                body += "\\pard\\plain\\phpg\\pvpg\\posx" + QByteArray::number(twips(r.left())) + "\\posy" +
                        QByteArray::number(twips(r.top())) + "\\absw" +
                        QByteArray::number(twips(r.width() + 2)) + "\\absh-" +
                        QByteArray::number(twips(r.height())) + "\\nowrap\\f0\\fs" +
                        QByteArray::number(qRound(d.font.pointSize * 2)) + (d.font.bold ? "\\b" : "") +
                        (d.font.italic ? "\\i" : "") + "\\cf" + QByteArray::number(colorIndex(d.color)) +
                        ' ' + rtfText(d.text) + "\\par\n";
                break;
            case DrawItem::Kind::Line: {
                const QColor c = d.color.toRgb();
                body += "{\\*\\do\\dobxpage\\dobypage\\dodhgt" + QByteArray::number(++z) +
                        "\\dpline\\dpptx0\\dppty0\\dpptx" + QByteArray::number(twips(r.width())) +
                        "\\dppty0\\dpx" + QByteArray::number(twips(r.left())) + "\\dpy" +
                        QByteArray::number(twips(r.top())) + "\\dpxsize" +
                        QByteArray::number(twips(r.width())) + "\\dpysize0" +
                        (d.penStyle == Qt::SolidLine ? "" : "\\dplinedot") + "\\dplinew" +
                        QByteArray::number(std::max(1, twips(d.penWidth))) + "\\dplinecor" +
                        QByteArray::number(c.red()) + "\\dplinecog" + QByteArray::number(c.green()) +
                        "\\dplinecob" + QByteArray::number(c.blue()) + "}\n";
                break;
            }
            case DrawItem::Kind::Box: {
                const QColor c = d.color.toRgb();
                body += "{\\*\\do\\dobxpage\\dobypage\\dodhgt" + QByteArray::number(++z) + "\\dprect\\dpx" +
                        QByteArray::number(twips(r.left())) + "\\dpy" + QByteArray::number(twips(r.top())) +
                        "\\dpxsize" + QByteArray::number(twips(r.width())) + "\\dpysize" +
                        QByteArray::number(twips(r.height())) + "\\dpfillfgcr" + QByteArray::number(c.red()) +
                        "\\dpfillfgcg" + QByteArray::number(c.green()) + "\\dpfillfgcb" +
                        QByteArray::number(c.blue()) + "\\dpfillpat1\\dplinehollow}\n";
                break;
            }
            case DrawItem::Kind::Image:
                body += "\\pard\\plain\\phpg\\pvpg\\posx" + QByteArray::number(twips(r.left())) + "\\posy" +
                        QByteArray::number(twips(r.top())) + "\\absw" + QByteArray::number(twips(r.width())) +
                        "\\absh-" + QByteArray::number(twips(r.height())) + "{\\pict\\pngblip\\picw" +
                        QByteArray::number(d.image.width()) + "\\pich" +
                        QByteArray::number(d.image.height()) + "\\picwgoal" +
                        QByteArray::number(twips(r.width())) + "\\pichgoal" +
                        QByteArray::number(twips(r.height())) + '\n' + pngBytes(d.image).toHex() + "}\\par\n";
                break;
            }
        }
    }
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046\n{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
        "{\\colortbl;";
    for (const QColor& c : colors)
        rtf += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ';';
    rtf += "}\n{\\info{\\title " + rtfText(doc.name) + "}}\n\\paperw" +
           QByteArray::number(twips(doc.pageSize.width())) + "\\paperh" +
           QByteArray::number(twips(doc.pageSize.height())) + "\\margl0\\margr0\\margt0\\margb0\\f0\\fs20\n" +
           body + "}\n";
    writeWhole(path, rtf);
}

// ---- XLSX ----

void SaveXlsx(const Document& doc, const QString& path) {
#ifdef VEDIR_HAVE_XLSXWRITER
    // Texts become cells: a column for every distinct left edge, a row for every distinct top, page after
    // page.
    std::set<int> lefts;
    for (const Page& page : doc.pages)
        for (const DrawItem& d : page.items)
            if (d.kind == DrawItem::Kind::Text) lefts.insert(qRound(d.rect.left()));
    const QVector<int> columns(lefts.begin(), lefts.end());

    // The workbook is written where the file's temporary is, and takes the file's name when it is whole.
    WholeFile file(path);
    lxw_workbook* wb = workbook_new(QFile::encodeName(file.temporaryPath()).constData());
    if (!wb) file.fail();
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Relatorio");
    QMap<QPair<bool, QRgb>, lxw_format*> formats;
    auto format = [&](const DrawItem& d) {
        const QPair<bool, QRgb> key{d.font.bold, d.color.rgb() & 0xFFFFFF};
        if (!formats.contains(key)) {
            lxw_format* f = workbook_add_format(wb);
            format_set_font_name(f, "Arial");
            if (d.font.bold) format_set_bold(f);
            if (key.second != 0) format_set_font_color(f, key.second);
            formats.insert(key, f);
        }
        return formats.value(key);
    };
    for (int c = 0; c < columns.size(); ++c) {
        const double span = c + 1 < columns.size() ? columns[c + 1] - columns[c] : 40;
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(2.0, span / 1.9), nullptr);
    }
    lxw_row_t row = 0;
    bool failed = false;
    for (const Page& page : doc.pages) {
        QMap<int, QMap<int, QPair<QString, const DrawItem*>>> cells; // top -> column -> text
        for (const DrawItem& d : page.items) {
            if (d.kind != DrawItem::Kind::Text) continue;
            const int top = qRound(d.rect.top() * 2); // half millimetres
            const int col = int(std::lower_bound(columns.begin(), columns.end(), qRound(d.rect.left())) -
                                columns.begin());
            auto& cell = cells[top][col];
            cell.first = cell.first.isEmpty() ? d.text : cell.first + u' ' + d.text;
            if (!cell.second) cell.second = &d;
        }
        for (auto line = cells.cbegin(); line != cells.cend(); ++line, ++row)
            for (auto cell = line->cbegin(); cell != line->cend(); ++cell)
                if (worksheet_write_string(ws, row, lxw_col_t(cell.key()), cell->first.toUtf8().constData(),
                                           format(*cell->second)) != LXW_NO_ERROR)
                    failed = true;
        ++row; // a blank row between pages
    }
    errno = 0;
    const lxw_error closed = workbook_close(wb);
    const int error = errno; // the system's reason of a failed close, as the library reports it
    if (closed == LXW_ERROR_MEMORY_MALLOC_FAILED) file.fail(SystemErrorText(ENOMEM));
    if (closed != LXW_NO_ERROR) file.fail(error != 0 ? SystemErrorText(error) : QString());
    if (failed) file.fail();
    file.commit();
#else
    Q_UNUSED(doc);
    Q_UNUSED(path);
    throw AppError(QStringLiteral("A gravação em planilha XLSX não está disponível nesta instalação."));
#endif
}

// ---- Archive ----

namespace {
constexpr char kMagic[4] = {'V', 'R', 'A', 'F'};
constexpr quint16 kArchiveVersion = 1;
constexpr qint32 kMaxPages = 1000000;
constexpr qint32 kMaxItems = 10000000;
constexpr int kMaxImageSide = 4000; // pictures are kept at 300 dpi at most (see the layout)

// A picture as its exact pixels: width, height, then the premultiplied ARGB rows, compressed.
QByteArray imageBytes(const QImage& image) {
    if (image.isNull()) return {};
    const QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray pixels;
    pixels.reserve(qsizetype(img.width()) * img.height() * 4);
    for (int y = 0; y < img.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(img.constScanLine(y)), qsizetype(img.width()) * 4);
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s << qint32(img.width()) << qint32(img.height()) << qCompress(pixels);
    return out;
}

QImage imageFromBytes(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_0);
    qint32 w = 0, h = 0;
    QByteArray packed;
    s >> w >> h >> packed;
    if (s.status() != QDataStream::Ok || w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide)
        return {};
    const qsizetype expected = qsizetype(w) * h * 4;
    // qCompress keeps the plain size in its first four bytes (big-endian): refuse a mismatch before
    // unpacking.
    if (packed.size() < 4 || ((qsizetype(uchar(packed[0])) << 24) | (uchar(packed[1]) << 16) |
                              (uchar(packed[2]) << 8) | uchar(packed[3])) != expected)
        return {};
    const QByteArray pixels = qUncompress(packed);
    if (pixels.size() != expected) return {};
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        memcpy(img.scanLine(y), pixels.constData() + qsizetype(y) * w * 4, size_t(w) * 4);
    return img;
}
} // namespace

void SaveArchive(const Document& doc, const QString& path) {
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out.writeRawData(kMagic, 4);
        out << kArchiveVersion << doc.name << doc.pageSize << qint32(doc.pageCount());
        for (const Page& page : doc.pages) {
            out << qint32(page.items.size());
            for (const DrawItem& d : page.items) {
                out << quint8(d.kind) << d.rect << d.text << d.font.family << d.font.pointSize << d.font.bold
                    << d.font.italic << d.color << d.wordSpacing << qint32(d.penStyle) << d.penWidth
                    << imageBytes(d.image);
            }
        }
    }
    writeWhole(path, bytes);
}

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
    if (version != kArchiveVersion) throw AppError(invalid);
    in >> doc.name >> doc.pageSize >> pages;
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
            if (in.status() != QDataStream::Ok || kind > quint8(DrawItem::Kind::Image) || pen < 0 ||
                pen > int(Qt::CustomDashLine) || !std::isfinite(d.font.pointSize) || d.font.pointSize <= 0 ||
                d.font.pointSize > 1000)
                throw AppError(invalid);
            d.kind = DrawItem::Kind(kind);
            d.penStyle = Qt::PenStyle(pen);
            if (!png.isEmpty() && d.image.isNull()) throw AppError(invalid);
            page.items.append(d);
        }
        doc.pages.append(page);
    }
    return doc;
}

} // namespace Report
