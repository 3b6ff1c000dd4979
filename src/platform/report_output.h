#pragma once
// What becomes of laid-out report pages: painting on any QPainter device, printing, and files:
// PDF (with real, searchable text), PNG images (one per page), HTML, RTF, XLSX (where the program was
// built with libxlsxwriter) and the report archive, a file of the laid-out pages that the preview opens
// again exactly as they were. Each format's writer has a file of its own: report_pdf.cpp, report_png.cpp,
// report_html.cpp, report_rtf.cpp, report_xlsx.cpp and report_archive.cpp.
#include "platform/report.h"

#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

class QPainter;
class QPrinter;

namespace Report {

// Paints one page. pixelsPerMm maps millimetres to the device; origin is the page's top left corner
// on the device. Highlights (mm) are filled under the page's items, the current one in a stronger colour.
void PaintPage(QPainter& painter, const Page& page, double pixelsPerMm, const QPointF& origin = {},
               const QVector<QRectF>& highlights = {}, const QRectF& current = {});

// A page as an image on white, at the given resolution.
QImage RenderPage(const Document& doc, int page, double dpi);

// Prints the pages the printer's range selects (all when it selects none) at full page size; a printer
// set to print to a PDF file gets the file of SavePdf. Raises AppError when the printer cannot be
// started, FileError when the file cannot be written.
void PrintDocument(const Document& doc, QPrinter& printer);

enum class OutputFormat { Pdf, Png, Html, Rtf, Xlsx, Archive };

struct OutputFormatInfo {
    OutputFormat format;
    QString description; // as the save dialog lists it
    QString extension;   // without the dot
};

// The formats this build can write, PDF first (the default).
QVector<OutputFormatInfo> AvailableOutputFormats();
// The default file of a format in the user's documents folder (the home folder where there is no
// documents folder): "Report.pdf", "Report.png", ..., and "ReportArchive.raf" for the archive.
QString DefaultOutputPath(OutputFormat format);

// Writes the document in a format; returns the files written (PNG writes one file per page:
// "name_1.png", "name_2.png", ... beside the path given). Each file is replaced whole (see
// wholefile.h): a save that fails leaves the old file as it was. The pages of a PNG save are one set:
// all of them are replaced or none. Each page carries a mark (a PNG text chunk naming this program and
// the page's name in its set), and the pages of an earlier, longer save of that name that carry it go
// with the save; any other file of a page's name beyond the new count stays as it is. Raises FileError
// naming the file when a file cannot be written, AppError when the format is not available in this
// build.
QStringList SaveDocument(const Document& doc, OutputFormat format, const QString& path);

// The files among the first pageCount pages of a PNG save at path that exist and that this program did
// not write as those pages (a picture the user made, any other file of a page's name): the save would
// replace them, so the user is asked first.
QStringList PngPagesOfOthers(const QString& path, int pageCount);

void SavePdf(const Document& doc, const QString& path);
QStringList SavePng(const Document& doc, const QString& path, double dpi = 150);
void SaveHtml(const Document& doc, const QString& path);
void SaveRtf(const Document& doc, const QString& path);
void SaveXlsx(const Document& doc, const QString& path);

// The report archive: "VRAF", a format version, then the document's pages and their drawing items.
void SaveArchive(const Document& doc, const QString& path);
// Raises FileError when the file cannot be read and AppError when it is not a report archive.
Document LoadArchive(const QString& path);

} // namespace Report
