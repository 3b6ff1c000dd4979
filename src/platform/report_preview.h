#pragma once
// The screen preview of a laid-out report: one page at a time at a chosen zoom, page navigation,
// text search that highlights its hits, printing through the print dialog, saving to a file (PDF by
// default) and opening a saved report archive. Building the window does not show it: the caller
// shows it (exec() for the modal preview), so a test can build and inspect it without blocking.
#include "platform/report.h"
#include "platform/report_output.h"

#include <QDialog>
#include <QRectF>
#include <QVector>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace Report {

class PageView;

class ReportPreview : public QDialog {
    Q_OBJECT
  public:
    explicit ReportPreview(Document doc, QWidget* parent = nullptr);
    ~ReportPreview() override;

    const Document& document() const { return m_doc; }
    void setDocument(Document doc);

    int pageCount() const { return m_doc.pageCount(); }
    int currentPage() const { return m_page; } // 0-based
    void setCurrentPage(int page);
    double zoom() const { return m_zoom; } // 1.0 = actual size
    void setZoom(double zoom);

    // Text search, without regard to case. find() highlights every hit and shows the first;
    // it returns the number of hits.
    struct Hit {
        int page;
        QRectF rect; // mm on the page
    };
    int find(const QString& text);
    bool findNext();
    bool findPrevious();
    const QVector<Hit>& hits() const { return m_hits; }
    int currentHit() const { return m_hit; }
    QString searchText() const { return m_search; }
    QVector<QRectF> highlightsOn(int page) const;

    // Saves the pages in a format at path (with its extension), as the save dialog does once a file is
    // chosen. A PNG save that would replace files of its pages' names that this program did not write
    // asks first. Returns false, having shown why where there is a reason, when nothing was saved.
    bool saveTo(const QString& path, OutputFormat format);

    // Opens a report archive in place of the pages shown; shows a message and keeps the pages on failure.
    bool openArchive(const QString& path);

  public slots:
    void firstPage() { setCurrentPage(0); }
    void priorPage() { setCurrentPage(m_page - 1); }
    void nextPage() { setCurrentPage(m_page + 1); }
    void lastPage() { setCurrentPage(pageCount() - 1); }
    void printWithDialog();
    void saveWithDialog();
    void openWithDialog();

  private:
    bool saveTo(const QString& path, OutputFormat format, QWidget* owner);
    void refresh();
    void updateStatus();
    void scrollToHit();
    QToolButton* addButton(const QString& name, const QIcon& icon, const QKeySequence& key);

    Document m_doc;
    int m_page = 0;
    double m_zoom = 0.8;
    QString m_search;
    QVector<Hit> m_hits;
    int m_hit = -1;

    PageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCountLabel = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace Report
