/*
 * A preview dialog that shows a laid-out report one page at a time and lets the user zoom, move
 * between pages, search its text, print it, save it in any available format and open a saved
 * report archive in its place. PageView is a child widget that holds no state of its own: it reads
 * the document, the zoom, the current page and the search hits from the preview each time it is
 * sized or painted. refresh() brings the page box, the page count, the view's size and the status
 * line in line with that state, so each change to the page, zoom or document ends in it. find()
 * builds the list of hits, and scrollToHit() moves to a hit's page and brings the hit into view.
 * Saving goes through SaveDialog, which calls saveTo() and stays open while a save fails.
 */
#include "report_preview.h"

#include "platform/errors.h"
#include "platform/messages.h"
#include "platform/report_output.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace Report {

// The page on screen, with a grey margin around it.
class PageView : public QWidget {
  public:
    explicit PageView(ReportPreview* preview) : QWidget(preview), m_preview(preview) {
        setAccessibleName(QStringLiteral("Página do relatório"));
    }

    // The grey border in pixels around the paper; scrollToHit adds it too, to turn a hit's page
    // position into view coordinates.
    static constexpr int kMargin = 12;

    // Zoom times the screen's logical DPI over 25.4 mm per inch: at zoom 0.8 and 96 DPI, 0.8 × 96
    // / 25.4 ≈ 3.02 pixels per millimetre.
    double pixelsPerMm() const { return m_preview->zoom() * logicalDpiX() / 25.4; }

    // The paper's size in pixels, rounded up, plus the margin on both sides: a 210 × 297 mm page
    // at 3.02 px/mm gives 635 + 24 by 899 + 24 pixels.
    QSize sizeHint() const override {
        const QSizeF page = m_preview->document().pageSize * pixelsPerMm();
        return QSize(qCeil(page.width()) + 2 * kMargin, qCeil(page.height()) + 2 * kMargin);
    }

    // The scroll area does not resize its widget on its own, so a zoom or document change has to
    // resize the view for the scroll bars to follow.
    void updateSize() {
        resize(sizeHint());
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        const Document& doc = m_preview->document();
        const int page = m_preview->currentPage();
        const double k = pixelsPerMm();
        const QRectF paper(kMargin, kMargin, doc.pageSize.width() * k, doc.pageSize.height() * k);
        // The shadow is offset 3 pixels down and right and painted first, so that the paper covers
        // all of it except a strip at the bottom and right edges.
        p.fillRect(paper.translated(3, 3), QColor(64, 64, 64));
        p.fillRect(paper, Qt::white);
        // An empty document still shows a blank sheet; only the page's items need a valid page.
        if (page < 0 || page >= doc.pageCount()) return;
        QRectF current;
        const int hit = m_preview->currentHit();
        // The current hit is passed only when it lies on this page; otherwise the rect stays
        // empty.
        if (hit >= 0 && m_preview->hits()[hit].page == page) current = m_preview->hits()[hit].rect;
        PaintPage(p, doc.pages[page], k, paper.topLeft(), m_preview->highlightsOn(page), current);
    }

  private:
    ReportPreview* m_preview;
};

