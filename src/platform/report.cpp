/*
 * Turns a report Layout and its data tables into a Document of positioned draw items, one list per
 * page. Fonts are built so that Qt measures in hundredths of a millimetre, and the results are
 * returned in millimetres. Paginator first evaluates every band for its rows into a tree of group
 * nodes with measured heights. It then places that tree from top to bottom, opening a page when a
 * band or a kept-together group does not fit, and cutting bands taller than a page at clean lines.
 * Page numbers are written last, once the page count is known.
 */
#include "report.h"

#include "platform/dates.h"
#include "platform/errors.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace Report {

namespace {
// This tolerance, in millimetres, lets floating-point sums of heights that should match still
// count as fitting.
constexpr double kEps = 1e-6;
constexpr double kUnitsPerMm = 100.0; // the painter's unit is a hundredth of a millimetre

// Only trailing white space is removed, so leading blanks and indentation stay.
QString trimRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}
} // namespace

// ---- Element builders ----

Element Element::label(double x, double y, const QString& text, const FontSpec& font, double width) {
    Element e;
    e.kind = ElementKind::Label;
    // A width of 0 makes alignedLeft ignore the alignment and start the text at x. Text height
    // comes from the font's line height when the item is made.
    e.rect = QRectF(x, y, width, 0);
    e.text = text;
    e.font = font;
    return e;
}

Element Element::dbText(double x, double y, double width, const QString& field, const FontSpec& font,
                        const QString& source) {
    Element e;
    e.kind = ElementKind::Field;
    e.rect = QRectF(x, y, width, 0);
    e.field = field;
    e.source = source;
    e.font = font;
    return e;
}

Element Element::memo(double x, double y, double width, double minHeight, const QString& field,
                      const FontSpec& font) {
    Element e;
    e.kind = ElementKind::Memo;
    // The memo is named after its field, so other elements can give that name as shiftWith and
    // move down as the memo grows.
    e.name = field;
    e.rect = QRectF(x, y, width, minHeight);
    e.field = field;
    e.font = font;
    return e;
}

Element Element::line(double x, double y, double width, Qt::PenStyle style) {
    Element e;
    e.kind = ElementKind::Line;
    e.rect = QRectF(x, y, width, 0);
    e.penStyle = style;
    return e;
}

Element Element::box(double x, double y, double width, double height, const QColor& fill) {
    Element e;
    e.kind = ElementKind::Box;
    e.rect = QRectF(x, y, width, height);
    e.color = fill;
    return e;
}

Element Element::system(ElementKind kind, double x, double y, const FontSpec& font, double width) {
    Element e;
    e.kind = kind;
    e.rect = QRectF(x, y, width, 0);
    e.font = font;
    return e;
}

Element Element::image(double x, double y, double width, double height, const QImage& picture) {
    Element e;
    e.kind = ElementKind::Picture;
    e.rect = QRectF(x, y, width, height);
    e.picture = picture;
    return e;
}

Element Element::dbImage(double x, double y, double width, double height, const QString& field,
                         const QString& source) {
    Element e;
    e.kind = ElementKind::FieldPicture;
    e.rect = QRectF(x, y, width, height);
    e.field = field;
    e.source = source;
    return e;
}

QStringList Document::texts(int page) const {
    QStringList out;
    // A page out of range gives an empty list.
    if (page < 0 || page >= pages.size()) return out;
    for (const DrawItem& item : pages[page].items)
        if (item.kind == DrawItem::Kind::Text) out.append(item.text);
    return out;
}

// ---- Text measuring ----

QFont MakeFont(const FontSpec& spec, double wordSpacingMm) {
    QFont f(spec.family);
    // The size converts points to millimetres, then to hundredths: 10 pt gives 10 × 25.4 / 72 =
    // 3.528 mm, which becomes 353. The minimum of 1 keeps a zero or tiny size valid.
    f.setPixelSize(std::max(1, qRound(spec.pointSize * 25.4 / 72.0 * kUnitsPerMm)));
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    // The spacing is given in millimetres and converted to the same internal unit as the size.
    if (wordSpacingMm != 0) f.setWordSpacing(wordSpacingMm * kUnitsPerMm);
    return f;
}

