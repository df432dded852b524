/*
 * Builds and drives the laboratory account window. For the laboratory picked in cmbLab, over a
 * picked range and period, it lists and edits the laboratory's payments and its work orders
 * (m_works, a CopyGrid over Works), with totals of the shown and the closed period. DoSum is the
 * reload: it asks before dropping unsaved rows, and on a refusal showShownView puts the
 * laboratory, range and option back to what the lists show. New rows, the totals refresh and the
 * report use what was last loaded (m_labId, the names, m_shownRange and m_shownOption), not the
 * controls' current state.
 */
#include "TfrmLabAcc.h"
#include "TotalBoxes.h"
#include "PrintedTotals.h"

#include "CopyGrid.h"
#include "LedgerGrid.h"

#include "core/ErrorReporter.h"
#include "core/TfrmGlobals.h"
#include "widgets/RowNumberHeader.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "reports/Report.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/LookupCombo.h"
#include "widgets/Prompts.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>

namespace {

// Today as the database's date text, used for new work orders.
QString today()
{
    return db::SqlValue::dateText(QDate::currentDate());
}

} // namespace

TfrmLabAcc::TfrmLabAcc(QWidget *parent)
    : AccountFrame(QStringLiteral("frmLabAcc"), QStringLiteral("Labrotary Account"), parent),
      FDQueryLabs(&TfrmGlobals::required().FDMyCN,
                  QStringLiteral("Select * From Labs Order By ID")),
      FDQueryLabs2(&TfrmGlobals::required().FDMyCN,
                   QStringLiteral("Select * From Labs Order By ID")),
      m_conn(TfrmGlobals::required().FDMyCN)
{
    // Both laboratory lists are read-only. FDQueryLabs positions the combo and the shown
    // laboratory, while FDQueryLabs2 only names LabID in the works grid, so moving one cursor
    // never moves the other.
    FDQueryLabs.setReadOnly(true);
    FDQueryLabs2.setReadOnly(true);
    FDQueryLabs.open();
    FDQueryLabs2.open();
    buildWindow();
    // The combo shows FDQueryLabs' current laboratory before the first load.
    showLabInCombo();

    // From the first day the ledger knows of up to today, so nothing is hidden at first.
    SqlWhere dated;
    // Rows with an empty Date are left out of min().
    dated.add(QStringLiteral("Date<>''"));
    const SqlQuery first = dated.query(QStringLiteral("Select min(Date) From Accounts"));
    const QDate earliest = db::SqlValue::toDate(m_conn.scalar(first.sql, first.params));
    const QDate now = QDate::currentDate();
    // An empty ledger gives an invalid date, and a date not before today is not used, so in both
    // cases the range is today to today; otherwise it runs from the earliest date to today.
    setPickedRange({earliest.isValid() && earliest < now ? earliest : now, now});
    DoSum();
}

TfrmLabAcc::~TfrmLabAcc()
{
    postTyping();
}