ReportPreview::ReportPreview(Document doc, QWidget* parent) : QDialog(parent), m_doc(std::move(doc)) {
    setWindowTitle(QStringLiteral("Visualização do Relatório"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // The dialog opens maximized.
    setWindowState(windowState() | Qt::WindowMaximized);
    resize(1000, 760);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    QStyle* st = style();
    QToolButton* print = addButton(QStringLiteral("Imprimir"),
                                   QIcon::fromTheme(QStringLiteral("document-print")), QKeySequence::Print);
    // addButton sets only an icon, so the print button gets its text here to show beside the icon.
    print->setText(QStringLiteral("Imprimir"));
    print->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(print, &QToolButton::clicked, this, &ReportPreview::printWithDialog);
    QToolButton* save = addButton(QStringLiteral("Salvar em arquivo"),
                                  st->standardIcon(QStyle::SP_DialogSaveButton), QKeySequence::Save);
    connect(save, &QToolButton::clicked, this, &ReportPreview::saveWithDialog);
    QToolButton* open = addButton(QStringLiteral("Abrir arquivo de relatório"),
                                  st->standardIcon(QStyle::SP_DialogOpenButton), QKeySequence::Open);
    connect(open, &QToolButton::clicked, this, &ReportPreview::openWithDialog);
    bar->addWidget(print);
    bar->addWidget(save);
    bar->addWidget(open);
    bar->addSpacing(12);

    QToolButton* first =
        addButton(QStringLiteral("Primeira página"), st->standardIcon(QStyle::SP_MediaSkipBackward),
                  QKeySequence(Qt::CTRL | Qt::Key_Home));
    QToolButton* prior =
        addButton(QStringLiteral("Página anterior"), st->standardIcon(QStyle::SP_MediaSeekBackward),
                  QKeySequence(Qt::Key_PageUp));
    QToolButton* next =
        addButton(QStringLiteral("Próxima página"), st->standardIcon(QStyle::SP_MediaSeekForward),
                  QKeySequence(Qt::Key_PageDown));
    QToolButton* last =
        addButton(QStringLiteral("Última página"), st->standardIcon(QStyle::SP_MediaSkipForward),
                  QKeySequence(Qt::CTRL | Qt::Key_End));
    connect(first, &QToolButton::clicked, this, &ReportPreview::firstPage);
    connect(prior, &QToolButton::clicked, this, &ReportPreview::priorPage);
    connect(next, &QToolButton::clicked, this, &ReportPreview::nextPage);
    connect(last, &QToolButton::clicked, this, &ReportPreview::lastPage);
    auto* pageLabel = new QLabel(QStringLiteral("&Página:"), this);
    m_pageBox = new QSpinBox(this);
    m_pageBox->setAccessibleName(QStringLiteral("Página"));
    pageLabel->setBuddy(m_pageBox);
    m_pageCountLabel = new QLabel(this);
    // The spin box counts pages from 1 and the preview from 0.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { setCurrentPage(v - 1); });
    bar->addWidget(first);
    bar->addWidget(prior);
    bar->addWidget(pageLabel);
    bar->addWidget(m_pageBox);
    bar->addWidget(m_pageCountLabel);
    bar->addWidget(next);
    bar->addWidget(last);
    bar->addSpacing(12);

    auto* zoomLabel = new QLabel(QStringLiteral("&Zoom:"), this);
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setAccessibleName(QStringLiteral("Zoom"));
    zoomLabel->setBuddy(m_zoomBox);
    for (int z : {50, 75, 80, 100, 125, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(z), z / 100.0);
    // findData matches the stored value z / 100.0, so 80 % is the entry selected at the start.
    m_zoomBox->setCurrentIndex(m_zoomBox->findData(0.8));
    // activated fires only on the user's choice, so setZoom selecting an entry itself does not
    // call setZoom again.
    connect(m_zoomBox, &QComboBox::activated, this,
            [this](int i) { setZoom(m_zoomBox->itemData(i).toDouble()); });
    bar->addWidget(zoomLabel);
    bar->addWidget(m_zoomBox);
    bar->addSpacing(12);

    auto* searchLabel = new QLabel(QStringLiteral("&Localizar:"), this);
    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setAccessibleName(QStringLiteral("Localizar"));
    m_searchEdit->setPlaceholderText(QStringLiteral("Texto a localizar"));
    m_searchEdit->setClearButtonEnabled(true);
    searchLabel->setBuddy(m_searchEdit);
    // Enter searches anew when the text was edited or the last search found nothing, and steps to
    // the next hit otherwise.
    connect(m_searchEdit, &QLineEdit::returnPressed, this, [this] {
        if (m_searchEdit->text() != m_search || m_hits.isEmpty())
            find(m_searchEdit->text());
        else
            findNext();
    });
    QToolButton* findPrior =
        addButton(QStringLiteral("Ocorrência anterior"), st->standardIcon(QStyle::SP_ArrowUp),
                  QKeySequence(Qt::SHIFT | Qt::Key_F3));
    QToolButton* findNextButton = addButton(QStringLiteral("Próxima ocorrência"),
                                            st->standardIcon(QStyle::SP_ArrowDown), QKeySequence(Qt::Key_F3));
    // An edited text starts a new search instead of stepping through the hits of the old one.
    connect(findPrior, &QToolButton::clicked, this, [this] {
        if (m_searchEdit->text() != m_search)
            find(m_searchEdit->text());
        else
            findPrevious();
    });
    connect(findNextButton, &QToolButton::clicked, this, [this] {
        if (m_searchEdit->text() != m_search)
            find(m_searchEdit->text());
        else
            findNext();
    });
    auto* focusSearch = new QShortcut(QKeySequence::Find, this);
    connect(focusSearch, &QShortcut::activated, this, [this] {
        m_searchEdit->setFocus();
        m_searchEdit->selectAll();
    });
    bar->addWidget(searchLabel);
    bar->addWidget(m_searchEdit, 1);
    bar->addWidget(findPrior);
    bar->addWidget(findNextButton);
    m_status = new QLabel(this);
    bar->addWidget(m_status);
    bar->addStretch();

    m_view = new PageView(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);
    refresh();
}

ReportPreview::~ReportPreview() = default;

// The tooltip carries the shortcut in the platform's notation, for example "Imprimir (Ctrl+P)";
// the caller places the button in the layout.
QToolButton* ReportPreview::addButton(const QString& name, const QIcon& icon, const QKeySequence& key) {
    auto* b = new QToolButton(this);
    b->setIcon(icon);
    b->setToolTip(
        key.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, key.toString(QKeySequence::NativeText)));
    b->setAccessibleName(name);
    b->setAutoRaise(true);
    if (!key.isEmpty()) b->setShortcut(key);
    return b;
}

// The page and hits are reset before the search runs again, so find() starts from the first page
// and every hit refers to the new document's pages.
void ReportPreview::setDocument(Document doc) {
    m_doc = std::move(doc);
    m_page = 0;
    m_hits.clear();
    m_hit = -1;
    if (!m_search.isEmpty()) {
        const QString s = m_search;
        m_search.clear();
        find(s);
    }
    refresh();
}

// An empty document has no page to show. The early return also checks the spin box, so a call for
// the current page still refreshes when the box shows another number. A new page is shown from its
// top.
void ReportPreview::setCurrentPage(int page) {
    if (pageCount() == 0) return;
    page = std::clamp(page, 0, pageCount() - 1);
    if (page == m_page && m_pageBox->value() == page + 1) return;
    m_page = page;
    refresh();
    m_scroll->verticalScrollBar()->setValue(0);
}

// Clamped to 0.1–8. A zoom that is not in the list, such as 0.3, leaves the combo box showing its
// previous entry.
void ReportPreview::setZoom(double zoom) {
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    const int i = m_zoomBox->findData(m_zoom);
    if (i >= 0) m_zoomBox->setCurrentIndex(i);
    refresh();
}

void ReportPreview::refresh() {
    {
        // Without the blocker, setValue would emit valueChanged and call setCurrentPage from
        // inside refresh.
        const QSignalBlocker block(m_pageBox);
        // With no pages the range is 0 to 1 and the value m_page + 1 is 1, while the label reads
        // "de 0".
        m_pageBox->setRange(pageCount() > 0 ? 1 : 0, std::max(1, pageCount()));
        m_pageBox->setValue(m_page + 1);
    }
    m_pageCountLabel->setText(QStringLiteral("de %1").arg(pageCount()));
    m_view->updateSize();
    updateStatus();
}

// With 7 hits and m_hit 2, the status reads "3 de 7 ocorrências".
void ReportPreview::updateStatus() {
    if (m_search.isEmpty())
        m_status->clear();
    else if (m_hits.isEmpty())
        m_status->setText(QStringLiteral("Texto não encontrado"));
    else
        m_status->setText(QStringLiteral("%1 de %2 ocorrências").arg(m_hit + 1).arg(m_hits.size()));
}

// Matching ignores case, and each search resumes after the end of the last match, so "aa" in
// "aaaa" gives 2 hits. A hit's left edge is the item's left plus the width of the text before the
// match, measured with the item's word spacing. Its height is the whole item's. Returns the number
// of hits.
int ReportPreview::find(const QString& text) {
    m_search = text;
    m_hits.clear();
    m_hit = -1;
    if (m_searchEdit->text() != text) m_searchEdit->setText(text);
    if (!text.isEmpty()) {
        for (int p = 0; p < m_doc.pageCount(); ++p) {
            for (const DrawItem& d : m_doc.pages[p].items) {
                if (d.kind != DrawItem::Kind::Text) continue;
                for (qsizetype at = d.text.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
                     at = d.text.indexOf(text, at + text.size(), Qt::CaseInsensitive)) {
                    const double x = d.rect.left() + TextWidth(d.font, d.text.left(at), d.wordSpacing);
                    const double w = TextWidth(d.font, d.text.mid(at, text.size()), d.wordSpacing);
                    m_hits.append({p, QRectF(x, d.rect.top(), w, d.rect.height())});
                }
            }
        }
    }
    if (!m_hits.isEmpty()) {
        // The first hit from the page shown on.
        m_hit = 0;
        // If no hit lies on or after the shown page, the search starts again from the first hit.
        for (int i = 0; i < m_hits.size(); ++i)
            if (m_hits[i].page >= m_page) {
                m_hit = i;
                break;
            }
        scrollToHit();
    }
    updateStatus();
    m_view->update();
    return m_hits.size();
}

bool ReportPreview::findNext() {
    if (m_hits.isEmpty()) return false;
    // After the last hit it goes back to the first.
    m_hit = (m_hit + 1) % m_hits.size();
    scrollToHit();
    updateStatus();
    return true;
}

bool ReportPreview::findPrevious() {
    if (m_hits.isEmpty()) return false;
    // Adding the count keeps the remainder non-negative: from hit 0 of 5 this goes to hit 4.
    m_hit = (m_hit - 1 + m_hits.size()) % m_hits.size();
    scrollToHit();
    updateStatus();
    return true;
}

QVector<QRectF> ReportPreview::highlightsOn(int page) const {
    QVector<QRectF> out;
    for (const Hit& h : m_hits)
        if (h.page == page) out.append(h.rect);
    return out;
}

// The page is changed through refresh rather than setCurrentPage, so the view is not scrolled back
// to the top before it scrolls to the hit. The hit's millimetres become view pixels, and its
// centre is kept 50 pixels from the sides and 80 from the top and bottom.
void ReportPreview::scrollToHit() {
    if (m_hit < 0) return;
    const Hit& h = m_hits[m_hit];
    if (h.page != m_page) {
        m_page = h.page;
        refresh();
    }
    const double k = m_view->pixelsPerMm();
    const QRectF r(h.rect.left() * k + PageView::kMargin, h.rect.top() * k + PageView::kMargin,
                   h.rect.width() * k, h.rect.height() * k);
    m_scroll->ensureVisible(qRound(r.center().x()), qRound(r.center().y()), 50, 80);
    m_view->update();
}

void ReportPreview::printWithDialog() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_doc.name);
    // A range of 0 to 0 selects no pages, so PrintDocument prints them all unless the user picks a
    // range in the dialog.
    printer.setFromTo(0, 0);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    dialog.setMinMax(1, std::max(1, pageCount()));
    if (dialog.exec() != QDialog::Accepted) return;
    try {
        PrintDocument(m_doc, printer);
    } catch (const AppError& e) {
        ShowMessage(QStringLiteral("Atenção"), e.message(), MsgIcon::Error, this);
    }
}