double TextWidth(const FontSpec& spec, const QString& text, double wordSpacingMm) {
    // The text is measured at the large internal size and divided back, which gives millimetres.
    return QFontMetricsF(MakeFont(spec, wordSpacingMm)).horizontalAdvance(text) / kUnitsPerMm;
}

double LineHeight(const FontSpec& spec) {
    return QFontMetricsF(MakeFont(spec)).lineSpacing() / kUnitsPerMm;
}

double Ascent(const FontSpec& spec) {
    return QFontMetricsF(MakeFont(spec)).ascent() / kUnitsPerMm;
}

QVector<TextLine> BreakLines(const QString& text, const FontSpec& spec, double width, bool justify) {
    QVector<TextLine> out;
    QString normal = text;
    // Carriage returns are dropped and tabs become single blanks, so Windows line ends and tabs
    // never reach the layout.
    normal.remove(u'\r');
    normal.replace(u'\t', u' ');
    const QFont font = MakeFont(spec);
    const QFontMetricsF fm(font);
    const double limit = width * kUnitsPerMm;
    const QStringList paragraphs = normal.split(u'\n');
    for (const QString& para : paragraphs) {
        const QString body = trimRight(para);
        // A blank paragraph still takes one empty line, which keeps the vertical spacing of empty
        // lines.
        if (body.isEmpty()) {
            out.append(TextLine{});
            continue;
        }
        QTextLayout layout(body, font);
        QTextOption option;
        // Words stay whole when they fit, and a word wider than the line is broken anywhere.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QVector<QPair<int, int>> ranges;
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            // The limit is in internal units. Each line is recorded as a start and a length in
            // body, read back after the layout ends.
            line.setLineWidth(limit);
            ranges.append({line.textStart(), line.textLength()});
        }
        layout.endLayout();
        for (qsizetype i = 0; i < ranges.size(); ++i) {
            TextLine tl;
            // The blanks left at a break are trimmed, so the width is measured without them.
            tl.text = trimRight(body.mid(ranges[i].first, ranges[i].second));
            tl.width = fm.horizontalAdvance(tl.text) / kUnitsPerMm;
            // A paragraph's last line is never justified. For example, a 44 mm line with 3 blanks
            // in a 50 mm width gets 2 mm more per blank.
            if (justify && i + 1 < ranges.size()) {
                const qsizetype blanks = tl.text.count(u' ');
                if (blanks > 0 && tl.width < width) tl.wordSpacing = (width - tl.width) / double(blanks);
            }
            out.append(tl);
        }
    }
    // A text that ends with a line break does not add an empty last line.
    while (out.size() > 1 && out.last().text.isEmpty())
        out.removeLast();
    // An empty or all-blank text still returns one empty line; evaluate treats a memo with that
    // result as having no lines.
    return out;
}

// ---- Layout ----