void TfrmLabAcc::buildWindow()
{
    // --- the laboratory, the period and the view
    QGroupBox *viewBox = this->viewBox();
    QHBoxLayout *viewRow = this->viewRow();
    cmbLab = new LookupCombo(&FDQueryLabs, QStringLiteral("ID"), QStringLiteral("LabName"),
                             viewBox);
    cmbLab->setObjectName(QStringLiteral("cmbLab"));
    cmbLab->setMinimumWidth(160);
    // Picking in the combo goes through chooseLab, which moves FDQueryLabs before reloading.
    connect(cmbLab, &LookupCombo::valueChanged, this, &TfrmLabAcc::chooseLab);
    viewRow->addWidget(new QLabel(QStringLiteral("Labrotary name"), viewBox));
    viewRow->addWidget(cmbLab);
    addRangeToView();
    for (DateEdit *picker : {CmbFDate, CmbLDate})
        connect(picker, &QDateEdit::dateChanged, this,
                [this] { ErrorReporter::guard(this, [this] { DoSum(); }); });
    viewRow->addSpacing(12);

    auto *views = new QButtonGroup(this);
    Opt0 = new QRadioButton(QStringLiteral("Works New"), viewBox);
    Opt1 = new QRadioButton(QStringLiteral("Works Old"), viewBox);
    Opt2 = new QRadioButton(QStringLiteral("Works Done"), viewBox);
    Opt3 = new QRadioButton(QStringLiteral("Not Finished"), viewBox);
    RadioButton1 = new QRadioButton(QStringLiteral("View All"), viewBox);
    const std::pair<QRadioButton *, const char *> options[] = {
        {Opt0, "Opt0"}, {Opt1, "Opt1"}, {Opt2, "Opt2"}, {Opt3, "Opt3"},
        {RadioButton1, "RadioButton1"}};
    for (const auto &[option, name] : options) {
        option->setObjectName(QString::fromLatin1(name));
        views->addButton(option);
        viewRow->addWidget(option);
        // View All first widens the range in RadioButton1Click; every other option only reloads.
        if (option == RadioButton1)
            connect(option, &QRadioButton::clicked, this,
                    [this] { ErrorReporter::guard(this, [this] { RadioButton1Click(); }); });
        else
            connect(option, &QRadioButton::clicked, this,
                    [this] { ErrorReporter::guard(this, [this] { DoSum(); }); });
    }
    // Opt0 (Works New, the open period) is the first view.
    Opt0->setChecked(true);
    viewRow->addStretch();

    // --- payments
    QWidget *paymentsBox = listBox(QStringLiteral("Payments"));
    const PaymentsList payments =
        addPaymentsList(paymentsBox, m_conn, [this] { return shownLab(); });
    m_paymentsGrid = payments.grid;
    m_payments = payments.rows;
    m_paymentsNavigator = payments.navigator;
    connect(m_payments, &LedgerGrid::written, this, [this] {
        ErrorReporter::guard(this, [this] { refreshTotals(); });
    });

    // --- work orders
    QWidget *worksBox = listBox(QStringLiteral("Works"));
    m_worksGrid = new DbGrid(worksBox);
    m_worksGrid->setObjectName(QStringLiteral("cxGrid2"));
    m_worksGrid->setColumns({
        GridColumn::of(QStringLiteral("Name"), QStringLiteral("Patient name"), 120),
        GridColumn::of(QStringLiteral("WrkText"), QStringLiteral("Work"), 130),
        GridColumn::of(QStringLiteral("LabID"), QStringLiteral("Labrotary"), 90)
            .lookupIn(&FDQueryLabs2, QStringLiteral("ID"), QStringLiteral("LabName")),
        GridColumn::of(QStringLiteral("DentName"), QStringLiteral("Tooth No."), 70),
        GridColumn::of(QStringLiteral("DentCount"), QStringLiteral("Count"), 50).integer().sum(),
        GridColumn::of(QStringLiteral("Date"), QStringLiteral("Get Date"), 95).date(),
        GridColumn::of(QStringLiteral("GetDate"), QStringLiteral("Finished Date"), 95).date(),
        GridColumn::of(QStringLiteral("LabPrice"), QStringLiteral("Cost"), 80).money().sum(),
        GridColumn::of(QStringLiteral("Don"), QStringLiteral("Send"), 50).check(),
        GridColumn::of(QStringLiteral("DayLater"), QStringLiteral("Days Late"), 65).integer(),
        GridColumn::of(QStringLiteral("Posted"), QStringLiteral("Posted"), 55).check(),
        GridColumn::of(QStringLiteral("ID")).hidden().locked(),
        GridColumn::of(QStringLiteral("UnitPrice")).number().sum().hidden(),
        GridColumn::of(QStringLiteral("PatPrice")).price().hidden(),
        GridColumn::of(QStringLiteral("LabName")).hidden(),
        GridColumn::of(QStringLiteral("PatID")).hidden(),
        GridColumn::of(QStringLiteral("PatNo")).hidden(),
        GridColumn::of(QStringLiteral("EditID")).hidden(),
        GridColumn::of(QStringLiteral("Note")).hidden(),
        GridColumn::of(QStringLiteral("DrNo")).hidden(),
    });
    new RowNumberHeader(m_worksGrid->view());
    m_works = new CopyGrid(m_conn, m_worksGrid, QStringLiteral("ID"), this);
    // Writes and removals go through LabAccount; the writer gets both the row and the row as it
    // was read.
    m_works->setWriter([this](const CopyGrid::Row &row, const CopyGrid::Row &asRead) {
        return LabAccount::writeWork(m_conn, row, asRead);
    });
    m_works->setRemover([this](qlonglong id) { LabAccount::removeWork(m_conn, id); });
    m_works->setDefaults([this](db::Dataset &rows) { fillWorkDefaults(rows); });
    // Names a row by date, patient and work, and simplified() folds the gaps. With no date and an
    // empty name, the text is "-" then the work, single-spaced.
    m_works->setDescriber([](const CopyGrid::Row &row) {
        const QDate date = db::SqlValue::toDate(row(QStringLiteral("Date")));
        return QStringLiteral("%1 %2 %3")
            .arg(date.isValid() ? DateEdit::toText(date) : QStringLiteral("-"),
                 row(QStringLiteral("Name")).toString(), row(QStringLiteral("WrkText")).toString())
            .simplified();
    });
    m_worksNavigator = makeNavigator(worksBox);
    m_works->attachNavigator(m_worksNavigator);
    connect(m_works, &CopyGrid::written, this, [this] {
        ErrorReporter::guard(this, [this] { refreshTotals(); });
    });
    fillList(worksBox, m_worksGrid, m_works->makeUnsavedLabel(worksBox), m_worksNavigator);

    // Rows other windows write (the work-order editor, the cash book) are shown as written.
    m_payments->followWrites(QStringLiteral("Accounts"));
    m_works->followWrites(QStringLiteral("Works"));
    // m_payments is cast to CopyGrid so it shares the loop with m_works; a reread of either list
    // refreshes the totals.
    for (CopyGrid *grid : {static_cast<CopyGrid *>(m_payments), m_works})
        connect(grid, &CopyGrid::rowsReread, this,
                [this] { ErrorReporter::guard(this, [this] { refreshTotals(); }); });

    // --- the totals: the shown period beside the closed one
    setTotals(new TotalBoxes(QStringLiteral("Works"), QStringLiteral("Descounts"), this,
                             QStringLiteral("Shown"), QStringLiteral("Old")));

    // --- the commands
    CmdNew = addCommand(QStringLiteral("Add Labrotary"), "CmdNew");
    CmdDelete = addCommand(QStringLiteral("Delete Labrotary"), "CmdDelete");
    CmdLabSetup = addCommand(QStringLiteral("Labrotary Setup"), "CmdLabSetup");
    std::tie(CmdPrint, CmdDesign) = addReportCommands(
        kReport, [this] { CmdPrintClick(); }, [this] { CmdDesignClick(); });
    // Deleting a laboratory has no command in this window, and no right enables it.
    CmdDelete->setEnabled(false);
    connect(CmdNew, &QPushButton::clicked, this, &TfrmLabAcc::CmdNewClick);
    connect(CmdLabSetup, &QPushButton::clicked, this, &TfrmLabAcc::CmdLabSetupClick);
    checkOnClose({m_payments, m_works});

    layOut({paymentsBox, worksBox}, 1);
}

