#pragma once

#include "PreparedReport.h"
#include "ReportExpression.h"
#include "ReportTemplate.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <vector>

namespace db {
class Dataset;
}

namespace reports {

// Builds the pages of a template from its bound datasets.
//
// Bands print in this order: report title, then each master data band in template order (with
// the group headers just before it, the detail bands and group footers just after it), then
// the summary; the page header tops and the page footer ends every page. The datasets are read
// by row index: their current rows are not moved.
class ReportEngine : private ExpressionContext
{
public:
    // Dataset names are matched without regard to case. baseDir resolves picture files given
    // with a relative path.
    ReportEngine(const ReportTemplate &reportTemplate,
                 const QHash<QString, db::Dataset *> &datasets, const QString &baseDir = {});

    PreparedReport run();

private:
    struct Section {
        int master = -1;
        std::vector<int> groupHeaders; // outermost first
        std::vector<int> details;
        std::vector<int> groupFooters; // innermost first
    };

    QVariant fieldValue(const QString &dataset, const QString &field) const override;
    QVariant aggregate(const QString &function, const QString &dataset,
                       const QString &field) const override;
    QVariant variable(const QString &name) const override;

    void runPass();
    void startPage();
    void endPage();
    std::vector<ReportObject> resolve(const ReportBand &band, double *height);
    // Prints the band at the current place, breaking the page first when it does not fit.
    // Records the row as printed on the page when a dataset is given.
    void printBand(const ReportBand &band, const QString &datasetKey = {}, int row = -1);
    void printSection(const Section &section);
    // The outline's entry for the group header band printed last.
    void noteGroup(const QString &key, int level);
    db::Dataset *dataset(const QString &name) const;
    const ReportExpression &expression(const QString &text);
    double bodyBottom() const;
    QImage pictureFile(const QString &file);

    const ReportTemplate &m_template;
    QHash<QString, db::Dataset *> m_datasets; // by lower-case name
    QString m_baseDir;
    std::vector<Section> m_sections;
    std::vector<const ReportBand *> m_titles, m_pageHeaders, m_pageFooters, m_summaries;

    QHash<QString, ReportExpression> m_expressions;
    QHash<QString, QImage> m_pictures;
    QHash<QString, int> m_rows;                   // row in hand per dataset
    QHash<QString, std::vector<int>> m_scope;     // rows that aggregates run over
    QHash<QString, std::vector<int>> m_pageRows;  // rows printed on the current page
    PreparedReport m_result;
    double m_y = 0;
    // Where the band printed last stands: its top and its first object on the last page.
    double m_bandTop = 0;
    size_t m_bandFirstObject = 0;
    bool m_pageHasBody = false;
    bool m_inFooter = false;
    int m_line = 0;
    int m_totalPages = 0;
};

} // namespace reports
