#include "PdfGlyphs.h"
#include "ReportTestSupport.h"

#include "reports/Report.h"
#include "reports/ReportRenderer.h"

#include <QDir>
#include <QFontMetricsF>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace reports;
using namespace reportstest;

namespace {

// Every dataset field that a template prints or groups by.
QMap<QString, QStringList> fieldsOf(const ReportTemplate &t)
{
    static const QRegularExpression field(
        QStringLiteral("\\[\\s*(?:[A-Za-z]+\\s*\\(\\s*<?)?([A-Za-z_]\\w*)\\.([A-Za-z_]\\w*)"));
    QMap<QString, QStringList> fields;
    const auto collect = [&](const QString &text) {
        for (const QRegularExpressionMatch &m : field.globalMatch(text)) {
            QStringList &list = fields[m.captured(1)];
            if (!list.contains(m.captured(2)))
                list << m.captured(2);
        }
    };
    for (const ReportBand &band : t.bands) {
        collect(band.condition);
        for (const ReportObject &o : band.objects)
            collect(o.text);
    }
    return fields;
}

bool hasLetter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

bool fitsOnOneLine(const ReportObject &o)
{
    // Layout fonts are sized in hundredths of a millimetre.
    const QFontMetricsF metrics(ReportRenderer::layoutFont(o.style));
    const double room = o.rect.width() - 2 * ReportRenderer::kPadding;
    ReportObject oneLine = o;
    oneLine.style.wordWrap = false;
    return !o.text.contains(u'\n') && metrics.horizontalAdvance(o.text) / 100 < room
           && ReportRenderer::textHeight(oneLine) <= o.rect.height();
}

// Each value with its printed words from left to right when it stands alone on a line.
struct Sample
{
    const char *value;
    QStringList printed;
};

// Phone numbers are digits in groups; they keep their order next to Arabic.
const Sample kPhone = {"+963 21 222 3344", {"+963", "21", "222", "3344"}};

bool isPhoneField(const QString &field)
{
    return field.contains(QLatin1String("Phone"), Qt::CaseInsensitive)
           || field.contains(QLatin1String("Mobile"), Qt::CaseInsensitive);
}

// The plain fields of a template text, in order: dataset.field without a format.
QStringList plainFields(const QString &text)
{
    static const QRegularExpression field(QStringLiteral("\\[([A-Za-z_]\\w*\\.[A-Za-z_]\\w*)\\]"));
    QStringList fields;
    for (const QRegularExpressionMatch &m : field.globalMatch(text))
        fields << m.captured(1);
    return fields;
}

bool containsRun(const QStringList &words, const QStringList &run)
{
    for (qsizetype i = 0; i + run.size() <= words.size(); ++i) {
        if (words.mid(i, run.size()) == run)
            return true;
    }
    return false;
}

const Sample kSamples[] = {
    {"12 شارع النيل, الدور 3", {"3", "الدور", "النيل,", "شارع", "12"}},
    {"Dist O'Neil %_", {"Dist", "O'Neil", "%_"}},
    {"زيارة المريض.", {"المريض.", "زيارة"}},
    {"أحمد Smith 15", {"Smith", "15", "أحمد"}},
    {"Dr. سامي 2", {"Dr.", "2", "سامي"}},
};

// Every shipped template, its fields and the texts the windows put in, filled with Arabic, Latin
// and mixed values: each text object prints its words in the order of the same text laid out in
// its own reading direction, and a value alone on a line prints as the sample says.
TEST(ShippedTemplatesTest, EveryTextPrintsInReadingOrder)
{
    const QDir folder(sourcePath(QStringLiteral("resources/rep")));
    const QStringList files = folder.entryList({QStringLiteral("*.fr3")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    QTemporaryDir dir;
    int checkedAlone = 0;
    for (const QString &file : files) {
        for (const Sample &sample : kSamples) {
            const QString value = QString::fromUtf8(sample.value);
            Report report;
            ASSERT_TRUE(report.loadFromFile(folder.filePath(file))) << file.toStdString();
            const QMap<QString, QStringList> fields = fieldsOf(report.reportTemplate());
            std::vector<std::unique_ptr<db::Dataset>> datasets;
            const QString phone = QString::fromUtf8(kPhone.value);
            for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
                QVariantList row;
                for (const QString &field : it.value())
                    row << (isPhoneField(field) ? phone : value);
                datasets.push_back(table(it.value(), {row}));
                report.setDataset(it.key(), datasets.back().get());
            }
            // The texts that the windows fill: empty or a placeholder number in the template.
            for (ReportBand &band : report.reportTemplate().bands) {
                for (ReportObject &o : band.objects) {
                    if (o.kind == ObjectKind::Text && !o.text.contains(u'[') && !hasLetter(o.text))
                        o.text = value;
                }
            }

            PreparedReport prepared = report.prepare();
            ASSERT_FALSE(prepared.isEmpty()) << file.toStdString();
            // The same pages again with every text in its own direction.
            const int pages = prepared.pageCount();
            for (int p = 0; p < pages; ++p) {
                PreparedPage own = prepared.pages[size_t(p)];
                for (ReportObject &o : own.objects)
                    o.style.direction = TextDirection::Auto;
                prepared.pages.push_back(own);
            }
            const QString pdf = dir.filePath(QStringLiteral("order.pdf"));
            ASSERT_TRUE(prepared.exportPdf(pdf));
            QString error;
            const std::vector<PdfGlyph> glyphs = pdfGlyphs(pdf, &error);
            ASSERT_FALSE(glyphs.empty()) << error.toStdString();

            for (int p = 0; p < pages; ++p) {
                for (const ReportObject &o : prepared.pages[size_t(p)].objects) {
                    if (o.kind != ObjectKind::Text || o.text.isEmpty())
                        continue;
                    const QList<QStringList> printed = printedLines(glyphs, p, o.rect);
                    const QList<QStringList> own = printedLines(glyphs, p + pages, o.rect);
                    const std::string where = file.toStdString() + " " + o.name.toStdString()
                                              + " with \"" + sample.value + "\"";
                    EXPECT_EQ(linesText(printed), linesText(own)) << where;
                    if (!fitsOnOneLine(o) || printed.size() != 1)
                        continue;
                    if (o.text == value) {
                        EXPECT_EQ(linesText(printed), linesText({sample.printed})) << where;
                        ++checkedAlone;
                        continue;
                    }
                    // Each field of a text that joins several prints in its own order.
                    const ReportObject *source = report.reportTemplate().findObject(o.name);
                    for (const QString &field : plainFields(source ? source->text : QString())) {
                        const QStringList words = isPhoneField(field) ? kPhone.printed
                                                                      : sample.printed;
                        EXPECT_TRUE(containsRun(printed.first(), words))
                            << where << ": " << field.toStdString() << " in "
                            << linesText(printed);
                    }
                }
            }
        }
    }
    EXPECT_GT(checkedAlone, 0);
}

} // namespace
