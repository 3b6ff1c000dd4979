// HTML: one positioned block per page, the pictures within the file.
#include "report_output.h"

#include "report_output_p.h"

namespace Report {

using namespace detail;

namespace {
// Formats a length with two decimals and the unit: 6.35 becomes "6.35mm" and 210 becomes
// "210.00mm".
QString mm(double v) {
    return QString::number(v, 'f', 2) + QStringLiteral("mm");
}

// HexRgb drops the alpha channel, giving "#rrggbb".
QString cssColor(const QColor& c) {
    return c.name(QColor::HexRgb);
}

// The family is quoted and followed by sans-serif as a fallback; the size stays in points, as in
// FontSpec.
QString fontCss(const FontSpec& f) {
    return QStringLiteral("font-family:'%1',sans-serif;font-size:%2pt;font-weight:%3;font-style:%4")
        .arg(f.family, QString::number(f.pointSize),
             f.bold ? QStringLiteral("bold") : QStringLiteral("normal"),
             f.italic ? QStringLiteral("italic") : QStringLiteral("normal"));
}
} // namespace

// Builds the whole page in memory and writes it once as UTF-8. Each report page becomes a div of
// the page's size in mm, and every item is placed absolutely inside it, since the page div is
// position:relative. The "t" class uses white-space:pre so the blanks of lines the layout already
// broke are kept, and the print rules start each page div on a new sheet.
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
        // Ids run from page1, counting pages from one.
        html += QStringLiteral("<div class=\"page\" id=\"page%1\">\n").arg(p + 1);
        for (const DrawItem& d : doc.pages[p].items) {
            switch (d.kind) {
            case DrawItem::Kind::Text:
                // The line height equals the rect's height, so the text sits in the same line box
                // as in the layout; word-spacing is added only for justified lines (spacing above
                // zero), and the text is escaped.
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
                // The top border is shifted up by half the pen width so that the line is centred
                // on the rect's top, as the painter draws it; its width is at least 0.1 mm.
                // SolidLine maps to solid and every other pen style to dotted.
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
                // The picture is embedded as a base64 PNG data URL and stretched to its rect.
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

} // namespace Report
