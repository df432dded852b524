/*
 * Shows a prepared report page by page, and drives printing, PDF export, text search, outline
 * navigation, and saving and loading of prepared pages. The dialog keeps its own copy of the pages
 * in m_report and points the page view at that copy. Every path that replaces the copy
 * (loadPrepared, editReport) calls showReport, which rebinds the view and refreshes the notice,
 * the page box, the quick-export state and the outline. showReport ends in showPage, which syncs
 * the spin box and the count label with the view's page and restores a search highlight on that
 * page. Only the constructor that takes a Report sets m_source, which is what enables Edit and
 * quick export.
 */
#include "ReportPreview.h"

#include "Report.h"
#include "ReportPageView.h"
#include "widgets/Prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reports {

namespace {
const char *const kPreparedFilter = "Prepared reports (*.rpp)";
// Outline items carry their 0-based page under this role and their top offset in millimetres under
// the next one; goToOutlineItem reads both back.
constexpr int kPageRole = Qt::UserRole;
constexpr int kTopRole = Qt::UserRole + 1;
}

// The pages are prepared at once from the report's current data, and the report is kept as
// m_source for editing and quick export.
ReportPreview::ReportPreview(Report &report, QWidget *parent)
    : QDialog(parent), m_source(&report), m_report(report.prepare()),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    build();
}

// Here m_source stays null, so Edit is disabled and quickExportPath is empty.
ReportPreview::ReportPreview(const PreparedReport &report, QWidget *parent)
    : QDialog(parent), m_report(report),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    build();
}

