#pragma once
// What the report's file writers share; private to the platform's report output.
#include "platform/report.h"
#include "platform/wholefile.h"

#include <QByteArray>
#include <QImage>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QVector>

class QPrinter;

namespace Report::detail {

// The painting unit: a hundredth of a millimetre.
constexpr double kUnitsPerMm = 100.0;

inline QRectF units(const QRectF& mm) {
    return QRectF(mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm,
                  mm.height() * kUnitsPerMm);
}

// The file is replaced only by a complete new one; a failure leaves any old file as it was.
inline void writeWhole(const QString& path, const QByteArray& bytes) {
    WholeFile::replace(path, bytes);
}

inline QPageSize pageSizeOf(const Document& doc) {
    return QPageSize(doc.pageSize, QPageSize::Millimeter);
}

// The PDF of the pages of a document in the order of a sequence of their indices, in which a page may
// come more than once (the copies of a print); a page that comes again shares the first one's drawing.
void SavePdfPages(const Document& doc, const QVector<int>& sequence, const QString& path);

// Prints by painting on the printer (a real printer's path): the pages of its range, in its page order,
// and its copies where it does not make them itself.
void PaintPrint(const Document& doc, QPrinter& printer);

// A picture as the bytes of a PNG file.
QByteArray pngBytes(const QImage& img);

} // namespace Report::detail
