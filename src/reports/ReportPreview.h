#pragma once

#include "PreparedReport.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QSpinBox;

namespace reports {

class ReportPageView;

// The preview window: the pages as they will print, zoom, page navigation, text search,
// printing with page set-up, export to PDF, and saving and loading of prepared reports.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    explicit ReportPreview(const PreparedReport &report, QWidget *parent = nullptr);
    ~ReportPreview() override;

    const PreparedReport &preparedReport() const { return m_report; }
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
    void savePreparedWithDialog();
    void loadPreparedWithDialog();

private:
    void showPage();
    void onFind();

    PreparedReport m_report;
    PreparedReport::Hit m_hit;
    std::unique_ptr<QPrinter> m_printer;
    ReportPageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCount = nullptr;
    QLineEdit *m_search = nullptr;
};

} // namespace reports
