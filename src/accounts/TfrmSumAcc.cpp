/*
 * Shows the clinic-wide summary account: six read-only result sets, from the ledger to the
 * distributor payments, each in its own grid, with the totals of the open and closed periods
 * beneath them. The grouping buttons choose how the six results are grouped, while the doctor box
 * and the date range feed only the totals. Any change to these controls, and each showing of the
 * window, runs DoSum again. Print and design hand the ledger, treatment and clinic datasets to a
 * report template, and design reuses the template that print last previewed.
 */
#include "TfrmSumAcc.h"
#include "PatientName.h"
#include "TotalBoxes.h"

#include "core/ErrorReporter.h"
#include "core/TfrmGlobals.h"
#include "reports/Report.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <vector>

TfrmSumAcc::TfrmSumAcc(QWidget *parent)
    : AccountFrame(QStringLiteral("frmSumAcc"), QStringLiteral("Summary Account"), parent),
      FDQueryDep(&TfrmGlobals::required().FDMyCN),
      FDQueryEdit(&TfrmGlobals::required().FDMyCN),
      FDQueryLab(&TfrmGlobals::required().FDMyCN),
      FDQueryLabDep(&TfrmGlobals::required().FDMyCN),
      FDQueryMat(&TfrmGlobals::required().FDMyCN),
      FDQueryMatWit(&TfrmGlobals::required().FDMyCN),
      m_conn(TfrmGlobals::required().FDMyCN),
      m_template(QStringLiteral("PatAcc.fr3"))
{
    // The grids only display the results, so each dataset is made read-only before any grid is
    // attached to it.
    for (SummaryResult which : ClinicSummary::results())
        result(which).setReadOnly(true);
    buildWindow();
}

db::Dataset &TfrmSumAcc::result(SummaryResult which)
{
    switch (which) {
    case SummaryResult::Ledger: return FDQueryDep;
    case SummaryResult::Treatments: return FDQueryEdit;
    case SummaryResult::LaboratoryWorks: return FDQueryLab;
    case SummaryResult::LaboratoryPayments: return FDQueryLabDep;
    case SummaryResult::MaterialPurchases: return FDQueryMat;
    case SummaryResult::DistributorPayments: return FDQueryMatWit;
    }
    // A value outside the six cases falls back to the ledger dataset, so the function always
    // returns a dataset.
    return FDQueryDep;
}

DbGrid *TfrmSumAcc::grid(SummaryResult which) const
{
    // m_grids is filled in the order ClinicSummary::results() yields them, so this index holds
    // only while that order matches the enum's values. at() throws for a result whose grid was not
    // built.
    return m_grids.at(size_t(which));
}

void TfrmSumAcc::buildWindow()
{
    // --- grouping, doctor and period
    QGroupBox *viewBox = this->viewBox();
    QHBoxLayout *viewRow = this->viewRow();
    auto *groupings = new QButtonGroup(this);
    OptAll = new QRadioButton(QStringLiteral("All"), viewBox);
    OptYear = new QRadioButton(QStringLiteral("Yearly"), viewBox);
    OptMonth = new QRadioButton(QStringLiteral("Monthly"), viewBox);
    OptAll->setObjectName(QStringLiteral("OptAll"));
    OptYear->setObjectName(QStringLiteral("OptYear"));
    OptMonth->setObjectName(QStringLiteral("OptMonth"));
    for (QRadioButton *button : {OptAll, OptYear, OptMonth}) {
        groupings->addButton(button);
        viewRow->addWidget(button);
        connect(button, &QRadioButton::clicked, this,
                [this] { ErrorReporter::guard(this, [this] { DoSum(); }); });
    }
    // setChecked emits toggled, not clicked, so the starting choice does not run a summary while
    // the window is still being built.
    OptAll->setChecked(true);
    viewRow->addSpacing(12);

    CmbPlan = addDoctorBox();
    CmbPlan->addItem(QString());
    ErrorReporter::guard(this, [this] { CmbPlan->addItems(ClinicSummary(m_conn).doctors()); });
    CmbPlan->setEditText(QString());
    // The doctor box and the pickers get their starting values before their signals are connected,
    // so building the window runs no query. The first summary comes from showEvent.
    connect(CmbPlan, &QComboBox::editTextChanged, this,
            [this] { ErrorReporter::guard(this, [this] { DoSum(); }); });
    addRangeToView();
    CmbFDate->setValue(storedPickerDate());
    CmbLDate->setValue(storedPickerDate());
    for (DateEdit *picker : {CmbFDate, CmbLDate})
        connect(picker, &QDateEdit::dateChanged, this,
                [this] { ErrorReporter::guard(this, [this] { DoSum(); }); });
    viewRow->addStretch();

    // --- the six results, two to a row
    auto *results = new QGridLayout;
    int index = 0;
    for (SummaryResult which : ClinicSummary::results()) {
        auto *grid = new DbGrid(this);
        grid->setObjectName(QStringLiteral("cxGrid%1").arg(index + 1));
        std::vector<GridColumn> columns;
        for (const QString &name : ClinicSummary::moneyColumns(which))
            columns.push_back(GridColumn::of(name, name, std::max(95, int(name.size()) * 8 + 14))
                                  .money()
                                  .locked());
        columns.push_back(GridColumn::of(QStringLiteral("Year"), QStringLiteral("Year"), 60)
                              .integer().locked());
        columns.push_back(GridColumn::of(QStringLiteral("Month"), QStringLiteral("Month"), 60)
                              .integer().locked());
        grid->setColumns(columns);
        grid->setDataset(&result(which));
        m_grids.push_back(grid);
        // Indexes 0 to 5 fill rows 0 to 2, two grids to a row; index 3 lands in row 1, column 1.
        results->addWidget(grid, index / 2, index % 2);
        ++index;
    }

    // --- the clinic's totals: the open period beside the closed one
    setTotals(new TotalBoxes(QStringLiteral("Treatments"), QStringLiteral("Descount"), this));
    std::tie(CmdPrint, CmdDesign) = addReportCommands(
        kReport, [this] { CmdPrintClick(); }, [this] { CmdDesignClick(); });

    layOut(results, SpareHeight::SharedWithTotals);
}

