/*
 * Paints laid-out pages, prints them, lists the output formats and hands a document to the writer
 * for each format. PaintPage is the single drawing routine: RenderPage uses it for a page image
 * and PaintPrint for each printed page, and both give it pixels per millimetre while items are
 * drawn in kUnitsPerMm units per mm. PrintDocument fits the printer to the document and then
 * either writes the chosen pages as the report's own PDF or paints them; printSequence picks the
 * pages and copies for both paths. SaveDocument sends each format to its saver and returns the
 * files written.
 */
#include "report_output.h"

#include "report_output_p.h"

#include "platform/errors.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageRanges>
#include <QPainter>
#include <QPrinter>
#include <QStandardPaths>

#include <algorithm>

namespace Report {

using namespace detail;

QByteArray detail::pngBytes(const QImage& img) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// ---- Painting ----

void PaintPage(QPainter& painter, const Page& page, double pixelsPerMm, const QPointF& origin,
               const QVector<QRectF>& highlights, const QRectF& current) {
    // Saving and restoring the state leaves the caller's transform, pen and font as they were.
    painter.save();
    painter.translate(origin);
    // With this scale, one mm of item coordinates (kUnitsPerMm units) becomes pixelsPerMm pixels:
    // at 300 dpi, 10 mm ends up about 118 pixels from the origin.
    const double k = pixelsPerMm / kUnitsPerMm;
    painter.scale(k, k);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    // The search highlights, in mm, are filled before the items so that the text stays readable
    // over them; the current match is filled last in a stronger colour.
    for (const QRectF& h : highlights)
        painter.fillRect(units(h), QColor(255, 235, 59));
    if (!current.isNull()) painter.fillRect(units(current), QColor(255, 152, 0));
    for (const DrawItem& d : page.items) {
        switch (d.kind) {
        case DrawItem::Kind::Text: {
            const QFont font = MakeFont(d.font, d.wordSpacing);
            painter.setFont(font);
            painter.setPen(d.color);
            // drawText takes the baseline, so the ascent is added to the top of the line box.
            const double ascent = QFontMetricsF(font).ascent();
            painter.drawText(QPointF(d.rect.left() * kUnitsPerMm, d.rect.top() * kUnitsPerMm + ascent),
                             d.text);
            break;
        }
        case DrawItem::Kind::Line: {
            // The pen is at least one unit wide so thin lines still show, and flat caps keep the
            // line's ends at its rect's edges.
            QPen pen(d.color, std::max(1.0, d.penWidth * kUnitsPerMm));
            pen.setStyle(d.penStyle);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            const QRectF r = units(d.rect);
            // Draws from the rect's top-left corner to its bottom-right corner.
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

// The image size is rounded to whole pixels: an A4 page at 150 dpi gives 1240 × 1754. The
// resolution is also stored as dots per metre (150 dpi is about 5906), and a page number outside
// the document gives a blank white page.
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

namespace {
// The pages a print gives, in order (0-based): those of the printer's page ranges (every page where it
// has none), the last first where the printer's page order asks it, and that copies times over:
// collated copies repeat the whole sequence, others repeat each page in its place.
QVector<int> printSequence(const QPrinter& printer, int pageCount, int copies) {
    QVector<int> chosen;
    const QList<QPageRanges::Range> ranges = printer.pageRanges().toRangeList();
    // A printer without page ranges prints every page.
    if (ranges.isEmpty()) {
        for (int i = 0; i < pageCount; ++i)
            chosen.append(i);
    }
    for (const QPageRanges::Range& range : ranges)
        for (int page = std::max(1, range.from); page <= std::min(range.to, pageCount); ++page)
            chosen.append(page - 1);
    if (printer.pageOrder() == QPrinter::LastPageFirst) std::reverse(chosen.begin(), chosen.end());
    // A copy count of zero or less still prints one copy.
    copies = std::max(1, copies);
    QVector<int> sequence;
    sequence.reserve(chosen.size() * copies);
    // With 3 pages and 2 copies, collating gives 0,1,2,0,1,2 and otherwise 0,0,1,1,2,2.
    if (printer.collateCopies()) {
        for (int copy = 0; copy < copies; ++copy)
            sequence += chosen;
    } else {
        for (const int page : chosen)
            sequence.insert(sequence.size(), copies, page);
    }
    return sequence;
}
} // namespace

void PrintDocument(const Document& doc, QPrinter& printer) {
    printer.setDocName(doc.name);
    // Full-page mode puts the painter's origin at the paper's corner instead of the printable
    // area's, so item positions in mm match the page.
    printer.setFullPage(true);
    printer.setPageSize(pageSizeOf(doc));
    printer.setPageOrientation(QPageLayout::Portrait);
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        // Printing to a file: the report's own PDF, with the pages chosen, in the order and the copies
        // asked.
        SavePdfPages(doc, printSequence(printer, doc.pageCount(), printer.copyCount()),
                     printer.outputFileName());
        return;
    }
    PaintPrint(doc, printer);
}

void detail::PaintPrint(const Document& doc, QPrinter& printer) {
    // A printer that makes the copies itself gets each page once; Qt leaves the page order to the
    // program.
    const QVector<int> sequence =
        printSequence(printer, doc.pageCount(), printer.supportsMultipleCopies() ? 1 : printer.copyCount());
    QPainter painter;
    // A painter that fails to begin on the printer throws before any page is drawn.
    if (!painter.begin(&printer)) throw AppError(QStringLiteral("Não foi possível iniciar a impressão."));
    const double pxPerMm = printer.resolution() / 25.4;
    for (qsizetype i = 0; i < sequence.size(); ++i) {
        // begin already opened the first page, so a new page is started only between pages.
        if (i > 0) printer.newPage();
        PaintPage(painter, doc.pages[sequence[i]], pxPerMm);
    }
    painter.end();
}

// ---- Formats ----

QVector<OutputFormatInfo> AvailableOutputFormats() {
    // The list order is the order in which the formats are offered; Xlsx appears only when the
    // build has its writer.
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
    // A path that is empty or not a folder falls back to the home folder.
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
    // Reached only by a value outside the enum; it gives the PDF name.
    return folder + QStringLiteral("/Report.pdf");
}

QStringList SaveDocument(const Document& doc, OutputFormat format, const QString& path) {
    switch (format) {
    case OutputFormat::Pdf:
        SavePdf(doc, path);
        break;
    case OutputFormat::Png:
        // PNG returns its own list of files, one per page; every other format returns just the
        // path it was given.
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

} // namespace Report
