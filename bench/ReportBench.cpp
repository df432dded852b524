// Preparing a 500-row report: header, master data with a stretching remark, group sums,
// summary and page footer with page numbers. Reports pages prepared per second.
#include "db/Dataset.h"
#include "reports/PreparedReport.h"
#include "reports/ReportEngine.h"
#include "reports/ReportTemplate.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

// Keeps the template parsed outside the timed loop. It declares a title with the clinic name, a
// column header per page, and a group header keyed on [Edit.Tooth]. It has one data band per Edit
// row, whose Work text has autoHeight set, a group sum, a grand total, and a footer with page
// numbering. The two raw literals are joined by the compiler, so the Summary text reads "Total
// [SUM(Edit.TotalPrice)|N2]".
const char *const kTemplate = R"(<report version="1">
  <page width="210" height="297" leftMargin="10" topMargin="10" rightMargin="10" bottomMargin="10"/>
  <band type="ReportTitle" height="14">
    <text left="0" top="0" width="190" height="12" size="16" style="bold">[Clinic.SchoolName]</text>
  </band>
  <band type="PageHeader" height="8">
    <text left="0" top="0" width="30" height="6" style="bold">Date</text>
    <text left="30" top="0" width="100" height="6" style="bold">Treatment</text>
    <text left="130" top="0" width="60" height="6" style="bold" align="right">Price</text>
  </band>
  <band type="GroupHeader" height="7" condition="[Edit.Tooth]">
    <text left="0" top="0" width="190" height="7" style="bold">Tooth [Edit.Tooth]</text>
  </band>
  <band type="MasterData" dataset="Edit" height="6">
    <text left="0" top="0" width="30" height="6">[Edit.TreatDate|D:dd/MM/yyyy]</text>
    <text left="30" top="0" width="100" height="6" autoHeight="true">[Edit.Work]</text>
    <text left="130" top="0" width="60" height="6" align="right">[Edit.TotalPrice|N2]</text>
  </band>
  <band type="GroupFooter" height="7">
    <text left="130" top="0" width="60" height="6" align="right">[SUM(Edit.TotalPrice)|N2]</text>
  </band>
  <band type="Summary" height="10">
    <text left="0" top="0" width="190" height="8" align="right">)"
                                   R"(Total [SUM(Edit.TotalPrice)|N2]</text>
  </band>
  <band type="PageFooter" height="8">
    <text left="0" top="0" width="190" height="6" align="center">[Page#] / [TotalPages#]</text>
  </band>
</report>)";

void BM_PrepareReport500Rows(benchmark::State &state)
{
    // The template and both datasets are built once before the loop, so only preparing the report
    // is timed.
    reports::ReportTemplate t;
    t.loadFromXml(kTemplate);
    auto clinic = db::Dataset::makeMemoryTable({"SchoolName"});
    clinic->append();
    clinic->setValue(0, QString::fromUtf8("عيادة الابتسامة"));
    clinic->post();
    auto edit = db::Dataset::makeMemoryTable({"Tooth", "TreatDate", "Work", "TotalPrice"});
    for (int i = 0; i < 500; ++i) {
        edit->append();
        // Tooth is 11 + i / 25, so rows 0–24 get 11, row 25 gets 12 and row 499 gets 30: twenty
        // runs of 25 equal values in a row.
        edit->setValue(0, 11 + i / 25);
        // The day is 1 + i % 28, padded to two digits; for example, i = 30 gives "2024-03-03".
        edit->setValue(1, QStringLiteral("2024-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        // Only rows where i % 7 == 0 (0, 7, … 497, which is 72 of the 500) get the long text.
        edit->setValue(2, i % 7 == 0 ? QStringLiteral("Root canal treatment with temporary "
                                                      "filling, follow-up visit and a radiograph")
                                     : QStringLiteral("Composite filling"));
        edit->setValue(3, 1000.0 + i);
        edit->post();
    }
    int pages = 0;
    // A new engine is built each iteration over the same template and datasets. The names "Clinic"
    // and "Edit" match the prefixes used inside the template's brackets.
    for (auto _ : state) {
        const reports::PreparedReport prepared =
            reports::ReportEngine(t, {{"Clinic", clinic.get()}, {"Edit", edit.get()}}).run();
        pages = prepared.pageCount();
        benchmark::DoNotOptimize(prepared.pages.data());
    }
    // Holds the page count of the last iteration. The rate multiplies it by the iteration count,
    // and kIsRate divides by elapsed time; for example, 20 pages over 50 iterations in 2 s gives
    // 500 pages/s.
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] =
        benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrepareReport500Rows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set unconditionally before QApplication is made, so the benchmark runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // fonts need the application
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