db::Dataset *TfrmLabAcc::FDMemTableDep() const
{
    return m_payments->rows();
}

db::Dataset *TfrmLabAcc::FDMemTableEdit() const
{
    return m_works->rows();
}

QString TfrmLabAcc::labText(const QString &field) const
{
    // Reads FDQueryLabs' current row, so it gives the laboratory the cursor is on.
    return FDQueryLabs.value(field).toString();
}

PostState TfrmLabAcc::shownPeriod() const
{
    // Opt1 (Works Old) and Opt3 (Not Finished) list the closed period; Opt0, Opt2 and View All
    // list the open one.
    return Opt1->isChecked() || Opt3->isChecked() ? PostState::Old : PostState::New;
}

void TfrmLabAcc::showLabInCombo()
{
    // Blocked so that setting the combo does not call chooseLab and reload.
    const QSignalBlocker block(cmbLab);
    cmbLab->setValue(FDQueryLabs.value(QStringLiteral("ID")));
}

void TfrmLabAcc::chooseLab(const QVariant &key)
{
    ErrorReporter::guard(this, [&] {
        // An unknown key leaves the cursor and the lists as they were.
        if (!FDQueryLabs.locate(QStringLiteral("ID"), key))
            return;
        DoSum();
    });
}

void TfrmLabAcc::DoSum()
{
    const qlonglong chosen = db::SqlValue::toInt(FDQueryLabs.value(QStringLiteral("ID")));
    // The question's wording says whether the laboratory changes or the same one is reloaded.
    const QString action = chosen != m_labId ? QStringLiteral("show another laboratory")
                                             : QStringLiteral("reload the lists");
    // When the user keeps unsaved rows, nothing reloads and the controls are put back to what the
    // lists show.
    if (!CopyGrid::mayReload({m_payments, m_works}, this, action)) {
        showShownView();
        return;
    }
    const LabAccount account(m_conn, chosen);
    const DateRange range = pickedRange();
    const PostState period = shownPeriod();
    // m_labId takes account.labId(), and hasLab below tests that value.
    m_labId = account.labId();
    m_labName = labText(QStringLiteral("LabName"));
    m_labFullName = labText(QStringLiteral("FullName"));
    m_shownRange = range;
    // Records the checked option; if none is checked, m_shownOption keeps its previous value.
    for (QRadioButton *option : {Opt0, Opt1, Opt2, Opt3, RadioButton1}) {
        if (option->isChecked())
            m_shownOption = option;
    }
    loadPayments(m_payments, account.paymentsQuery(period, range), shownLab());
    m_works->load(account.worksQuery(period, range));
    // With no laboratory (id 0 or below), both lists become read-only, so no row is typed without
    // an owner.
    const bool hasLab = m_labId > 0;
    m_payments->rows()->setReadOnly(!hasLab);
    m_works->rows()->setReadOnly(!hasLab);
    // Insert follows at once whether there is a laboratory to write rows for.
    m_paymentsNavigator->updateButtons();
    m_worksNavigator->updateButtons();
    showTotals(account.totals(period, range));
}

