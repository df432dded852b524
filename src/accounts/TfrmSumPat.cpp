/*
 * Shows every patient's money figures in one read-only grid. The rows come from the balance view,
 * read once when the window opens. The grid's columns follow PatientBalanceSummary's money
 * columns, with captions chosen by position. Print and design go through AccountFrame's report
 * helpers, and both hand the report to prepareReport. That method loads SumPats.fr3 and binds this
 * grid's dataset and the clinic record to the names the template uses.
 */
#include "TfrmSumPat.h"

#include "PatientBalanceSummary.h"

#include "core/TfrmGlobals.h"
#include "db/SideBySide.h"
#include "reports/Report.h"
#include "widgets/DbGrid.h"
#include "widgets/Prompts.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSumPat::TfrmSumPat(QWidget *parent)
    // The main window keeps this tab open when another opens: it finds it by this name.
    : AccountFrame(QStringLiteral("frmSumPat"), QStringLiteral("Patients Summary Accounts"),
                   parent),
      FDQueryBal(&TfrmGlobals::required().FDMyCN)
{
    m_grid = new DbGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGridPatBal"));
    std::vector<GridColumn> columns{
        GridColumn::of(QStringLiteral("PatNo"), QStringLiteral("PatNo"), 60).integer(),
        GridColumn::of(QStringLiteral("FirstName"), QStringLiteral("FirstName"), 110),
        GridColumn::of(QStringLiteral("LastName"), QStringLiteral("LastName"), 110),
        GridColumn::of(QStringLiteral("FatherName"), QStringLiteral("FatherName"), 100),
        GridColumn::of(QStringLiteral("Phone"), QStringLiteral("Phone"), 100),
        GridColumn::of(QStringLiteral("MainID"), QStringLiteral("Family Acc"), 70).integer(),
    };
    // Caption i goes with money column i. moneyColumns() must therefore list no more than these
    // nine names, or the loop below reads past the array.
    const char *captions[] = {"New Treatments", "New Payments", "New Balance",
                              "Old TreatMents", "Old Payments ", "Old Balance",
                              "All Treatments", "All Payments", "all Balance"};
    const QStringList money = PatientBalanceSummary::moneyColumns();
    for (int i = 0; i < money.size(); ++i)
        columns.push_back(
            GridColumn::of(money[i], QString::fromUtf8(captions[i]), 105).money().sum());
    // PatID and Fax stay in the dataset and the columns list, but the grid does not show them.
    columns.push_back(GridColumn::of(QStringLiteral("PatID")).hidden());
    columns.push_back(GridColumn::of(QStringLiteral("Fax")).hidden());
    // Every column, including the hidden ones, is read-only, to match the dataset set read-only
    // below.
    for (GridColumn &column : columns)
        column.readOnly = true;
    m_grid->setColumns(columns);
    FDQueryBal.setReadOnly(true);
    m_grid->setDataset(&FDQueryBal);
    m_grid->setFindBoxAlwaysShown(true);
    m_grid->setGroupingEnabled(true);
    // The box is taken after it is set always shown, so txtFind points at the box the user sees.
    txtFind = m_grid->findBox();

    // makeReportCommands gives back the print and design buttons as a pair; they are put into the
    // public members that the command row below uses.
    std::tie(CmdPrint, CmdDesign) = makeReportCommands(
        kReport, this, [this] { CmdPrintClick(); }, [this] { CmdDesignClick(); });
    makeCloseButton(this);

    auto *commands = new QHBoxLayout;
    commands->addStretch();
    commands->addWidget(CmdPrint);
    commands->addWidget(CmdDesign);
    commands->addWidget(CmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(commands);

    // Read once: the list is what the balance view gave when the window opened, read in parts
    // of the patients side by side; a refresh reads it whole.
    PatientBalanceSummary::viewQuery().applyTo(FDQueryBal);
    // The query is set on FDQueryBal first; the rows read by the threads from
    // db::SideBySide::threads() are then shown in it.
    FDQueryBal.showRows(PatientBalanceSummary::readSideBySide(TfrmGlobals::required().FDMyCN,
                                                              db::SideBySide::threads()));
}

QString TfrmSumPat::templatePath()
{
    return reportPath(QStringLiteral("SumPats.fr3"));
}

void TfrmSumPat::prepareReport(reports::Report &report)
{
    // A missing template previews empty and designs from nothing; a damaged one is not
    // shown, and the report says why.
    report.loadFromFile(templatePath());
    // The clinic's values come from the global school dataset's current row, so the logo is the
    // one that row holds when the report is prepared.
    db::Dataset &school = TfrmGlobals::required().FDQuerySchool;
    // The first argument of each call is the dataset name the template refers to; FDQueryBal is
    // bound under frxDBDatasetDep.
    report.setDataset(QStringLiteral("frxDBDatasetDep"), &FDQueryBal);
    report.setDataset(QStringLiteral("frxDBDatasetClinic"), &school);
    const QString logo = school.value(QStringLiteral("SchoolLogo")).toString();
    // With no stored logo path, Picture1 keeps whatever the template has.
    if (!logo.isEmpty())
        report.setPicture(QStringLiteral("Picture1"), logo);
}

void TfrmSumPat::CmdPrintClick()
{
    previewReport([this](reports::Report &report) {
        prepareReport(report);
        Prompts::instance().message(this, QDir::toNativeSeparators(templatePath()));
    });
}

void TfrmSumPat::CmdDesignClick()
{
    // Design binds the same datasets as print, so the designer shows the same fields the preview
    // fills.
    designReport([this](reports::Report &report) { prepareReport(report); });
}