namespace {
// The save dialog: Qt's own, so that it speaks the program's language on every desktop, and it stays
// open when the chosen file cannot be written, showing why, so that the user can pick another place.
class SaveDialog : public QFileDialog {
  public:
    using Save = std::function<bool(const QString& path, const QString& nameFilter)>;
    SaveDialog(QWidget* parent, const QString& caption, Save save)
        : QFileDialog(parent, caption), m_save(std::move(save)) {
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptSave);
    }

    // On accept the save runs first; when it fails the dialog returns without closing, keeping the
    // user's choices.
    void done(int result) override {
        if (result == QDialog::Accepted && !selectedFiles().isEmpty() &&
            !m_save(selectedFiles().first(), selectedNameFilter()))
            return;
        QFileDialog::done(result);
    }

  private:
    Save m_save;
};
} // namespace

void ReportPreview::saveWithDialog() {
    const QVector<OutputFormatInfo> formats = AvailableOutputFormats();
    QStringList filters;
    for (const OutputFormatInfo& f : formats)
        filters.append(f.description);
    // The callback needs the dialog as the owner of its message boxes, but the dialog does not
    // exist until this constructor returns. The pointer is set right after, before exec() can run
    // the callback.
    SaveDialog* dialogPtr = nullptr;
    SaveDialog dialog(this, QStringLiteral("Salvar relatório em arquivo"),
                      [&](const QString& chosen, const QString& filter) {
                          // An unknown filter falls back to the first format, PDF.
                          const int i = std::max(0, int(filters.indexOf(filter)));
                          QString path = chosen;
                          // A name with no suffix takes the format's: "Relatorio" saved as PNG
                          // becomes "Relatorio.png". A name with any suffix, such as "x.txt", is
                          // kept as it is.
                          if (QFileInfo(path).suffix().isEmpty()) path += u'.' + formats[i].extension;
                          return saveTo(path, formats[i].format, dialogPtr);
                      });
    dialogPtr = &dialog;
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
    dialog.setDefaultSuffix(formats.first().extension); // so the question before replacing a file sees it
    dialog.selectFile(DefaultOutputPath(formats.first().format));
    // Another format keeps the folder the user is in and takes that format's default name.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        // The dialog reports the filter's text, so it is mapped back to the format by its place in
        // the list.
        const int i = filters.indexOf(filter);
        if (i < 0) return;
        dialog.setDefaultSuffix(formats[i].extension);
        dialog.selectFile(
            dialog.directory().filePath(QFileInfo(DefaultOutputPath(formats[i].format)).fileName()));
    });
    dialog.exec();
}

