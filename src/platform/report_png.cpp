// Pictures: one PNG file per page, saved as one set.
#include "report_output.h"

#include "report_output_p.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace Report {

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

} // namespace Report