void ReportPreview::build()
{
    setWindowTitle(tr("Preview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 760);

    auto *toolbar = new QToolBar(this);
    toolbar->addAction(tr("Print"), this, &ReportPreview::printWithDialog);
    toolbar->addAction(tr("Page Setup"), this, &ReportPreview::pageSetup);
    toolbar->addAction(tr("Export PDF"), this, &ReportPreview::exportPdfWithDialog);
    m_quickExport = toolbar->addAction(tr("Quick Export"), this, &ReportPreview::quickExport);
    toolbar->addAction(tr("Save"), this, &ReportPreview::savePreparedWithDialog);
    toolbar->addAction(tr("Open"), this, &ReportPreview::loadPreparedWithDialog);
    m_edit = toolbar->addAction(tr("Edit"), this, &ReportPreview::editReport);
    m_edit->setEnabled(m_source != nullptr);
    toolbar->addSeparator();
    QAction *outlineAction = toolbar->addAction(tr("Outline"));
    outlineAction->setCheckable(true);
    // Each step multiplies or divides by 1.25; ReportPageView clamps the result to the range
    // 0.1–8.0.
    toolbar->addAction(tr("Zoom In"), this, [this] { setZoom(zoom() * 1.25); });
    toolbar->addAction(tr("Zoom Out"), this, [this] { setZoom(zoom() / 1.25); });
    toolbar->addAction(tr("Page Width"), this, [this] {
        // With no pages there is no width to fit, and currentPage would index an empty page list.
        if (m_report.isEmpty())
            return;
        const double mm = m_report.pages[size_t(currentPage())].size.width();
        // The 30 px leaves room for the view's margins and the scroll area's frame. For example,
        // an 830 px viewport and a 210 mm page at 96 dpi give 800 / 793.7, a zoom of about 1.01.
        const double available = m_scroll->viewport()->width() - 30;
        setZoom(available / (mm * logicalDpiX() / 25.4));
    });
    toolbar->addSeparator();
    toolbar->addAction(tr("First"), this, [this] { setCurrentPage(0); });
    // Prior and Next may step outside the report; setCurrentPage clamps the result.
    toolbar->addAction(tr("Prior"), this, [this] { setCurrentPage(currentPage() - 1); });
    m_pageBox = new QSpinBox(this);
    // A spin box needs a non-empty range, so a report without pages still gets 1..1; showReport
    // then hides the box.
    m_pageBox->setRange(1, qMax(1, m_report.pageCount()));
    m_pageBoxAction = toolbar->addWidget(m_pageBox);
    m_pageCount = new QLabel(this);
    m_pageCountAction = toolbar->addWidget(m_pageCount);
    toolbar->addAction(tr("Next"), this, [this] { setCurrentPage(currentPage() + 1); });
    toolbar->addAction(tr("Last"), this, [this] { setCurrentPage(m_report.pageCount() - 1); });
    toolbar->addSeparator();
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Find"));
    m_search->setMaximumWidth(180);
    toolbar->addWidget(m_search);
    toolbar->addAction(tr("Find Next"), this, &ReportPreview::onFind);
    connect(m_search, &QLineEdit::returnPressed, this, &ReportPreview::onFind);
    // The spin box counts from 1 and pages from 0. showPage blocks this signal while it sets the
    // value, so it does not loop back.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { setCurrentPage(v - 1); });

    m_notice = new QLabel(this);
    m_notice->setWordWrap(true);
    m_notice->setMargin(12);
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_view = new ReportPageView(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setWidget(m_view);

    m_outline = new QTreeWidget(this);
    m_outline->setHeaderHidden(true);
    m_outline->setVisible(false);
    // The outline starts hidden, and the checkable action toggles its visibility directly.
    connect(outlineAction, &QAction::toggled, m_outline, &QWidget::setVisible);
    // Both a click and an activation jump, so the keyboard can also reach an entry.
    connect(m_outline, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { goToOutlineItem(item); });
    connect(m_outline, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { goToOutlineItem(item); });

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_outline);
    splitter->addWidget(m_scroll);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 700});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(m_notice);
    layout->addWidget(splitter, 1);

    // showReport touches every widget created above, so it must run last.
    showReport();
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::currentPage() const
{
    return m_view->page();
}

void ReportPreview::setCurrentPage(int page)
{
    // Without pages there is nothing to show, and the clamp below would have an upper bound of -1.
    if (m_report.isEmpty())
        return;
    // With 7 pages, 9 becomes 6 and -1 becomes 0.
    page = qBound(0, page, m_report.pageCount() - 1);
    // setPage clears the view's highlight, so it is called only on a real change; showPage then
    // restores a search hit that lies on this page.
    if (page != m_view->page())
        m_view->setPage(page);
    showPage();
}

double ReportPreview::zoom() const
{
    return m_view->zoom();
}

void ReportPreview::setZoom(double zoom)
{
    m_view->setZoom(zoom);
}

void ReportPreview::showReport()
{
    // The object indexes of an old hit belong to the previous pages, so searching restarts from
    // the beginning.
    m_hit = {};
    m_view->setHighlight(-1);
    m_view->setReport(&m_report);
    if (m_view->page() >= m_report.pageCount())
        m_view->setPage(qMax(0, m_report.pageCount() - 1));
    const bool hasPages = !m_report.isEmpty();
    // With no page to show, the preview says why instead of counting none.
    m_pageBoxAction->setVisible(hasPages);
    m_pageCountAction->setVisible(hasPages);
    m_notice->setVisible(!hasPages);
    if (!hasPages) {
        // An empty preview of a report whose template is missing explains this and points to Edit,
        // which creates the template.
        if (m_source && m_source->templateMissing()) {
            m_notice->setText(tr("The report template %1 does not exist. Edit makes it.")
                                  .arg(QDir::toNativeSeparators(m_source->fileName())));
        } else {
            m_notice->setText(tr("The report has no pages."));
        }
    }
    // Quick export needs pages and a template file name to derive its PDF path from.
    m_quickExport->setEnabled(hasPages && !quickExportPath().isEmpty());
    fillOutline();
    showPage();
}

QString ReportPreview::notice() const
{
    // isVisibleTo(this) answers correctly even before the dialog itself is shown.
    return m_notice->isVisibleTo(this) ? m_notice->text() : QString();
}

void ReportPreview::fillOutline()
{
    m_outline->clear();
    // There is one top-level item per page, kept in order so that each entry finds its page item
    // by index.
    std::vector<QTreeWidgetItem *> pageItems;
    for (int p = 0; p < m_report.pageCount(); ++p) {
        auto *item = new QTreeWidgetItem(m_outline, {tr("Page %1").arg(p + 1)});
        item->setData(0, kPageRole, p);
        item->setData(0, kTopRole, 0.0);
        pageItems.push_back(item);
    }
    // A group lies under the group around it when that one began on the same page, else
    // under its page.
    std::vector<QTreeWidgetItem *> open;
    // The stack of open groups belongs to one page; an entry on another page starts a new stack.
    int openPage = -1;
    for (const OutlineEntry &entry : m_report.outline) {
        // Entries that point outside the pages are skipped.
        if (entry.page < 0 || entry.page >= int(pageItems.size()))
            continue;
        if (entry.page != openPage) {
            open.clear();
            openPage = entry.page;
        }
        // The stack is cut to entry.level items, so the parent is the closest open entry of a
        // lower level. For example, levels 0, 1, 2 and then 1 on one page cut [a,b,c] to [a], and
        // the new entry goes under a. A level deeper than the stack nests under the last entry.
        open.resize(size_t(qMin(entry.level, int(open.size()))));
        QTreeWidgetItem *parent = open.empty() ? pageItems[size_t(entry.page)] : open.back();
        auto *item = new QTreeWidgetItem(parent, {entry.caption});
        item->setData(0, kPageRole, entry.page);
        item->setData(0, kTopRole, entry.top);
        open.push_back(item);
    }
    m_outline->expandAll();
}

void ReportPreview::goToOutlineItem(QTreeWidgetItem *item)
{
    if (!item)
        return;
    setCurrentPage(item->data(0, kPageRole).toInt());
    // The stored top is in millimetres from the page top; this is the view's pixels-per-millimetre
    // at the current zoom.
    const double scale = m_view->logicalDpiY() / 25.4 * zoom();
    m_scroll->verticalScrollBar()->setValue(int(item->data(0, kTopRole).toDouble() * scale));
}

void ReportPreview::showPage()
{
    // Without the blocker, setValue would emit valueChanged, which calls setCurrentPage and then
    // showPage again.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setRange(1, qMax(1, m_report.pageCount()));
    m_pageBox->setValue(m_view->page() + 1);
    m_pageCount->setText(tr(" of %1 ").arg(m_report.pageCount()));
    // setPage cleared the highlight, so returning to the page of the hit shows it again.
    if (m_hit.isValid() && m_hit.page == m_view->page())
        m_view->setHighlight(m_hit.object);
}

bool ReportPreview::findText(const QString &text)
{
    // The search resumes after the current hit. When nothing follows it, the search runs again
    // from the start, so repeated Find Next cycles through every match.
    PreparedReport::Hit hit = m_report.find(text, m_hit);
    if (!hit.isValid())
        hit = m_report.find(text); // wrap to the start
    // A failed search leaves m_hit invalid, so the next search starts from the beginning.
    m_hit = hit;
    if (!hit.isValid()) {
        m_view->setHighlight(-1);
        return false;
    }
    // m_hit is already set, so showPage inside setCurrentPage highlights it as well.
    setCurrentPage(hit.page);
    m_view->setHighlight(hit.object);
    const QRectF r = m_report.pages[size_t(hit.page)].objects[size_t(hit.object)].rect;
    const double scale = m_view->logicalDpiX() / 25.4 * zoom();
    // The object's centre is converted to pixels, and the 50/80 px margins keep some of its
    // surroundings in view.
    m_scroll->ensureVisible(int(r.center().x() * scale), int(r.center().y() * scale), 50, 80);
    return true;
}

void ReportPreview::onFind()
{
    if (!findText(m_search->text()))
        Prompts::instance().message(this, tr("The text was not found."), windowTitle());
}

bool ReportPreview::savePrepared(const QString &path, QString *error) const
{
    return m_report.save(path, error);
}

bool ReportPreview::loadPrepared(const QString &path, QString *error)
{
    // The file is loaded into a temporary, so a failed load leaves the shown pages untouched.
    PreparedReport loaded;
    if (!loaded.load(path, error))
        return false;
    m_report = std::move(loaded);
    showReport();
    return true;
}

void ReportPreview::printWithDialog()
{
    if (m_report.isEmpty())
        return;
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setMinMax(1, m_report.pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Both stay 0 unless the user chose a page range or the current page; the current page is
    // passed 1-based, like the dialog's range.
    int from = 0, to = 0;
    if (dialog.printRange() == QAbstractPrintDialog::PageRange) {
        from = dialog.fromPage();
        to = dialog.toPage();
    } else if (dialog.printRange() == QAbstractPrintDialog::CurrentPage) {
        from = to = currentPage() + 1;
    }
    if (!m_report.print(*m_printer, from, to))
        Prompts::instance().message(this, tr("The report could not be printed."), windowTitle(),
                                    Prompts::Icon::Warning);
}

void ReportPreview::pageSetup()
{
    // The dialog edits m_printer in place, so the next print uses the chosen setup.
    QPageSetupDialog dialog(m_printer.get(), this);
    dialog.exec();
}

void ReportPreview::exportPdfWithDialog()
{
    Prompts &prompts = Prompts::instance();
    QString path = prompts.saveFileName(this, tr("Export to PDF"), QString(),
                                        tr("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    // For example, "summary" becomes "summary.pdf", while "a.PDF" is kept as typed because the
    // test ignores case.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        path += QLatin1String(".pdf");
        // The file dialog asked about the name as typed, not about this one.
        if (QFileInfo::exists(path)
            && !prompts.confirm(this, tr("%1 already exists. Replace it?")
                                          .arg(QDir::toNativeSeparators(path)),
                                windowTitle(), Prompts::Icon::Warning))
            return;
    }
    QString error;
    if (!m_report.exportPdf(path, &error))
        Prompts::instance().message(this, error, windowTitle(), Prompts::Icon::Warning);
}

QString ReportPreview::quickExportPath() const
{
    // Without a source report or its file name there is nothing to place the PDF beside, and the
    // empty result disables quick export.
    if (!m_source || m_source->fileName().isEmpty())
        return {};
    const QFileInfo templateFile(m_source->fileName());
    // For example, reports/sales.xml gives reports/sales.pdf; completeBaseName keeps inner dots,
    // so a.b.xml gives a.b.pdf.
    return templateFile.dir().filePath(templateFile.completeBaseName()
                                       + QStringLiteral(".pdf"));
}

bool ReportPreview::quickExport()
{
    const QString path = quickExportPath();
    // This slot is public and may be called directly, so it checks again what the disabled action
    // would have prevented.
    if (path.isEmpty() || m_report.isEmpty())
        return false;
    Prompts &prompts = Prompts::instance();
    if (QFileInfo::exists(path)
        && !prompts.confirm(this, tr("%1 already exists. Replace it?")
                                      .arg(QDir::toNativeSeparators(path)),
                            windowTitle(), Prompts::Icon::Warning))
        return false;
    QString error;
    if (!m_report.exportPdf(path, &error)) {
        prompts.message(this, error, windowTitle(), Prompts::Icon::Warning);
        return false;
    }
    prompts.message(this,
                    tr("The report was exported to %1.").arg(QDir::toNativeSeparators(path)),
                    windowTitle());
    return true;
}

void ReportPreview::editReport()
{
    if (!m_source)
        return;
    // When the designer reports no change, the current pages stay as they are.
    if (!m_source->design(this))
        return;
    // The pages are prepared again from the edited report, and showReport rebinds the view and the
    // outline to them.
    m_report = m_source->prepare();
    showReport();
}

void ReportPreview::savePreparedWithDialog()
{
    const QString path = Prompts::instance().saveFileName(this, tr("Save Report"), QString(),
                                                          tr(kPreparedFilter));
    if (path.isEmpty())
        return;
    QString error;
    if (!savePrepared(path, &error))
        Prompts::instance().message(this, error, windowTitle(), Prompts::Icon::Warning);
}

void ReportPreview::loadPreparedWithDialog()
{
    const QString path = Prompts::instance().openFileName(this, tr("Open Report"), QString(),
                                                          tr(kPreparedFilter));
    if (path.isEmpty())
        return;
    QString error;
    if (!loadPrepared(path, &error))
        Prompts::instance().message(this, error, windowTitle(), Prompts::Icon::Warning);
}

} // namespace reports