namespace {

// One band evaluated for one row: its items relative to the band's top left, and its height.
struct Instance {
    // This is a page-number item waiting for its text: its index in items, plus the element's box
    // and alignment, kept until the page count is known.
    struct PageVar {
        int item;
        QRectF box;
        HAlign align;
    };
    QVector<DrawItem> items;
    QVector<PageVar> pageNumbers;
    double height = 0;
    // A band with no height and no items is skipped by placeBand.
    bool isEmpty() const { return height <= kEps && items.isEmpty(); }
};

// A group, or a single detail row, covering the data rows first to last.
struct Node {
    int first = 0, last = 0;
    Instance header; // for a detail node: the detail band
    Instance footer;
    QVector<Node> children;
    bool keepTogether = false;
    double height = 0; // header, children and footer
    double lead = 0;   // header and the lead of the first child: what should not be left alone at a page end
};

double alignedLeft(const QRectF& box, double textWidth, HAlign align) {
    // A box with no width puts text at its left edge whatever the alignment. Centring 20 mm of
    // text in a box at 10 mm that is 40 mm wide gives 20.
    if (box.width() <= 0) return box.left();
    switch (align) {
    case HAlign::Center:
        return box.left() + (box.width() - textWidth) / 2;
    case HAlign::Right:
        return box.left() + box.width() - textWidth;
    default:
        return box.left();
    }
}

class Paginator {
  public:
    Paginator(const Layout& layout, const DataSources& sources) : L(layout), S(sources) {
        const QDateTime now = QDateTime::currentDateTime();
        m_printDate = DateToStr(now.date());
        m_printTime = TimeToStr(now.time());
        // A 297 mm page with a 10 mm bottom margin and a 15 mm footer gives bodyBottom 272. A 10
        // mm top margin and a 20 mm header then leave a capacity of 242 mm for bands.
        m_bodyBottom = L.pageSize.height() - L.margins.bottom() - L.pageFooter.height;
        m_capacity = m_bodyBottom - L.margins.top() - L.pageHeader.height;
        // A body this small could not hold bands, so the layout is refused before any page is
        // made.
        if (m_capacity <= 1)
            throw AppError(QStringLiteral("Layout de relatório sem espaço para o corpo da página"));
    }

    Document run() {
        m_doc.name = L.documentName;
        m_doc.pageSize = L.pageSize;
        // No row table counts as zero rows.
        const int rows = S.rows ? S.rows->recordCount() : 0;
        if (rows == 0) {
            // With no rows the document has no pages, unless the layout asks for one blank page;
            // no header or footer is stamped on it.
            if (L.noData == NoDataBehaviour::BlankPage) m_doc.pages.append(Page{});
            return m_doc;
        }
        // The whole tree is built, with every band evaluated, before the first page exists, so the
        // measured heights can guide the page breaks.
        const QVector<Node> top = children(0, 0, rows - 1);
        newPage(0);
        for (const Node& n : top)
            place(n);
        // The last page's footer is evaluated for the last row placed on it.
        finishPage(m_lastRow);
        // This runs last because every page number needs the total page count.
        fillPageNumbers();
        return m_doc;
    }

  private:
    // ---- band evaluation ----

    const Value* value(const Element& e, int row) const {
        // A lookup table, named by source, is always read at its first row, whatever the current
        // row.
        const DataTable* table = e.source.isEmpty() ? S.rows : S.lookups.value(e.source);
        const int r = e.source.isEmpty() ? row : 0;
        // A missing table or row gives nullptr, which text() turns into an empty string. A missing
        // field raises an AppError.
        if (!table || r < 0 || r >= table->recordCount()) return nullptr;
        const int field = table->fieldIndex(e.field);
        if (field < 0) throw AppError(QStringLiteral("Field '%1' not found").arg(e.field));
        return &table->visibleRow(r)[field];
    }

    QString text(const Element& e, int row) const {
        const Value* v = value(e, row);
        return v ? trimRight(v->asString()) : QString();
    }

    static DrawItem textItem(const QString& text, double left, double top, const FontSpec& font,
                             const QColor& color, double width, double wordSpacing = 0) {
        DrawItem d;
        d.kind = DrawItem::Kind::Text;
        d.text = text;
        d.font = font;
        d.color = color;
        d.wordSpacing = wordSpacing;
        // The item is one line of the font high.
        d.rect = QRectF(left, top, width, LineHeight(font));
        return d;
    }