bool ReportPreview::saveTo(const QString& path, OutputFormat format) {
    return saveTo(path, format, this);
}

// owner is the window that gets the question and any error message: the save dialog while it is
// open, this preview otherwise.
bool ReportPreview::saveTo(const QString& path, OutputFormat format, QWidget* owner) {
    try {
        // The dialog asked about the name chosen; the pages of a PNG save take names of their own.
        if (format == OutputFormat::Png) {
            const QStringList others = PngPagesOfOthers(path, pageCount());
            if (!others.isEmpty()) {
                // The question names at most ten files and counts the rest, for example "e mais
                // 5".
                constexpr int kNamed = 10;
                QStringList named;
                for (const QString& file : others.mid(0, kNamed))
                    named.append(QStringLiteral("\"%1\"").arg(file));
                if (others.size() > kNamed)
                    named.append(QStringLiteral("e mais %1").arg(others.size() - kNamed));
                const QString text =
                    others.size() == 1
                        ? QStringLiteral(
                              "O arquivo %1 já existe e não é uma página gravada por este programa.\n"
                              "Deseja substituí-lo?")
                              .arg(named.first())
                        : QStringLiteral("Estes arquivos já existem e não são páginas gravadas por este "
                                         "programa:\n%1\nDeseja substituí-los?")
                              .arg(named.join(u'\n'));
                // A "no" returns false, so the save dialog stays open for another name.
                if (!AskYesNo(QStringLiteral("Atenção"), text, true, MsgIcon::Warning, owner)) return false;
            }
        }
        // Returns true only when every file was written; an AppError is shown to the user and
        // returns false.
        SaveDocument(m_doc, format, path);
        return true;
    } catch (const AppError& e) {
        ShowMessage(QStringLiteral("Atenção"), e.message(), MsgIcon::Error, owner);
        return false;
    }
}

// The current document is replaced only when the archive loads; on an error the preview keeps what
// it showed.
bool ReportPreview::openArchive(const QString& path) {
    try {
        setDocument(LoadArchive(path));
        return true;
    } catch (const AppError& e) {
        ShowMessage(QStringLiteral("Atenção"), e.message(), MsgIcon::Error, this);
        return false;
    }
}

void ReportPreview::openWithDialog() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Abrir arquivo de relatório"),
                                                      DefaultOutputPath(OutputFormat::Archive),
                                                      QStringLiteral("Arquivo de relatório (*.raf)"));
    // An empty path means the user cancelled the dialog.
    if (!path.isEmpty()) openArchive(path);
}

} // namespace Report
