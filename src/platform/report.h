#pragma once
// A banded report. A layout, measured in millimetres from the top left corner of each band, names a
// page header, nested groups (each with a header and a footer band), a detail band and a page footer.
// LayOutReport runs once over the rows of a DataTable and turns the layout into finished pages of
// drawing items (texts, lines, boxes, pictures), also in millimetres, which the painter, the preview
// and every file output share. "Página" texts need the page count: they are filled in once all pages
// are laid out.
#include "platform/datatable.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

namespace Report {

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool operator==(const FontSpec&) const = default;
};

enum class HAlign { Left, Center, Right, Justify };

enum class ElementKind {
    Label,        // a fixed text
    Field,        // the text of a field, on one line
    Memo,         // the text of a field, broken into lines within its width, growing when stretch is set
    Picture,      // a fixed picture
    FieldPicture, // a picture held in a field (blob)
    Line,         // a horizontal line across the element's width, at its top
    Box,          // a filled rectangle
    PageNumber,   // page number and page count ("1 de 3")
    PrintDate,    // the date the report was laid out, in the short date format
    PrintTime,    // the time the report was laid out, in the long time format
};

struct Element {
    ElementKind kind = ElementKind::Label;
    QString name;   // lets another element move with this one (shiftWith)
    QRectF rect;    // mm from the band's top left; a text of width 0 is as wide as its text
    QString text;   // Label
    QString source; // Field, Memo, FieldPicture: a lookup table's name; empty for the report's rows
    QString field;  // Field, Memo, FieldPicture
    FontSpec font;
    QColor color = Qt::black;
    HAlign align = HAlign::Left;
    bool wordWrap = false;     // Label: broken into lines within its width (the band does not grow)
    bool stretch = false;      // Memo: grows to fit its text
    QString shiftWith;         // moves down by as much as the named memo grows
    bool anchorBottom = false; // keeps its distance to the band's bottom when the band grows
    Qt::PenStyle penStyle = Qt::SolidLine; // Line
    double penWidth = 0.2646;              // Line, mm (0.75 pt)
    QImage picture;                        // Picture
    bool stretchPicture =
        false; // Picture/FieldPicture: fills its box; else natural size, centred, shrunk to fit

    // Builders for the common cases.
    static Element label(double x, double y, const QString& text, const FontSpec& font, double width = 0);
    static Element dbText(double x, double y, double width, const QString& field, const FontSpec& font,
                          const QString& source = {});
    static Element memo(double x, double y, double width, double minHeight, const QString& field,
                        const FontSpec& font);
    static Element line(double x, double y, double width, Qt::PenStyle style = Qt::SolidLine);
    static Element box(double x, double y, double width, double height, const QColor& fill);
    static Element system(ElementKind kind, double x, double y, const FontSpec& font, double width = 0);
    static Element image(double x, double y, double width, double height, const QImage& picture);
    static Element dbImage(double x, double y, double width, double height, const QString& field,
                           const QString& source = {});
};

struct Band {
    double height = 0; // mm; a band with stretching memos may grow past it
    QVector<Element> elements;
};

struct Group {
    QString field;            // the group breaks where this field's text differs from the row before
    Band header;              // printed with the group's first row
    Band footer;              // printed with the group's last row
    bool keepTogether = true; // starts on a new page when it does not fit on this one but fits on a page
};

enum class NoDataBehaviour { BlankPage, NoPage };

struct Layout {
    QString documentName = QStringLiteral("Report");
    QSizeF pageSize{210, 297};                 // mm
    QMarginsF margins{6.35, 6.35, 6.35, 6.35}; // mm
    Band pageHeader;
    QVector<Group> groups; // outermost first
    Band detail;
    Band pageFooter;
    NoDataBehaviour noData = NoDataBehaviour::BlankPage;
};

// The rows of the report and the lookup tables whose first row the layout may show.
struct DataSources {
    const DataTable* rows = nullptr;
    QHash<QString, const DataTable*> lookups;
};

// ---- Laid-out pages ----

struct DrawItem {
    enum class Kind : quint8 { Text, Line, Box, Image };
    Kind kind = Kind::Text;
    QRectF rect; // mm on the page. Text: its line box (left edge of the text, top, advance, line height)
    QString text;
    FontSpec font;
    QColor color = Qt::black; // text and line colour, box fill
    double wordSpacing = 0;   // Text: mm added to every blank (full-justified lines)
    Qt::PenStyle penStyle = Qt::SolidLine;
    double penWidth = 0; // Line, mm
    QImage image;
    bool operator==(const DrawItem&) const = default;
};

struct Page {
    QVector<DrawItem> items;
};

struct Document {
    QString name = QStringLiteral("Report");
    QSizeF pageSize{210, 297};
    QVector<Page> pages;
    int pageCount() const { return pages.size(); }
    // Every text of a page in drawing order (tests and searches).
    QStringList texts(int page) const;
};

// Lays the layout out over every visible row of sources.rows, in table order.
Document LayOutReport(const Layout& layout, const DataSources& sources);

// ---- Text measuring, shared by the layout, the painter and the preview's search ----

// The Qt font for a report font: its size is in hundredths of a millimetre, the painter's unit
// (see PaintPage), so that measuring does not depend on any device's resolution.
QFont MakeFont(const FontSpec& spec, double wordSpacingMm = 0);
double TextWidth(const FontSpec& spec, const QString& text, double wordSpacingMm = 0); // mm
double LineHeight(const FontSpec& spec);                                               // mm
double Ascent(const FontSpec& spec);                                                   // mm

struct TextLine {
    QString text;
    double width = 0;       // mm, natural width
    double wordSpacing = 0; // mm, for full justification
};
// Breaks a text into lines of at most width mm, at blanks, or inside a word that is wider than a line.
// With justify, every line that the width broke (not the last of a paragraph) is spread to the width.
QVector<TextLine> BreakLines(const QString& text, const FontSpec& spec, double width, bool justify);

} // namespace Report