    static void addImage(Instance& out, const QImage& img, const QRectF& box, bool stretch, double dy) {
        if (img.isNull()) return;
        QRectF target = box;
        if (!stretch) {
            // An unknown resolution (0) is taken as 96 pixels per inch. A 960 × 480 image at that
            // resolution measures 254 × 127 mm.
            const double pxPerMmX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() / 1000.0 : 96.0 / 25.4;
            const double pxPerMmY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() / 1000.0 : 96.0 / 25.4;
            double w = img.width() / pxPerMmX, h = img.height() / pxPerMmY;
            // Without stretching, the picture is only ever shrunk, never enlarged, keeping its
            // aspect ratio, and it is then centred in the box.
            if (box.width() > 0 && box.height() > 0 && (w > box.width() || h > box.height())) {
                const double k = std::min(box.width() / w, box.height() / h);
                w *= k;
                h *= k;
            }
            target = QRectF(box.center().x() - w / 2, box.center().y() - h / 2, w, h);
        }
        DrawItem d;
        d.kind = DrawItem::Kind::Image;
        d.rect = target.translated(0, dy);
        // More pixels than 300 per inch of the printed size add nothing but weight to every output.
        const double maxW = target.width() / 25.4 * 300, maxH = target.height() / 25.4 * 300;
        QImage picture = img;
        // A target 50.8 mm wide allows 600 pixels across, so an image 1200 pixels wide is scaled
        // down to fit.
        if (maxW >= 1 && maxH >= 1 && (img.width() > maxW || img.height() > maxH))
            picture = img.scaled(qCeil(maxW), qCeil(maxH), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Every image is stored in the same pixel format, whatever the source format.
        d.image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        out.items.append(d);
    }

    // A band is laid out for one row in two passes. The first pass breaks memos into lines, to
    // learn how much each grows and how far the elements tied to them move. The second pass turns
    // every element into draw items at its shifted position, relative to the band's top left
    // corner.
    Instance evaluate(const Band& band, int row) const {
        Instance out;
        out.height = band.height;
        // First the memos: their lines, how much each grows, and how much the band grows.
        QHash<QString, double> moved; // memo name -> how far its bottom moved down
        QHash<int, QVector<TextLine>> memoLines;
        QHash<int, double> shift; // element -> how far it moves down
        double designBottom = 0, newBottom = 0;
        for (int i = 0; i < band.elements.size(); ++i) {
            const Element& e = band.elements[i];
            // Bottom-anchored elements are handled in the second pass and move by the band's whole
            // growth.
            if (e.anchorBottom) continue;
            // The memo that shiftWith names must come earlier in the element list; a later one is
            // not yet in moved, so the element gets 0.
            const double dy = e.shiftWith.isEmpty() ? 0 : moved.value(e.shiftWith);
            shift[i] = dy;
            double grow = 0;
            if (e.kind == ElementKind::Memo) {
                QVector<TextLine> lines =
                    BreakLines(text(e, row), e.font, e.rect.width(), e.align == HAlign::Justify);
                // A memo with empty text draws nothing and needs no height.
                if (lines.size() == 1 && lines[0].text.isEmpty()) lines.clear();
                const double needed = lines.size() * LineHeight(e.font);
                // Only a stretching memo grows. Any other memo keeps its designed height, and all
                // its lines are still drawn.
                if (e.stretch && needed > e.rect.height()) grow = needed - e.rect.height();
                memoLines.insert(i, lines);
                // A memo that moves down passes its own shift on, together with its growth, to the
                // elements chained to it.
                if (!e.name.isEmpty()) moved.insert(e.name, dy + grow);
            }
            if (dy > kEps || grow > kEps) {
                designBottom = std::max(designBottom, e.rect.bottom());
                newBottom = std::max(newBottom, e.rect.bottom() + dy + grow);
            }
        }
        // The band grows by how far the lowest moved bottom went past the lowest design bottom of
        // the moved elements. A memo whose bottom is at 20 mm and which grows 8 mm gives 28 − 20 =
        // 8.
        const double extra = std::max(0.0, newBottom - designBottom);
        out.height = band.height + extra;

        for (int i = 0; i < band.elements.size(); ++i) {
            const Element& e = band.elements[i];
            const double dy = e.anchorBottom ? extra : shift.value(i);
            const QRectF r = e.rect.translated(0, dy);
            switch (e.kind) {
            case ElementKind::Label:
            case ElementKind::Field:
            case ElementKind::PrintDate:
            case ElementKind::PrintTime: {
                const QString t = e.kind == ElementKind::Label       ? e.text
                                  : e.kind == ElementKind::Field     ? text(e, row)
                                  : e.kind == ElementKind::PrintDate ? m_printDate
                                                                     : m_printTime;
                // An empty text produces no item.
                if (t.isEmpty()) break;
                // Wrapped lines stack at one line height each; an empty line draws nothing but
                // still takes its place.
                if (e.wordWrap && r.width() > 0) {
                    const double lh = LineHeight(e.font);
                    const QVector<TextLine> lines = BreakLines(t, e.font, r.width(), false);
                    for (int k = 0; k < lines.size(); ++k)
                        if (!lines[k].text.isEmpty())
                            out.items.append(textItem(lines[k].text, alignedLeft(r, lines[k].width, e.align),
                                                      r.top() + k * lh, e.font, e.color, lines[k].width));
                } else {
                    const double w = TextWidth(e.font, t);
                    out.items.append(textItem(t, alignedLeft(r, w, e.align), r.top(), e.font, e.color, w));
                }
                break;
            }
            case ElementKind::Memo: {
                const QVector<TextLine>& lines = memoLines[i];
                const double lh = LineHeight(e.font);
                for (int k = 0; k < lines.size(); ++k) {
                    const TextLine& l = lines[k];
                    if (l.text.isEmpty()) continue;
                    // A justified line spans the box width from its left edge. Other lines are
                    // aligned by their measured width.
                    const double w = l.wordSpacing > 0 ? r.width() : l.width;
                    out.items.append(textItem(l.text,
                                              l.wordSpacing > 0 ? r.left() : alignedLeft(r, l.width, e.align),
                                              r.top() + k * lh, e.font, e.color, w, l.wordSpacing));
                }
                break;
            }
            case ElementKind::PageNumber: {
                // An empty placeholder is added here, and its index is recorded so that
                // fillPageNumbers can write "n de total" into it later.
                out.pageNumbers.append({int(out.items.size()), r, e.align});
                out.items.append(textItem(QString(), r.left(), r.top(), e.font, e.color, 0));
                break;
            }
            case ElementKind::Line: {
                DrawItem d;
                d.kind = DrawItem::Kind::Line;
                d.rect = QRectF(r.left(), r.top(), r.width(), 0);
                d.color = e.color;
                d.penStyle = e.penStyle;
                d.penWidth = e.penWidth;
                out.items.append(d);
                break;
            }
            case ElementKind::Box: {
                DrawItem d;
                d.kind = DrawItem::Kind::Box;
                d.rect = r;
                d.color = e.color;
                out.items.append(d);
                break;
            }
            case ElementKind::Picture:
                // The unshifted rect is passed together with dy, because addImage applies the
                // shift itself after centring.
                addImage(out, e.picture, e.rect, e.stretchPicture, dy);
                break;
            case ElementKind::FieldPicture: {
                const Value* v = value(e, row);
                // A null or missing value gives no picture. Bytes that QImage cannot decode give a
                // null image, which addImage skips.
                if (v && !v->isNull())
                    addImage(out, QImage::fromData(v->asBytes()), e.rect, e.stretchPicture, dy);
                break;
            }
            }
        }
        return out;
    }

    // ---- the tree of groups ----

    QString key(int field, int row) const { return S.rows->visibleRow(row)[field].asString(); }

    // The header is evaluated on the group's first row and the footer on its last.
    Node groupNode(int level, int first, int last) const {
        const Group& g = L.groups[level];
        Node n;
        n.first = first;
        n.last = last;
        n.header = evaluate(g.header, first);
        n.children = children(level + 1, first, last);
        n.footer = evaluate(g.footer, last);
        n.keepTogether = g.keepTogether;
        measure(n);
        return n;
    }

    // Past the last group level, each row becomes a detail node. Above it, neighbouring rows with
    // equal keys form a group, so keys A, A, B, A give three groups: rows 0–1, row 2 and row 3.
    QVector<Node> children(int level, int first, int last) const {
        QVector<Node> out;
        if (level == L.groups.size()) {
            for (int r = first; r <= last; ++r) {
                Node d;
                d.first = d.last = r;
                d.header = evaluate(L.detail, r);
                measure(d);
                out.append(std::move(d));
            }
            return out;
        }
        const int field = S.rows->fieldIndex(L.groups[level].field);
        if (field < 0) throw AppError(QStringLiteral("Field '%1' not found").arg(L.groups[level].field));
        int start = first;
        // r runs to last + 1 so that the final run is closed as well.
        for (int r = first + 1; r <= last + 1; ++r) {
            if (r <= last && key(field, r) == key(field, start)) continue;
            out.append(groupNode(level, start, r - 1));
            start = r;
        }
        return out;
    }

    static void measure(Node& n) {
        n.height = n.header.height + n.footer.height;
        for (const Node& c : n.children)
            n.height += c.height;
        // A group header of 5 mm whose first child is a 4 mm detail gives a lead of 9 mm, so the
        // header is never left alone at a page end.
        n.lead = n.header.height + (n.children.isEmpty() ? n.footer.height : n.children.first().lead);
    }

    // ---- pages ----

    double remaining() const { return m_bodyBottom - m_y; }

    // Items are copied to the current page, shifted by the left margin and by top. Page-number
    // placeholders are registered with their page and their index on that page.
    void stamp(const Instance& inst, double top) {
        Page& page = m_doc.pages.last();
        const int base = page.items.size();
        for (DrawItem d : inst.items) {
            d.rect.translate(L.margins.left(), top);
            page.items.append(d);
        }
        for (const Instance::PageVar& v : inst.pageNumbers)
            m_vars.append({int(m_doc.pages.size() - 1), base + v.item,
                           v.box.translated(L.margins.left(), top), v.align});
    }

    void newPage(int row) {
        // Closing the previous page first stamps its footer with the last row placed there.
        if (!m_doc.pages.isEmpty()) finishPage(m_lastRow);
        m_doc.pages.append(Page{});
        const Instance header = evaluate(L.pageHeader, row);
        stamp(header, L.margins.top());
        // The body starts below the larger of the evaluated and the designed header height.
        m_y = L.margins.top() + std::max(header.height, L.pageHeader.height);
        m_pageEmpty = true;
        m_lastRow = row;
    }

    void finishPage(int row) {
        // The footer always sits at the same place: its designed height above the bottom margin.
        stamp(evaluate(L.pageFooter, row), L.pageSize.height() - L.margins.bottom() - L.pageFooter.height);
    }

    // On a page that already holds bands, a node moves to a new page in two cases: when it must be
    // kept together and does not fit, or when its lead does not fit. In both cases it moves only
    // if it would fit on an empty page; otherwise it starts here and flows on.
    void place(const Node& n) {
        if (!m_pageEmpty) {
            const double room = remaining();
            if (n.keepTogether && n.height > room + kEps && n.height <= m_capacity + kEps)
                newPage(n.first);
            else if (n.lead > room + kEps && n.lead <= m_capacity + kEps)
                newPage(n.first);
        }
        placeBand(n.header, n.first);
        for (const Node& c : n.children)
            place(c);
        placeBand(n.footer, n.last);
    }

    void put(const Instance& inst, int row) {
        stamp(inst, m_y);
        m_y += inst.height;
        m_pageEmpty = false;
        m_lastRow = row;
    }

    // The lowest cut at most limit below the top that splits no item.
    static double cleanCut(const Instance& inst, double limit) {
        // The candidates are tried from the lowest one up. With items spanning 0–5 and 5–10 and a
        // limit of 7, the cut at 7 would split the second item, so the result is 5.
        QVector<double> candidates{limit};
        for (const DrawItem& d : inst.items) {
            if (d.rect.top() <= limit + kEps) candidates.append(d.rect.top());
            if (d.rect.bottom() <= limit + kEps) candidates.append(d.rect.bottom());
        }
        std::sort(candidates.begin(), candidates.end(), std::greater<double>());
        for (double c : candidates) {
            // A cut at the top is of no use. Returning 0 tells placeBand that there is no clean
            // cut.
            if (c <= kEps) break;
            const bool splits = std::any_of(inst.items.begin(), inst.items.end(), [c](const DrawItem& d) {
                return d.rect.top() < c - kEps && d.rect.bottom() > c + kEps;
            });
            if (!splits) return c;
        }
        return 0;
    }

    static std::pair<Instance, Instance> split(const Instance& inst, double cut) {
        Instance head, tail;
        head.height = cut;
        tail.height = std::max(0.0, inst.height - cut);
        for (const DrawItem& d : inst.items) {
            // Items that start at or below the cut go to the tail, moved up by the cut. All other
            // items stay in the head.
            if (d.rect.top() >= cut - kEps) {
                DrawItem moved = d;
                moved.rect.translate(0, -cut);
                tail.items.append(moved);
            } else {
                head.items.append(d);
            }
        }
        return {head, tail};
    }

    void placeBand(const Instance& inst, int row) {
        if (inst.isEmpty()) return;
        if (inst.height <= remaining() + kEps) {
            put(inst, row);
            return;
        }
        // A band that fits on an empty page moves to the next page, but only when this page
        // already holds something.
        if (inst.height <= m_capacity + kEps && !m_pageEmpty) {
            newPage(row);
            put(inst, row);
            return;
        }
        // Taller than a page: it flows on, at clean cuts between its lines.
        Instance rest = inst;
        for (;;) {
            if (rest.height <= remaining() + kEps) {
                put(rest, row);
                return;
            }
            double cut = cleanCut(rest, remaining());
            // With no clean cut, a fresh page is started if this one holds anything. On an empty
            // page the cut is forced at the bottom instead.
            if (cut <= kEps) {
                if (!m_pageEmpty) {
                    newPage(row);
                    continue;
                }
                cut = remaining();
            }
            auto [head, tail] = split(rest, cut);
            put(head, row);
            newPage(row);
            rest = std::move(tail);
        }
    }

    void fillPageNumbers() {
        const int total = m_doc.pages.size();
        for (const Var& v : m_vars) {
            DrawItem& d = m_doc.pages[v.page].items[v.item];
            // Page index 2 of 5 gives "3 de 5", which is measured and aligned again in its box.
            d.text = QStringLiteral("%1 de %2").arg(v.page + 1).arg(total);
            const double w = TextWidth(d.font, d.text);
            d.rect.setLeft(alignedLeft(v.box, w, v.align));
            d.rect.setWidth(w);
        }
    }

    // A page-number placeholder in the finished document: the page index, and the item's index on
    // that page.
    struct Var {
        int page;
        int item;
        QRectF box;
        HAlign align;
    };

    const Layout& L;
    const DataSources& S;
    Document m_doc;
    QString m_printDate, m_printTime;
    // m_y is the top of the next band on the current page, in millimetres from the page top.
    double m_bodyBottom = 0, m_capacity = 0, m_y = 0;
    // This stays true until a body band is placed on the current page; the page header does not
    // count.
    bool m_pageEmpty = true;
    int m_lastRow = 0;
    QVector<Var> m_vars;
};

} // namespace

// Each call builds a fresh Paginator, so the print date and time are those of this call.
Document LayOutReport(const Layout& layout, const DataSources& sources) {
    return Paginator(layout, sources).run();
}

} // namespace Report
