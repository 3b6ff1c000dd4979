// Rich text (RTF): each page's texts and pictures as frames placed on the page, lines and boxes as
// drawing objects.
#include "report_output.h"

#include "report_output_p.h"

#include "platform/cp1252.h"

namespace Report {

using namespace detail;

namespace {
// Converts millimetres to twips at 1440 per inch and 25.4 mm per inch, rounded; 10 mm gives 566.9,
// so 567.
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
    // The RTF colour table opens with an empty default entry, so entry i of this list is RTF
    // colour i+1 and black is always \cf1. colorIndex compares colours by rgb() and appends unseen
    // ones.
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
        // Stacking order for this page's drawing objects, counting up from 1 so each line or box
        // lies above the ones before it.
        int z = 0;
        for (const DrawItem& d : doc.pages[p].items) {
            const QRectF& r = d.rect;
            switch (d.kind) {
            case DrawItem::Kind::Text:
                // A frame placed relative to the page with an exact height (the minus after \absh)
                // and width widened by 2 mm. \fs takes half-points, so 10 pt gives 20.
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
                // A line is drawn horizontally from the rectangle's top-left across its width and
                // ignores its height. Any non-solid pen becomes dotted. The width is at least 1
                // twip.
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
                // A box is a rectangle filled solid with the item's colour, with no outline.
                body += "{\\*\\do\\dobxpage\\dobypage\\dodhgt" + QByteArray::number(++z) + "\\dprect\\dpx" +
                        QByteArray::number(twips(r.left())) + "\\dpy" + QByteArray::number(twips(r.top())) +
                        "\\dpxsize" + QByteArray::number(twips(r.width())) + "\\dpysize" +
                        QByteArray::number(twips(r.height())) + "\\dpfillfgcr" + QByteArray::number(c.red()) +
                        "\\dpfillfgcg" + QByteArray::number(c.green()) + "\\dpfillfgcb" +
                        QByteArray::number(c.blue()) + "\\dpfillpat1\\dplinehollow}\n";
                break;
            }
            case DrawItem::Kind::Image:
                // The picture is embedded as hex-encoded PNG. \picw and \pich give its size in
                // pixels, and the goal sizes give its size on the page in twips.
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
    // The header is built after the body because the colour table is only complete once every item
    // has been seen.
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046\n{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
        "{\\colortbl;";
    for (const QColor& c : colors)
        rtf += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ';';
    // Zero margins keep the frames' page-relative positions equal to the items' millimetre
    // coordinates.
    rtf += "}\n{\\info{\\title " + rtfText(doc.name) + "}}\n\\paperw" +
           QByteArray::number(twips(doc.pageSize.width())) + "\\paperh" +
           QByteArray::number(twips(doc.pageSize.height())) + "\\margl0\\margr0\\margt0\\margb0\\f0\\fs20\n" +
           body + "}\n";
    writeWhole(path, rtf);
}

} // namespace Report
