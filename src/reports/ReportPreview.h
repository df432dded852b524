#pragma once

#include "PreparedReport.h"

#include <QDialog>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace reports {

class Report;
class ReportPageView;

// The preview window: the pages as they will print, zoom, page navigation, text search, an
// outline of the pages and groups, printing with page set-up, export to PDF, and saving and
// loading of prepared reports. Over a window's report it also exports to PDF beside the
// template at once, and edits the report's design.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    // The pages of the report as its datasets stand now; the report outlives the preview.
    explicit ReportPreview(Report &report, QWidget *parent = nullptr);
    explicit ReportPreview(const PreparedReport &report, QWidget *parent = nullptr);
    ~ReportPreview() override;

    const PreparedReport &preparedReport() const { return m_report; }
    // What the preview says in place of pages (a template that is not there); empty when it
    // shows pages.
    QString notice() const;
    QTreeWidget *outline() const { return m_outline; }
    // The PDF that quick export writes: the template's folder and name; empty without one.
    QString quickExportPath() const;
    int currentPage() const; // 0-based
    void setCurrentPage(int page);
    double zoom() const;
    void setZoom(double zoom);

    // Finds the next object with the text after the highlighted one (wrapping to the start),
    // shows its page and highlights it. False when no object has the text.
    bool findText(const QString &text);
    PreparedReport::Hit highlighted() const { return m_hit; }

    bool savePrepared(const QString &path, QString *error = nullptr) const;
    bool loadPrepared(const QString &path, QString *error = nullptr);

public Q_SLOTS:
    void printWithDialog();
    void pageSetup();
    void exportPdfWithDialog();
    // Writes quickExportPath() without a file dialog, asking first when that file exists.
    // False when nothing was written (declined, or said why).
    bool quickExport();
    // The report's designer; the pages are prepared again from what it leaves.
    void editReport();
    void savePreparedWithDialog();
    void loadPreparedWithDialog();

private:
    void build();
    void showReport();
    void showPage();
    void onFind();
    void fillOutline();
    void goToOutlineItem(QTreeWidgetItem *item);

    Report *m_source = nullptr;
    PreparedReport m_report;
    PreparedReport::Hit m_hit;
    std::unique_ptr<QPrinter> m_printer;
    ReportPageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCount = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_notice = nullptr;
    QTreeWidget *m_outline = nullptr;
    QAction *m_pageBoxAction = nullptr;
    QAction *m_pageCountAction = nullptr;
    QAction *m_quickExport = nullptr;
    QAction *m_edit = nullptr;
};

} // namespace reports