void TfrmSumAcc::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Every show reads all six results and the totals again, not only the first one.
    ErrorReporter::guard(this, [this] { DoSum(); });
}

SummaryGrouping TfrmSumAcc::grouping() const
{
    // The buttons share an exclusive group, so at most one is checked. All is the answer when
    // neither Yearly nor Monthly is.
    if (OptYear->isChecked())
        return SummaryGrouping::Yearly;
    if (OptMonth->isChecked())
        return SummaryGrouping::Monthly;
    return SummaryGrouping::All;
}

void TfrmSumAcc::DoSum()
{
    // The boxes are zeroed first, so a failed read below, reported by the guard, leaves zeros
    // rather than totals from an earlier summary.
    for (QLineEdit *box : {txtTotEditNew, txtTotDep, txtTotDel, txtTotEditOld, txtTotDepOld,
                           txtTotDelOld})
        box->setText(QStringLiteral("0"));
    // The six results are read side by side, each on a connection of its own.
    const SummaryGrouping by = grouping();
    const auto results = ClinicSummary::results();
    // Only the grouping shapes the six result queries; the doctor and the range reach only the
    // totals below.
    for (const SummaryResult which : results)
        ClinicSummary::resultQuery(which, by).applyTo(result(which));
    std::vector<db::Dataset::ReadRows> read = ClinicSummary::readResults(m_conn, by);
    // read is indexed like results, so each set of rows goes to the dataset at the same position.
    for (size_t i = 0; i < results.size(); ++i)
        result(results[i]).showRows(std::move(read[i]));
    showTotals(ClinicSummary(m_conn).totals(CmbPlan->currentText(), pickedRange()));
}

QString TfrmSumAcc::templatePath(const QString &fileName)
{
    return reportPath(fileName);
}

void TfrmSumAcc::prepareReport(reports::Report &report, const QString &fileName)
{
    // A missing template previews empty and designs from nothing; a damaged one is not
    // shown, and the report says why.
    report.loadFromFile(templatePath(fileName));
    report.setDataset(QStringLiteral("frxDBDatasetDep"), &FDQueryDep);
    report.setDataset(QStringLiteral("frxDBDatasetEdit"), &FDQueryEdit);
    report.setDataset(QStringLiteral("frxDBDatasetClinic"), &TfrmGlobals::required().FDQuerySchool);
    // The name goes into the template that prints, so that it shows.
    const db::Dataset &patients = TfrmGlobals::required().FDQueryPatients;
    // With no current patient row the memo is left as the template has it.
    if (patients.currentRow() >= 0)
        report.setMemoText(QStringLiteral("Memo0"), PatientName::ofCurrent(patients));
}

void TfrmSumAcc::CmdPrintClick()
{
    previewReport([this](reports::Report &report) {
        prepareReport(report, QStringLiteral("Archive.fr3"));
        // Remembered so that Design opens the template last previewed; before any print it opens
        // PatAcc.fr3, set in the constructor.
        m_template = QStringLiteral("Archive.fr3");
    });
}

void TfrmSumAcc::CmdDesignClick()
{
    designReport([this](reports::Report &report) { prepareReport(report, m_template); });
}