void TfrmLabAcc::showShownView()
{
    // The cursor is moved back only when a laboratory was shown; otherwise it stays where it is.
    if (m_labId > 0)
        FDQueryLabs.locate(QStringLiteral("ID"), m_labId);
    showLabInCombo();
    setPickedRange(m_shownRange);
    // m_shownOption stays null until a load records an option.
    if (m_shownOption)
        m_shownOption->setChecked(true);
}

void TfrmLabAcc::refreshTotals()
{
    // Uses the option recorded at load rather than the checked button, so the totals match the
    // rows listed.
    const PostState period = m_shownOption == Opt1 || m_shownOption == Opt3 ? PostState::Old
                                                                            : PostState::New;
    showTotals(LabAccount(m_conn, m_labId).totals(period, m_shownRange));
}

void TfrmLabAcc::showTotals(const LabAccountTotals &totals)
{
    // The first set fills the Shown boxes and the second the Old ones; each balance comes from
    // LabAccountTotals.
    AccountFrame::showTotals({totals.works, totals.payments, totals.discount, totals.balance()},
                             {totals.oldWorks, totals.oldPayments, totals.oldDiscount,
                              totals.oldBalance()});
}

AccountFrame::PaymentOwner TfrmLabAcc::shownLab() const
{
    return {LedgerKind::Laboratory, m_labId, m_labName, m_labFullName};
}

