/*
 * Lays a report template out as prepared pages, reading its bands against the bound datasets by
 * row index. The constructor sorts the bands into title, page header, page footer and summary
 * lists and into sections, each a master data band with the group headers before it and the detail
 * bands and group footers after it. run makes one pass through runPass, or two when TotalPages# is
 * printed, and printBand places each band and breaks pages. Expressions read the row in hand per
 * dataset from m_rows and aggregate over m_scope, which group bands and page footers narrow while
 * they print. Only a reference to the template is held, with pointers into its bands.
 */
#include "ReportEngine.h"

#include "ReportRenderer.h"
#include "db/Dataset.h"
#include "db/SqlValue.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <limits>

namespace reports {

namespace {

// Link values compare as numbers when both are numbers, as texts otherwise.
QString linkKey(const QVariant &v)
{
    // Null gives the empty key. A non-string value that converts to a number, or a string that
    // parses as one, is keyed by that number at 17 digits, so the integer 7, the double 7.0 and
    // the text "07" all give "7"; any other text is its own key.
    if (db::SqlValue::isNull(v))
        return {};
    bool ok = false;
    const double d = db::SqlValue::toDouble(v, &ok);
    if (ok && v.typeId() != QMetaType::QString)
        return QString::number(d, 'g', 17);
    const QString s = v.toString();
    const double parsed = s.toDouble(&ok);
    return ok ? QString::number(parsed, 'g', 17) : s;
}

} // namespace

ReportEngine::ReportEngine(const ReportTemplate &reportTemplate,
                           const QHash<QString, db::Dataset *> &datasets, const QString &baseDir)
    : m_template(reportTemplate), m_baseDir(baseDir)
{
    for (auto it = datasets.cbegin(); it != datasets.cend(); ++it) {
        if (it.value())
            m_datasets.insert(it.key().toLower(), it.value());
    }
    // Group headers wait until the next master data band claims them; detail bands and group
    // footers join the section opened last. Those before the first master data band, and group
    // headers after the last one, never print.
    std::vector<int> pendingHeaders;
    for (int i = 0; i < int(m_template.bands.size()); ++i) {
        const ReportBand &band = m_template.bands[size_t(i)];
        switch (band.type) {
        case BandType::ReportTitle: m_titles.push_back(&band); break;
        case BandType::PageHeader: m_pageHeaders.push_back(&band); break;
        case BandType::PageFooter: m_pageFooters.push_back(&band); break;
        case BandType::Summary: m_summaries.push_back(&band); break;
        case BandType::GroupHeader: pendingHeaders.push_back(i); break;
        case BandType::MasterData: {
            Section section;
            section.master = i;
            section.groupHeaders = std::move(pendingHeaders);
            pendingHeaders.clear();
            m_sections.push_back(std::move(section));
            break;
        }
        case BandType::DetailData:
            if (!m_sections.empty())
                m_sections.back().details.push_back(i);
            break;
        case BandType::GroupFooter:
            if (!m_sections.empty())
                m_sections.back().groupFooters.push_back(i);
            break;
        }
    }
}

PreparedReport ReportEngine::run()
{
    m_result = PreparedReport();
    if (m_template.isEmpty())
        return m_result;
    // A second pass costs a whole layout, so it runs only when some textual object's expression
    // uses TotalPages#.
    bool needsTotal = false;
    for (const ReportBand &band : m_template.bands) {
        for (const ReportObject &o : band.objects)
            needsTotal = needsTotal || (o.isTextual() && expression(o.text).uses("TotalPages#"));
    }
    runPass();
    if (needsTotal) {
        // The first pass counted the pages; the second prints the count.
        m_totalPages = m_result.pageCount();
        runPass();
    }
    return std::move(m_result);
}

void ReportEngine::runPass()
{
    m_result.pages.clear();
    m_result.outline.clear();
    m_rows.clear();
    // Each dataset starts at its current row, or at row 0 when it has none, so fields printed
    // outside any section read that row.
    for (auto it = m_datasets.cbegin(); it != m_datasets.cend(); ++it) {
        const int current = it.value()->currentRow();
        m_rows.insert(it.key(), current >= 0 ? current : 0);
    }
    m_scope.clear();
    m_line = 0;
    startPage();
    for (const Section &section : m_sections)
        printSection(section);
    for (const ReportBand *band : m_summaries)
        printBand(*band);
    endPage();
}

db::Dataset *ReportEngine::dataset(const QString &name) const
{
    return m_datasets.value(name.toLower(), nullptr);
}

const ReportExpression &ReportEngine::expression(const QString &text)
{
    auto it = m_expressions.find(text);
    if (it == m_expressions.end())
        it = m_expressions.insert(text, ReportExpression(text));
    return it.value();
}

double ReportEngine::bodyBottom() const
{
    // Example: a page 297 high with a bottom margin of 10 and page footers 15 high in all ends the
    // body at 272.
    double footer = 0;
    for (const ReportBand *band : m_pageFooters)
        footer += band->height;
    return m_template.page.pageHeight() - m_template.page.bottomMargin - footer;
}

void ReportEngine::startPage()
{
    PreparedPage page;
    page.size = QSizeF(m_template.page.pageWidth(), m_template.page.pageHeight());
    m_result.pages.push_back(std::move(page));
    m_y = m_template.page.topMargin;
    m_pageRows.clear();
    m_pageHasBody = false;
    // The report title tops the first page, above the page header.
    if (m_result.pageCount() == 1) {
        for (const ReportBand *band : m_titles)
            printBand(*band);
    }
    for (const ReportBand *band : m_pageHeaders)
        printBand(*band);
    // printBand marked the page as having a body while the title and header printed; clearing it
    // lets the first body band stay on this page even when it is too tall, rather than breaking
    // page after page.
    m_pageHasBody = false;
}

void ReportEngine::endPage()
{
    if (m_pageFooters.empty())
        return;
    // Aggregates in the page footer run over the rows printed on this page.
    const QHash<QString, std::vector<int>> saved = m_scope;
    // Each dataset printed on this page gets the rows printed here as its scope, so footer
    // aggregates cover this page only; the previous scope comes back afterwards.
    for (auto it = m_pageRows.cbegin(); it != m_pageRows.cend(); ++it)
        m_scope.insert(it.key(), it.value());
    // The footer sits at the body's foot rather than after the last band, and m_inFooter keeps it
    // from breaking the page or counting as body.
    m_inFooter = true;
    m_y = bodyBottom();
    for (const ReportBand *band : m_pageFooters)
        printBand(*band);
    m_inFooter = false;
    m_scope = saved;
}

QImage ReportEngine::pictureFile(const QString &file)
{
    // Images are cached by the file text as given; a file that fails to load stays cached as a
    // null image.
    auto it = m_pictures.find(file);
    if (it == m_pictures.end()) {
        QString path = file;
        if (QFileInfo(file).isRelative() && !m_baseDir.isEmpty())
            path = QDir(m_baseDir).filePath(file);
        it = m_pictures.insert(file, QImage(path));
    }
    return it.value();
}

std::vector<ReportObject> ReportEngine::resolve(const ReportBand &band, double *height)
{
    std::vector<ReportObject> objects;
    objects.reserve(band.objects.size());
    double bottom = band.height;
    for (const ReportObject &source : band.objects) {
        ReportObject o = source;
        if (o.kind == ObjectKind::Text)
            o.text = expression(source.text).evaluate(*this, &o.ownDirection);
        else if (o.isTextual())
            o.text = expression(source.text).evaluate(*this);
        // Auto height grows a text object to fit its text and never shrinks it.
        if (o.kind == ObjectKind::Text && o.autoHeight) {
            const double needed = ReportRenderer::textHeight(o);
            if (needed > o.rect.height())
                o.rect.setHeight(needed);
        }
        if (o.kind == ObjectKind::Picture && o.image.isNull() && !o.file.isEmpty())
            o.image = pictureFile(o.file);
        bottom = qMax(bottom, o.rect.bottom());
        objects.push_back(std::move(o));
    }
    // A row of framed cells stays one row when a cell grows: the framed cells that reached the
    // band's foot reach the new foot, so their borders line up.
    if (bottom > band.height + 1e-6) {
        // Example: framed cells ending at the foot of a band 8 high, one of which grows to 12, all
        // end at 12 and the band prints 12 high; cells ending higher keep their size. objects and
        // band.objects pair by index, as the loop above copies one to one.
        for (size_t i = 0; i < objects.size(); ++i) {
            const ReportObject &source = band.objects[i];
            ReportObject &o = objects[i];
            if (o.kind == ObjectKind::Text && o.frames != 0
                && qAbs(source.rect.bottom() - band.height) < 0.01 && o.rect.bottom() < bottom)
                o.rect.setBottom(bottom);
        }
    }
    *height = bottom;
    return objects;
}

void ReportEngine::printBand(const ReportBand &band, const QString &datasetKey, int row)
{
    double height = 0;
    std::vector<ReportObject> objects = resolve(band, &height);
    // Breaking only when the page already holds body bands means a band too tall for an empty body
    // prints and overflows instead of breaking without end; page footers never break.
    if (!m_inFooter && m_pageHasBody && m_y + height > bodyBottom() + 1e-6) {
        endPage();
        startPage();
        objects = resolve(band, &height); // page numbers may have changed
    }
    PreparedPage &page = m_result.pages.back();
    m_bandTop = m_y;
    m_bandFirstObject = page.objects.size();
    for (ReportObject &o : objects) {
        o.rect.translate(m_template.page.leftMargin, m_y);
        page.objects.push_back(std::move(o));
    }
    m_y += height;
    if (!m_inFooter)
        m_pageHasBody = true;
    // Only rows passed here count in page footer aggregates; group bands pass none.
    if (!datasetKey.isEmpty() && row >= 0)
        m_pageRows[datasetKey].push_back(row);
}

void ReportEngine::printSection(const Section &section)
{
    const ReportBand &master = m_template.bands[size_t(section.master)];
    const QString key = master.dataset.toLower();
    db::Dataset *ds = dataset(master.dataset);
    // A master band with no dataset prints once; one naming an unknown dataset prints nothing.
    const int rows = master.dataset.isEmpty() ? 1 : (ds ? ds->rowCount() : 0);
    const int levels = int(section.groupHeaders.size());

    // Group keys of every row, so that a header knows its group's rows before they print.
    std::vector<std::vector<QString>> keys(static_cast<size_t>(levels),
                                          std::vector<QString>(static_cast<size_t>(rows)));
    for (int r = 0; r < rows && levels > 0; ++r) {
        m_rows[key] = r;
        for (int l = 0; l < levels; ++l) {
            const ReportBand &header = m_template.bands[size_t(section.groupHeaders[size_t(l)])];
            keys[size_t(l)][size_t(r)] = expression(header.condition).evaluate(*this);
        }
    }
    // Rows share a group at a level only when their keys match at that level and at every outer
    // one, so an inner group ends whenever an outer group changes.
    auto sameGroup = [&](int level, int a, int b) {
        for (int l = 0; l <= level; ++l) {
            if (keys[size_t(l)][size_t(a)] != keys[size_t(l)][size_t(b)])
                return false;
        }
        return true;
    };
    auto rowsFrom = [](int first, int last) {
        std::vector<int> out;
        for (int r = first; r <= last; ++r)
            out.push_back(r);
        return out;
    };
    // Group bands see the master dataset's aggregates over their group's rows only, and read the
    // group's first row (header) or last row (footer) as the row in hand.
    auto printGroupBand = [&](int bandIndex, int first, int last, int rowInHand) {
        const auto saved = m_scope;
        if (!key.isEmpty())
            m_scope[key] = rowsFrom(first, last);
        m_rows[key] = rowInHand;
        printBand(m_template.bands[size_t(bandIndex)]);
        m_scope = saved;
    };
    // Footers are stored innermost first while levels count from the outermost: with two levels
    // and footers [inner, outer], level 1 takes index 0 and level 0 index 1. Outer levels without
    // a footer get -1.
    auto footerOf = [&](int level) {
        const int index = levels - 1 - level;
        return index >= 0 && index < int(section.groupFooters.size())
                   ? section.groupFooters[size_t(index)]
                   : -1;
    };

    // Detail rows by their link value, built once per detail band.
    struct DetailIndex {
        const ReportBand *band;
        QString key;
        db::Dataset *ds;
        bool linked;
        QHash<QString, std::vector<int>> rowsByLink;
    };
    std::vector<DetailIndex> details;
    for (int index : section.details) {
        const ReportBand &band = m_template.bands[size_t(index)];
        DetailIndex d{&band, band.dataset.toLower(), dataset(band.dataset),
                      !band.masterField.isEmpty() && !band.detailField.isEmpty(), {}};
        // Detail rows are grouped once by their normalised link value, so each master row finds
        // its rows in one lookup.
        if (d.ds && d.linked) {
            const int col = d.ds->fieldIndex(band.detailField);
            for (int r = 0; r < d.ds->rowCount(); ++r)
                d.rowsByLink[linkKey(d.ds->valueAt(r, col))].push_back(r);
        }
        details.push_back(std::move(d));
    }

    std::vector<int> groupStart(size_t(levels), 0);
    for (int r = 0; r < rows; ++r) {
        // changed is the outermost level whose key differs from the previous row, levels when none
        // does, and 0 on the first row so every header opens.
        int changed = 0;
        if (r > 0) {
            changed = levels;
            for (int l = 0; l < levels; ++l) {
                if (keys[size_t(l)][size_t(r)] != keys[size_t(l)][size_t(r - 1)]) {
                    changed = l;
                    break;
                }
            }
            for (int l = levels - 1; l >= changed; --l) {
                if (footerOf(l) >= 0)
                    printGroupBand(footerOf(l), groupStart[size_t(l)], r - 1, r - 1);
            }
        }
        // Each group runs forward while sameGroup holds, so a key that comes back after another
        // starts a new group. Example: keys A, A, B give a header over rows 0-1; at row 2 the
        // footer covers rows 0-1 and a new header row 2.
        for (int l = changed; l < levels; ++l) {
            groupStart[size_t(l)] = r;
            int last = r;
            while (last + 1 < rows && sameGroup(l, r, last + 1))
                ++last;
            printGroupBand(section.groupHeaders[size_t(l)], r, last, r);
            noteGroup(keys[size_t(l)][size_t(r)], l);
        }

        m_rows[key] = r;
        m_line = r + 1;
        printBand(master, key, r);

        for (const DetailIndex &d : details) {
            if (!d.ds)
                continue;
            std::vector<int> detailRows;
            if (d.linked) {
                const QVariant link = ds ? ds->value(r, d.band->masterField) : QVariant();
                detailRows = d.rowsByLink.value(linkKey(link));
            } else {
                // Unlinked detail bands print every row of their dataset under each master row.
                detailRows = rowsFrom(0, d.ds->rowCount() - 1);
            }
            for (int dr : detailRows) {
                m_rows[d.key] = dr;
                printBand(*d.band, d.key, dr);
            }
        }
    }
    for (int l = levels - 1; l >= 0 && rows > 0; --l) {
        if (footerOf(l) >= 0)
            printGroupBand(footerOf(l), groupStart[size_t(l)], rows - 1, rows - 1);
    }
}

void ReportEngine::noteGroup(const QString &key, int level)
{
    const PreparedPage &page = m_result.pages.back();
    QString caption = key.trimmed();
    if (caption.isEmpty()) {
        // A header grouped on nothing is named by what it prints.
        QStringList texts;
        for (size_t i = m_bandFirstObject; i < page.objects.size(); ++i) {
            const ReportObject &o = page.objects[i];
            if (o.kind == ObjectKind::Text && !o.text.trimmed().isEmpty())
                texts << o.text.simplified();
        }
        caption = texts.join(QLatin1Char(' '));
    }
    // The entry keeps the page index counted from 0, the header's top on that page and its level.
    m_result.outline.push_back({caption, m_result.pageCount() - 1, m_bandTop, level});
}

QVariant ReportEngine::fieldValue(const QString &datasetName, const QString &field) const
{
    const db::Dataset *ds = dataset(datasetName);
    if (!ds)
        return {};
    const int col = ds->fieldIndex(field);
    // A dataset no band has set reads row 0; an unknown field or a row outside the dataset gives
    // null, which prints as empty text.
    const int row = m_rows.value(datasetName.toLower(), 0);
    if (col < 0 || row < 0 || row >= ds->rowCount())
        return {};
    return ds->valueAt(row, col);
}

QVariant ReportEngine::aggregate(const QString &function, const QString &datasetName,
                                 const QString &field) const
{
    const db::Dataset *ds = dataset(datasetName);
    if (!ds)
        return {};
    const int col = ds->fieldIndex(field);
    const QString key = datasetName.toLower();
    std::vector<int> all;
    const std::vector<int> *rows = nullptr;
    const auto scoped = m_scope.constFind(key);
    if (scoped != m_scope.cend()) {
        rows = &scoped.value();
    } else {
        for (int r = 0; r < ds->rowCount(); ++r)
            all.push_back(r);
        rows = &all;
    }
    double sum = 0;
    double min = std::numeric_limits<double>::max();
    double max = std::numeric_limits<double>::lowest();
    qlonglong count = 0;
    // Nulls are skipped and not counted; with an unknown field every row counts and nothing sums,
    // so COUNT gives the rows in scope. Example: 4, null, 6 give COUNT 2, SUM 10, AVG 5, MIN 4,
    // MAX 6.
    for (int r : *rows) {
        const QVariant v = col >= 0 ? ds->valueAt(r, col) : QVariant();
        if (col >= 0 && db::SqlValue::isNull(v))
            continue;
        ++count;
        if (col < 0)
            continue;
        const double d = db::SqlValue::toDouble(v);
        sum += d;
        min = qMin(min, d);
        max = qMax(max, d);
    }
    if (function == QLatin1String("COUNT"))
        return count;
    if (function == QLatin1String("SUM"))
        return sum;
    // COUNT and SUM answer 0 on no rows; the other functions then give null, which prints as empty
    // text.
    if (count == 0)
        return {};
    if (function == QLatin1String("AVG"))
        return sum / double(count);
    if (function == QLatin1String("MIN"))
        return min;
    if (function == QLatin1String("MAX"))
        return max;
    return {};
}

QVariant ReportEngine::variable(const QString &name) const
{
    if (name == QLatin1String("Page#"))
        return m_result.pageCount();
    // Without a second pass TotalPages# falls back to the pages made so far.
    if (name == QLatin1String("TotalPages#"))
        return m_totalPages > 0 ? m_totalPages : m_result.pageCount();
    if (name == QLatin1String("Line#"))
        return m_line;
    if (name == QLatin1String("Date"))
        return QDate::currentDate();
    if (name == QLatin1String("Time"))
        return QTime::currentTime();
    return {};
}

} // namespace reports
