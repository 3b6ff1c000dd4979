// The spreadsheet (XLSX), where the program was built with libxlsxwriter.
#include "report_output.h"

#include "report_output_p.h"

#include "platform/errors.h"
#include "platform/systemerrors.h"

#include <QFile>
#include <QMap>

#include <cerrno>
#include <set>

#ifdef VEDIR_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace Report {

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

} // namespace Report