void TfrmLabAcc::fillWorkDefaults(db::Dataset &rows)
{
    // New works take the laboratory last loaded.
    rows.setValue(QStringLiteral("LabID"), m_labId);
    rows.setValue(QStringLiteral("LabName"), m_labName);
    rows.setValue(QStringLiteral("Date"), today());
    // What an empty "Finished Date" would be stored as.
    rows.setValue(QStringLiteral("GetDate"), today());
    rows.setValue(QStringLiteral("Don"), 0);
    rows.setValue(QStringLiteral("Checked"), 0);
    rows.setValue(QStringLiteral("Posted"), 0);
}

void TfrmLabAcc::RadioButton1Click()
{
    // The full range comes from LabAccount for this laboratory and today.
    setPickedRange(LabAccount(m_conn, labId()).fullRange(QDate::currentDate()));
    // The lists follow the widened period at once, so what is shown matches the pickers.
    DoSum();
}

void TfrmLabAcc::CmdNewClick()
{
    const std::optional<QString> name = Prompts::instance().inputText(
        this, QStringLiteral("Add New Labrotary "), QStringLiteral("Add Labrotary"),
        QStringLiteral("Labrotary2"));
    // Cancel, or an emptied box, adds nothing.
    if (!name || name->trimmed().isEmpty())
        return;
    ErrorReporter::guard(this, [&] {
        const qlonglong id = LabAccount::addLaboratory(m_conn, name->trimmed());
        Prompts::instance().message(this, QStringLiteral("  Done    :"));
        // The laboratory shown before the add is kept, and both lists are reopened so that the
        // combo and the works lookup include the new one.
        const qlonglong shown = labId();
        FDQueryLabs.close();
        FDQueryLabs.open();
        FDQueryLabs2.close();
        FDQueryLabs2.open();
        // With a laboratory already shown, its cursor is restored; otherwise the new laboratory is
        // picked.
        FDQueryLabs.locate(QStringLiteral("ID"), shown > 0 ? shown : id);
        showLabInCombo();
        // The first laboratory of an empty list is the one shown from now on.
        if (shown <= 0)
            DoSum();
    });
}

void TfrmLabAcc::CmdLabSetupClick()
{
    // The window itself opens no setup; it only emits labSetupRequested.
    Q_EMIT labSetupRequested();
}

QString TfrmLabAcc::templatePath()
{
    // The template is named after this window's FormID, as "<FormID>.fr3".
    return reportPath(QStringLiteral("%1.fr3").arg(FormID));
}

void TfrmLabAcc::prepareReport(reports::Report &report)
{
    CopyGrid::notePrint({m_payments, m_works}, this);
    report.loadFromFile(templatePath());
    db::Dataset &school = TfrmGlobals::required().FDQuerySchool;
    const QString logo = school.value(QStringLiteral("SchoolLogo")).toString();
    if (!logo.isEmpty())
        report.setPicture(QStringLiteral("Picture2"), logo);
    // The printed rows come from each list for this report, and the same datasets feed the total
    // memos below.
    db::Dataset *printedPayments = m_payments->printedRows(&report);
    report.setDataset(QStringLiteral("frxDBDatasetDep"), printedPayments);
    db::Dataset *printedWorks = m_works->printedRows(&report);
    report.setDataset(QStringLiteral("frxDBDatasetEdit"), printedWorks);
    report.setDataset(QStringLiteral("frxDBDatasetClinic"), &school);
    report.setMemoText(QStringLiteral("MemoLabName"), m_labName);
    // The printed period is the range last loaded, not the pickers' current dates.
    report.setMemoText(QStringLiteral("MemoPeriod"),
                       DateEdit::toText(m_shownRange.from) + QStringLiteral(" - ")
                           + DateEdit::toText(m_shownRange.to));
    // The totals of the rows printed, as the statement and the distributor account print theirs.
    PrintedTotals::of(*printedWorks, QStringLiteral("LabPrice"), *printedPayments,
                      QStringLiteral("Wit"))
        .fillMemos(report);
}

void TfrmLabAcc::CmdPrintClick()
{
    // Print and design both go through prepareReport, so both see the same datasets and memos.
    previewReport([this](reports::Report &report) { prepareReport(report); });
}

void TfrmLabAcc::CmdDesignClick()
{
    designReport([this](reports::Report &report) { prepareReport(report); });
}
