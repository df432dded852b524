/*
 * Checks what the report writes to files and what the preview does with it. This covers PDF export
 * read back through poppler's pdftotext and the prepared-report file saved and loaded by
 * ReportPreview. It also covers text direction through template XML and prepared bytes, preview
 * search, the export dialog's extension and overwrite question, and Arabic text in a PDF reading
 * back as letters. pdfText turns a PDF into plain text, and clinic gives the one-row dataset the
 * 00.fr3 template reads. Tests that read a PDF need pdftotext installed.
 */
#include "ReportTestSupport.h"

#include "reports/Report.h"
#include "reports/ReportEngine.h"
#include "reports/ReportPreview.h"
#include "support/ScriptedPrompts.h"

#include <QDataStream>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace reports;
using namespace reportstest;

namespace {

// Runs pdftotext with -layout, writing to standard output ("-"). It gives empty text on a nonzero
// exit or when the run has not finished within 30 seconds.
QString pdfText(const QString &pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::unique_ptr<db::Dataset> clinic()
{
    return table({"SchoolName", "SchoolManager", "City", "Address", "Phone", "Mobile", "Email",
                  "Facebook", "SchoolLogo"},
                 {{QString::fromUtf8("عيادة الابتسامة لطب الأسنان"),
                   QString::fromUtf8("الدكتور سامي الحلبي"), "Aleppo",
                   "12 Baron Street, next to the old cinema, Aleppo", "+963 21 222 3344",
                   "+963 944 123 456", "info@smile-clinic.example", "facebook.com/smileclinic",
                   QString()}});
}

TEST(ReportExportTest, Pdf_HoldsTheDataAsText)
{
    QTemporaryDir dir;
    Report report;
    ASSERT_TRUE(report.loadFromFile(sourcePath("resources/rep/00.fr3")));
    auto data = clinic();
    report.setDataset("frxDBDatasetClinic", data.get());
    QImage logo(200, 200, QImage::Format_RGB32);
    logo.fill(QColor(31, 78, 121));
    ASSERT_TRUE(report.setPicture("Picture2", logo));

    const QString pdf = dir.filePath("clinic.pdf");
    ASSERT_TRUE(report.exportPdf(pdf));
    const QString text = pdfText(pdf);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) gave nothing";
    for (const char *expected : {"Address", "12 Baron Street", "+963 944 123 456",
                                 "info@smile-clinic.example", "facebook.com/smileclinic",
                                 "Aleppo"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected;
    // The page numbers read 1 / 1, with whatever spacing pdftotext leaves around the slash.
    EXPECT_TRUE(text.contains(QRegularExpression("1\\s*/\\s*1"))) << "page numbers";
    // When REPORT_SAMPLE_DIR is set, the PDF is also copied there as 00.pdf before the temporary
    // folder is removed.
    if (qEnvironmentVariableIsSet("REPORT_SAMPLE_DIR"))
        QFile::copy(pdf, QDir(qEnvironmentVariable("REPORT_SAMPLE_DIR")).filePath("00.pdf"));
}

TEST(ReportExportTest, PreparedReport_SavesAndLoadsWithTheSamePages)
{
    QTemporaryDir dir;
    Report report;
    ASSERT_TRUE(report.loadFromFile(sourcePath("resources/rep/00.fr3")));
    auto data = clinic();
    report.setDataset("frxDBDatasetClinic", data.get());
    QImage logo(16, 16, QImage::Format_ARGB32);
    logo.fill(Qt::green);
    report.setPicture("Picture2", logo);
    const PreparedReport prepared = report.prepare();

    ReportPreview preview(prepared);
    const QString path = dir.filePath("clinic.rpp");
    // The preview writes the prepared pages to a file, and a second preview that starts with no
    // pages loads them back.
    ASSERT_TRUE(preview.savePrepared(path));

    ReportPreview other(PreparedReport{});
    ASSERT_TRUE(other.loadPrepared(path));
    const PreparedReport &loaded = other.preparedReport();
    ASSERT_EQ(loaded.pageCount(), prepared.pageCount());
    EXPECT_EQ(loaded.pageTexts(0), prepared.pageTexts(0));
    // The rendered page images must match too, not only the text.
    EXPECT_EQ(loaded.renderPage(0, 50), prepared.renderPage(0, 50));

    // 64 bytes of 'x' are not a prepared report, so loading fails with a message and the pages
    // loaded before remain.
    QFile garbage(dir.filePath("garbage.rpp"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(64, 'x'));
    garbage.close();
    QString error;
    EXPECT_FALSE(other.loadPrepared(garbage.fileName(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(other.preparedReport().pageCount(), prepared.pageCount());
}

TEST(ReportExportTest, TextDirection_KeptThroughTemplateAndPreparedFiles)
{
    // No rtl attribute reads as Auto, and rtl true or false as RightToLeft or LeftToRight. Each
    // must survive toXml and loadFromXml, then prepare, toBytes and fromBytes.
    const std::pair<const char *, TextDirection> cases[] = {
        {"", TextDirection::Auto},
        {"rtl=\"true\"", TextDirection::RightToLeft},
        {"rtl=\"false\"", TextDirection::LeftToRight},
    };
    for (const auto &[attribute, direction] : cases) {
        ReportTemplate t;
        ASSERT_TRUE(t.loadFromXml(QByteArray("<report><band type=\"MasterData\" height=\"9\">"
                                             "<text left=\"0\" top=\"0\" width=\"50\" "
                                             "height=\"5\" ")
                                  + attribute + ">Ali</text></band></report>"));
        ReportTemplate again;
        ASSERT_TRUE(again.loadFromXml(t.toXml()));
        EXPECT_EQ(again.bands[0].objects[0].style.direction, direction) << attribute;

        Report report;
        report.setReportTemplate(again);
        PreparedReport loaded;
        ASSERT_TRUE(loaded.fromBytes(report.prepare().toBytes()));
        EXPECT_EQ(loaded.pages[0].objects[0].style.direction, direction) << attribute;
    }

    // A value after words of its text reads in its own direction, also when loaded again.
    ReportTemplate joined;
    // Two fields in one text, two spaces apart: an Arabic address and a Latin phone number.
    ASSERT_TRUE(joined.loadFromXml(R"(<report><band type="MasterData" height="9">
        <text left="0" top="0" width="90" height="5">[C.Address]  [C.Phone]</text>
        </band></report>)"));
    auto clinicRow = table({"Address", "Phone"}, {{QString::fromUtf8("شارع النيل"), "+963 21"}});
    Report report;
    report.setReportTemplate(joined);
    report.setDataset("C", clinicRow.get());
    PreparedReport loaded;
    ASSERT_TRUE(loaded.fromBytes(report.prepare().toBytes()));
    const ReportObject &address = loaded.pages[0].objects[0];
    // ownDirection lists spans of the text, by start and length, that read in their own direction.
    // Here there is exactly one, and it covers the phone.
    ASSERT_EQ(address.ownDirection.size(), 1u);
    EXPECT_EQ(address.text.mid(address.ownDirection[0].start, address.ownDirection[0].length),
              "+963 21");

    // A page saved before the direction was stored held a right-to-left flag; without it the
    // text now reads in its own direction.
    for (const bool rightToLeft : {false, true}) {
        // Streams one page with one text object field by field at the Qt 6.0 stream version, with
        // rightToLeft in the object's direction flag. fromBytes must load it, giving RightToLeft
        // for true and Auto, not LeftToRight, for false.
        QByteArray old;
        QDataStream out(&old, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << quint32(0x434c5250) << quint16(1) << quint32(1) << QSizeF(100, 50) << quint32(1);
        out << qint32(ObjectKind::Text) << QString("Memo1") << QRectF(0, 0, 50, 5)
            << QString::fromUtf8("سامي 3.") << QString("DejaVu Sans") << 10.0 << false << false
            << false << QColor(Qt::black) << qint32(HAlign::Auto) << qint32(VAlign::Top)
            << rightToLeft << true << false << QColor() << qint32(0) << 0.2
            << QColor(Qt::black) << true << true << QImage();
        PreparedReport loaded;
        ASSERT_TRUE(loaded.fromBytes(old));
        ASSERT_EQ(loaded.pageCount(), 1);
        EXPECT_EQ(loaded.pageTexts(0), QStringList{QString::fromUtf8("سامي 3.")});
        EXPECT_EQ(loaded.pages[0].objects[0].style.direction,
                  rightToLeft ? TextDirection::RightToLeft : TextDirection::Auto);
    }
}

TEST(ReportExportTest, PreviewSearch_GoesToThePageAndHighlightsTheObject)
{
    ReportTemplate t;
    ASSERT_TRUE(t.loadFromXml(R"(<report>
      <band type="MasterData" dataset="Pat" height="60">
        <text name="Name" left="0" top="0" width="80" height="5">[Pat.Name]</text></band>
    </report>)"));
    // The five rows take two pages. A search for "bob" matches Bob (page 0, second object) and
    // Bobby (page 1, first object), whatever the case.
    auto patients = table({"Name"}, {{"Ann"}, {"Bob"}, {"Cai"}, {"Dan"}, {"Bobby"}});
    Report report;
    report.setReportTemplate(t);
    report.setDataset("Pat", patients.get());
    ReportPreview preview(report.prepare());
    preview.show();
    ASSERT_EQ(preview.preparedReport().pageCount(), 2);

    ASSERT_TRUE(preview.findText("bob"));
    EXPECT_EQ(preview.currentPage(), 0);
    EXPECT_EQ(preview.highlighted().object, 1);
    ASSERT_TRUE(preview.findText("bob"));
    EXPECT_EQ(preview.currentPage(), 1);
    EXPECT_EQ(preview.highlighted().object, 0);
    ASSERT_TRUE(preview.findText("bob")); // wraps to the start
    EXPECT_EQ(preview.currentPage(), 0);
    // A search with no match returns false.
    EXPECT_FALSE(preview.findText("zed"));
    preview.setZoom(2.0);
    EXPECT_DOUBLE_EQ(preview.zoom(), 2.0);
}

TEST(ReportExportTest, ExportPdf_AddsTheExtensionAndAsksBeforeReplacing)
{
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    ReportTemplate t;
    ASSERT_TRUE(t.loadFromXml(R"(<report><band type="ReportTitle" height="10">
        <text name="T" left="0" top="0" width="50" height="6">Receipt</text></band></report>)"));
    ReportPreview preview(ReportEngine(t, {}).run());
    const QString typed = dir.filePath("receipt");
    const QString pdf = typed + ".pdf";

    // The dialog answers "receipt" without an extension. Export writes receipt.pdf and, as nothing
    // was there, asks nothing.
    prompts.fileAnswers = {typed};
    preview.exportPdfWithDialog();
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_FALSE(QFile::exists(typed));
    EXPECT_TRUE(prompts.questions.isEmpty());

    // The dialog never asked about "receipt.pdf": the preview does.
    QFile mark(pdf);
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.write("kept");
    mark.close();
    // With receipt.pdf present, the preview asks before replacing it. No keeps the marked bytes
    // and Yes writes over them, one question each round.
    for (const bool yes : {false, true}) {
        prompts.fileAnswers = {typed};
        prompts.confirmAnswers = {yes};
        preview.exportPdfWithDialog();
        ASSERT_TRUE(mark.open(QIODevice::ReadOnly));
        EXPECT_EQ(mark.readAll() == "kept", !yes);
        mark.close();
    }
    EXPECT_EQ(prompts.questions.size(), 2);
}

// Arabic letters take joined shapes, and lam with alef one shape for both; read back from the
// file they came out as presentation forms with the pairs missing ("الأسنان" as "ا ﺳﻨﺎن"), so
// the text could be neither searched nor copied. Each font draws them its own way: one glyph for
// the pair, a glyph for each part, or Arabic from another font when the chosen one has none.
TEST(ReportExportTest, Pdf_ArabicTextReadsBackAsItsLetters)
{
    const QString written = QString::fromUtf8("عيادة طب الأسنان لا الإيصال الآن للمريض");
    struct Case
    {
        const char *font;
        bool italic;
    };
    // Every case writes the same sentence; only the font family and italic change.
    const Case cases[] = {{"DejaVu Sans", false},       {"DejaVu Sans", true},
                          {"Noto Naskh Arabic", false}, {"Noto Naskh Arabic", true},
                          {"DejaVu Serif", false},      {"Nimbus Sans", true}};
    QTemporaryDir dir;
    for (const Case &c : cases) {
        // The PreparedReport is built by hand, with one 200 by 30 page and one text object, so
        // only the PDF writing is exercised.
        PreparedReport report;
        PreparedPage page;
        page.size = {200, 30};
        ReportObject o;
        o.text = written;
        o.rect = QRectF(10, 10, 180, 12);
        o.style.fontFamily = QString::fromLatin1(c.font);
        o.style.italic = c.italic;
        page.objects.push_back(o);
        report.pages.push_back(page);
        const QString pdf = dir.filePath("letters.pdf");
        QString error;
        ASSERT_TRUE(report.exportPdf(pdf, &error)) << error.toStdString();
        QString read = pdfText(pdf);
        // Directional embedding and override marks, U+202A to U+202E, are removed from the read
        // text so only letters are compared.
        read.remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}]")));
        const std::string name = std::string(c.font) + (c.italic ? " italic" : "");
        // simplified joins the read words with single spaces, dropping the layout's padding and
        // line ends.
        EXPECT_EQ(read.simplified().toStdString(), written.toStdString()) << name;
        EXPECT_TRUE(read.contains(QString::fromUtf8("الأسنان"))) << name;
    }
}

} // namespace
