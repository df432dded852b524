/*
 * Builds and drives the day book window. It shows two lists over a picked range: the ledger rows
 * through LedgerJournal and the treatment lines in FDQueryEdit, with total boxes beneath. DoSum is
 * the one reload path. The state buttons, the doctor box and both date pickers call it, and
 * DataSourcePatientsDataChange calls it after setting the range and before filling the doctors.
 * Rows typed into either list take the current patient of TfrmGlobals' FDQueryPatients as owner,
 * so a patient change reloads. The totals remember the doctor and range they were worked out for
 * and are read again only when those differ or a write has made them due.
 */
#include "TfrmDayAcc.h"
#include "TotalBoxes.h"

#include "ClinicSummary.h"
#include "LedgerJournal.h"
#include "PatientName.h"

#include "core/ErrorReporter.h"
#include "core/TfrmGlobals.h"
#include "db/ReadAside.h"
#include "db/SqlValue.h"
#include "db/WriteNotices.h"
#include "reports/Report.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

#include <optional>

namespace {

// The current patient's name as PatientName builds it from the shared patient list; it names the
// rows typed here.
QString currentPatientName()
{
    return PatientName::ofCurrent(TfrmGlobals::required().FDQueryPatients);
}

// The current patient's PatID, or 0 when the patient list has no current row (currentRow() below
// 0); that 0 is then also the owner new ledger rows get.
qlonglong currentPatientId()
{
    const db::Dataset &patients = TfrmGlobals::required().FDQueryPatients;
    if (patients.currentRow() < 0)
        return 0;
    return db::SqlValue::toInt(patients.value(QStringLiteral("PatID")));
}

} // namespace

// The window is built before the picker is set, the picker is set with its signal blocked, and the
// loader runs once at the end with m_patId already matching the current patient, so a notice for
// the same patient does not list the rows again.
TfrmDayAcc::TfrmDayAcc(QWidget *parent)
    : AccountFrame(QStringLiteral("frmDayAcc"), QStringLiteral("Daily Account"), parent),
      FDQueryEdit(&TfrmGlobals::required().FDMyCN),
      m_conn(TfrmGlobals::required().FDMyCN)
{
    // Lines written through FDQueryEdit go to table Edit, and each row is keyed by ID.
    FDQueryEdit.setUpdateTable(QStringLiteral("Edit"), QStringLiteral("ID"));
    buildWindow();
    {
        // The loader below lists the rows once, for the whole range.
        const QSignalBlocker blockFrom(CmbFDate);
        CmbFDate->setValue(storedPickerDate());
    }

    db::Dataset &patients = TfrmGlobals::required().FDQueryPatients;
    // Typed ledger rows are committed before the patient list moves, while they still belong to
    // the patient they were typed for.
    connect(&patients, &db::Dataset::aboutToMove, this,
            [this] { ErrorReporter::guard(this, [this] { m_payments->commit(); }); });
    // A changed current row reloads only when its PatID differs; see onPatientChanged.
    connect(&patients, &db::Dataset::currentChanged, this, &TfrmDayAcc::onPatientChanged);
    // Rows written by any window make the totals due at the next view.
    connect(&TfrmGlobals::required(), &TfrmGlobals::balanceChanged, this,
            [this] { m_totalsShown = false; });
    // Set before the loader so that m_patId starts at the patient listed instead of -1.
    m_patId = currentPatientId();
    DataSourcePatientsDataChange();
}

TfrmDayAcc::~TfrmDayAcc()
{
    postTyping();
}

db::Dataset *TfrmDayAcc::FDQueryDep() const
{
    // The rows behind the ledger list, as LedgerJournal holds them.
    return m_payments->rows();
}

void TfrmDayAcc::buildWindow()
{
    QGroupBox *viewBox = this->viewBox();
    QHBoxLayout *viewRow = this->viewRow();
    // One group keeps the seven view buttons exclusive, and each click reloads through DoSum.
    auto *states = new QButtonGroup(this);
    Opt0 = new QRadioButton(QStringLiteral("Owner"), viewBox);
    Opt1 = new QRadioButton(QStringLiteral("Other"), viewBox);
    Opt2 = new QRadioButton(QStringLiteral("Futuer Plan1"), viewBox);
    Opt3 = new QRadioButton(QStringLiteral("Old"), viewBox);
    Opt4 = new QRadioButton(QStringLiteral("Futuer Plan2"), viewBox);
    Opt5 = new QRadioButton(QStringLiteral("Futuer Plan3"), viewBox);
    OptAll = new QRadioButton(QStringLiteral("View All"), viewBox);
    // The table sets the object names and the order in the row: Opt3 (Old) is laid out before
    // Opt2.
    const std::pair<QRadioButton *, const char *> buttons[] = {
        {Opt0, "Opt0"}, {Opt1, "Opt1"}, {Opt3, "Opt3"}, {Opt2, "Opt2"},
        {Opt4, "Opt4"}, {Opt5, "Opt5"}, {OptAll, "OptAll"}};
    for (const auto &[button, name] : buttons) {
        button->setObjectName(QString::fromLatin1(name));
        states->addButton(button);
        viewRow->addWidget(button);
        connect(button, &QRadioButton::clicked, this,
                [this] { ErrorReporter::guard(this, [this] { DoSum(); }); });
    }
    // Opt0 has no entry in currentView's table, so the first listing uses DayBookView's default
    // state.
    Opt0->setChecked(true);
    viewRow->addSpacing(12);
    CmbPlan = addDoctorBox();
    // editTextChanged fires on each edit of the text, so typing a doctor's name reloads once per
    // character.
    connect(CmbPlan, &QComboBox::editTextChanged, this,
            [this] { ErrorReporter::guard(this, [this] { DoSum(); }); });
    addRangeToView();
    for (DateEdit *picker : {CmbFDate, CmbLDate})
        connect(picker, &QDateEdit::dateChanged, this,
                [this] { ErrorReporter::guard(this, [this] { DoSum(); }); });
    viewRow->addStretch();

    // --- the ledger rows above the treatment lines
    QWidget *paymentsBox = listBox();
    m_paymentsGrid = new DbGrid(paymentsBox);
    m_paymentsGrid->setObjectName(QStringLiteral("cxGrid1"));
    m_paymentsGrid->setColumns({
        GridColumn::of(QStringLiteral("Date"), QStringLiteral("Date"), 95).date(),
        GridColumn::of(QStringLiteral("AccName"), QStringLiteral("Acc Name"), 160),
        GridColumn::of(QStringLiteral("Dep"), QStringLiteral("Deposit"), 90).money().sum(),
        GridColumn::of(QStringLiteral("Del"), QStringLiteral("Descount"), 90).money().sum(),
        GridColumn::of(QStringLiteral("No"), QStringLiteral("Reciept"), 80),
        GridColumn::of(QStringLiteral("Note"), QStringLiteral("Note"), 200),
        GridColumn::of(QStringLiteral("Posted"), QStringLiteral("Posted"), 60).check(),
        GridColumn::of(QStringLiteral("Wit"), QStringLiteral("Wit")).money().sum().hidden(),
        GridColumn::of(QStringLiteral("ID")).hidden().locked(),
        GridColumn::of(QStringLiteral("PatID")).hidden().locked(),
        GridColumn::of(QStringLiteral("MainID")).hidden().locked(),
        GridColumn::of(QStringLiteral("PatName")).hidden(),
        GridColumn::of(QStringLiteral("DrNo")).hidden(),
        GridColumn::of(QStringLiteral("Date1"), QStringLiteral("DATE1")).date().hidden(),
    });
    m_payments = new LedgerJournal(m_conn, m_paymentsGrid, this);
    // The copy holds a typed row's owner and names, so that a correction after the first write
    // updates it as the patient's row it is.
    m_payments->ledgerGrid()->setDefaults([this](db::Dataset &rows) {
        const QString today = db::SqlValue::dateText(QDate::currentDate());
        // The m_newRows values come from the last successful DoSum, not from the patient list at
        // insert time, so a new row matches the owner the list was loaded for.
        rows.setValue(QStringLiteral("PatID"), m_newRowsPatId);
        rows.setValue(QStringLiteral("MainID"), 0);
        rows.setValue(QStringLiteral("Date"), today);
        rows.setValue(QStringLiteral("Date1"), today);
        rows.setValue(QStringLiteral("AccName"), m_newRowsName);
        rows.setValue(QStringLiteral("PatName"), m_newRowsName);
        rows.setValue(QStringLiteral("DrNo"), m_newRowsDoctor);
        rows.setValue(QStringLiteral("Checked"), 0);
        rows.setValue(QStringLiteral("Posted"), 0);
    });
    DbNavigator *paymentsNavigator = makeNavigator(paymentsBox);
    m_payments->attachNavigator(paymentsNavigator);
    connect(m_payments, &LedgerJournal::written, this, [this] {
        // A listed row may be any patient's.
        TfrmGlobals::required().noteBalanceChanged(0);
        // The totals are read again at once, since the write changed them.
        ErrorReporter::guard(this, [this] { showTotals(); });
    });
    fillList(paymentsBox, m_paymentsGrid,
             m_payments->ledgerGrid()->makeUnsavedLabel(paymentsBox), paymentsNavigator);
    // Rows other windows write (a statement, the payment editor, the cash book) are shown as
    // written.
    m_payments->ledgerGrid()->followWrites(QStringLiteral("Accounts"));
    // After rows are reread for other windows' writes, the totals are worked out again, because
    // they may include those rows.
    connect(m_payments->ledgerGrid(), &CopyGrid::rowsReread, this,
            [this] { ErrorReporter::guard(this, [this] { showTotals(); }); });

    QWidget *linesBox = listBox();
    m_linesGrid = new DbGrid(linesBox);
    m_linesGrid->setObjectName(QStringLiteral("cxGrid2"));
    m_linesGrid->setColumns({
        GridColumn::of(QStringLiteral("Date"), QStringLiteral("Date"), 95).date(),
        GridColumn::of(QStringLiteral("Main"), QStringLiteral("Treatment"), 130),
        GridColumn::of(QStringLiteral("Sub1"), QStringLiteral("Kind"), 100),
        GridColumn::of(QStringLiteral("PatName"), QStringLiteral("Patient Name"), 130),
        GridColumn::of(QStringLiteral("note"), QStringLiteral("Note"), 100),
        GridColumn::of(QStringLiteral("DentName"), QStringLiteral("tooth No."), 70),
        GridColumn::of(QStringLiteral("clrndx"), QStringLiteral("By"), 40).integer(0, 5),
        GridColumn::of(QStringLiteral("Price"), QStringLiteral("Unit Price"), 80).price().sum(),
        GridColumn::of(QStringLiteral("DentCount"), QStringLiteral("Count"), 50).integer(),
        GridColumn::of(QStringLiteral("Del"), QStringLiteral("Descount"), 80).money().sum(),
        GridColumn::of(QStringLiteral("TotalPrice"), QStringLiteral("Total Price"), 90)
            .money().sum(),
        GridColumn::of(QStringLiteral("Posted"), QStringLiteral("Posted"), 55).check(),
        GridColumn::of(QStringLiteral("Units")).price().sum().hidden(),
        GridColumn::of(QStringLiteral("TotalUnits")).price().sum().hidden(),
        GridColumn::of(QStringLiteral("ID")).hidden().locked(),
        GridColumn::of(QStringLiteral("PatID")).hidden().locked(),
        GridColumn::of(QStringLiteral("Plan")).hidden(),
    });
    m_linesGrid->setDataset(&FDQueryEdit);
    DbNavigator *linesNavigator =
        makeNavigator(linesBox, editingButtons() & ~DbNavigator::Buttons(DbNavigator::Delete));
    linesNavigator->setDataset(&FDQueryEdit);
    linesNavigator->setGrid(m_linesGrid);
    // A new line gets the current patient's fields; see onLineAppended.
    connect(m_linesGrid, &DbGrid::rowAppended, this, &TfrmDayAcc::onLineAppended);
    connect(&FDQueryEdit, &db::Dataset::stateChanged, this, [this] {
        // Back to browsing from an edit: a line was written, or the edit dropped.
        const bool editing = FDQueryEdit.state() == db::Dataset::State::Edit
                             || FDQueryEdit.state() == db::Dataset::State::Insert;
        // Only a step out of Edit or Insert into Browse counts as a write, because m_lineEditing
        // holds the previous state. Insert then Browse notes a change; Browse then Browse does
        // not.
        if (m_lineEditing && FDQueryEdit.state() == db::Dataset::State::Browse)
            TfrmGlobals::required().noteBalanceChanged(0);
        m_lineEditing = editing;
        // A reread put off while a line was typed runs once the dataset is back in Browse. It is
        // queued so that it starts after this state change has been handled.
        if (FDQueryEdit.state() == db::Dataset::State::Browse && m_linesRereadDue)
            QTimer::singleShot(0, this, [this] { rereadLines(); });
    });
    // Lines other windows write (the chart, a statement) are shown as written.
    connect(&m_conn.writeNotices(), &db::WriteNotices::rowsWritten, this,
            [this](const QString &table) {
                // Table names are compared without regard to case, so notices for "edit" or "EDIT"
                // also reread the lines.
                if (table.compare(QStringLiteral("Edit"), Qt::CaseInsensitive) == 0)
                    rereadLines();
            });
    fillList(linesBox, m_linesGrid, nullptr, linesNavigator);

    setTotals(new TotalBoxes(QStringLiteral("Treatments"), QStringLiteral("Descount"), this));
    std::tie(CmdPrint, CmdDesign) = addReportCommands(
        kReport, [this] { CmdPrintClick(); }, [this] { CmdDesignClick(); });
    checkOnClose({m_payments->ledgerGrid()});

    layOut({paymentsBox, linesBox}, -1, SpareHeight::SharedWithTotals);
}

void TfrmDayAcc::onPatientChanged()
{
    const qlonglong patId = currentPatientId();
    // A move in the patient list that keeps the same PatID lists nothing again.
    if (patId == m_patId)
        return;
    m_patId = patId;
    ErrorReporter::guard(this, [this] { DataSourcePatientsDataChange(); });
}

void TfrmDayAcc::DataSourcePatientsDataChange()
{
    const ClinicSummary clinic(m_conn);
    // The range is set from the picker's date, the clinic's first stored date and today;
    // DayBookView::openingRange decides how they combine.
    const DateRange range = DayBookView::openingRange(CmbFDate->date(), clinic.firstDate(),
                                                      QDate::currentDate());
    setPickedRange(range);
    // The doctors' names are read beside the lists; the box keeps its text meanwhile.
    QStringList doctors;
    // ReadAside reads on its own connection while DoSum lists on m_conn. The doctors list is
    // written by that read and is used only after wait().
    db::ReadAside readDoctors(m_conn, [&doctors](db::Connection &aside) {
        doctors = ClinicSummary(aside).doctors();
    });
    DoSum();
    readDoctors.wait();
    // The doctor box is filled after DoSum, so the reload uses the box's text as it was.
    fillDoctors(CmbPlan, doctors);
}

DayBookView TfrmDayAcc::currentView() const
{
    // Opt0 and OptAll have no entry, so with either checked the loop sets nothing and view.state
    // keeps its default.
    const std::pair<QRadioButton *, TreatState> states[] = {
        {Opt1, TreatState::Other},       {Opt2, TreatState::FuturePlan1},
        {Opt3, TreatState::Old},         {Opt4, TreatState::FuturePlan2},
        {Opt5, TreatState::FuturePlan3}};
    DayBookView view;
    for (const auto &[button, state] : states) {
        if (button->isChecked())
            view.state = state;
    }
    view.doctor = CmbPlan->currentText();
    view.range = pickedRange();
    return view;
}

void TfrmDayAcc::DoSum()
{
    const DayBookView view = currentView();
    // Rows typed here belong to the current patient, named as on the card; a listed row keeps
    // its own owner's names, even empty ones.
    const qlonglong patId = currentPatientId();
    const QString name = currentPatientName();
    const QString doctor = view.doctor;
    // The totals do not depend on the state listed: a state button leaves them as they are.
    // When due, they are read beside the lists.
    StatementTotals paid;
    StatementTotals charged;
    std::optional<db::ReadAside> readPaid;
    std::optional<db::ReadAside> readCharged;
    // Totals are due when none have been shown since the last write, or when the doctor or either
    // end of the range differs from what they were shown for. Switching only from Old to Futuer
    // Plan1 keeps all of these equal, so no totals are read.
    if (!m_totalsShown || m_totalsDoctor != view.doctor || m_totalsRange.from != view.range.from
        || m_totalsRange.to != view.range.to) {
        // The two sums run on aside connections alongside the loads below. view is captured by
        // copy, while paid and charged are captured by reference and read only after wait().
        readPaid.emplace(m_conn, [&paid, view](db::Connection &aside) {
            paid = ClinicSummary(aside).paidTotals(view.doctor, view.range);
        });
        readCharged.emplace(m_conn, [&charged, view](db::Connection &aside) {
            charged = ClinicSummary(aside).chargedTotals(view.doctor, view.range);
        });
    }
    // When load returns false, nothing below runs: the new-row owner, the lines and the totals
    // stay as they were.
    if (!m_payments->load(view.paymentsQuery(), LedgerOwner::patient(patId),
                          [name, doctor](LedgerEntry &row) {
                              // Rows with id 1 or more keep their own names, even empty ones. Only
                              // rows with id below 1 get the current patient's name and the view's
                              // doctor, and only where theirs are empty.
                              if (row.id >= 1)
                                  return;
                              if (row.accountName.isEmpty())
                                  row.accountName = name;
                              if (row.ownerName.isEmpty())
                                  row.ownerName = name;
                              if (row.doctor.isEmpty())
                                  row.doctor = doctor;
                          }))
        return;
    // These are set only after a successful load, so the defaults match the owner passed to load.
    m_newRowsPatId = patId;
    m_newRowsName = name;
    m_newRowsDoctor = doctor;
    // The lines follow the same view as the ledger rows, and open() reads FDQueryEdit again.
    view.linesQuery().applyTo(FDQueryEdit);
    FDQueryEdit.open();
    if (readPaid) {
        readPaid->wait();
        readCharged->wait();
        // ClinicSummary::joined combines the two reads into the totals shown.
        showTotals(view, ClinicSummary::joined(paid, charged));
    }
}

void TfrmDayAcc::showTotals()
{
    const DayBookView view = currentView();
    // These totals are read on m_conn directly, unlike DoSum's aside reads, and are read every
    // time, whether due or not.
    showTotals(view, ClinicSummary(m_conn).totals(view.doctor, view.range));
}

void TfrmDayAcc::showTotals(const DayBookView &view, const StatementTotals &totals)
{
    // Records what the boxes now show; DoSum compares against it to decide whether to read the
    // totals again.
    m_totalsShown = true;
    m_totalsDoctor = view.doctor;
    m_totalsRange = view.range;
    AccountFrame::showTotals(totals);
}

void TfrmDayAcc::rereadLines()
{
    // Nothing is reread before the lines have first been opened.
    if (!FDQueryEdit.isActive())
        return;
    // A line being typed keeps the typing: the list is read once it is posted.
    if (FDQueryEdit.state() != db::Dataset::State::Browse || m_linesGrid->isEditing()) {
        m_linesRereadDue = true;
        return;
    }
    m_linesRereadDue = false;
    // refresh rereads the current query, and the totals follow because new lines change them.
    try {
        FDQueryEdit.refresh();
        showTotals();
    } catch (const std::exception &) {
        // The file is busy at another desk: the lines are read at the next write or view.
        m_linesRereadDue = true;
    }
}

void TfrmDayAcc::onLineAppended(int row)
{
    // Defaults go only to a line with no PatID; a row below 0, or a line that already has an
    // owner, is left alone. The values are set on FDQueryEdit's current row.
    if (row < 0 || !db::SqlValue::isNull(FDQueryEdit.value(row, QStringLiteral("PatID"))))
        return;
    const db::Dataset &patients = TfrmGlobals::required().FDQueryPatients;
    FDQueryEdit.setValue(QStringLiteral("PatID"), currentPatientId());
    FDQueryEdit.setValue(QStringLiteral("PatNo"), patients.value(QStringLiteral("PatNo")));
    FDQueryEdit.setValue(QStringLiteral("Date"), db::SqlValue::dateText(QDate::currentDate()));
    FDQueryEdit.setValue(QStringLiteral("clrndx"), 0);
    FDQueryEdit.setValue(QStringLiteral("Checked"), 0);
    FDQueryEdit.setValue(QStringLiteral("Posted"), 0);
    FDQueryEdit.setValue(QStringLiteral("PatName"), currentPatientName());
    // Plan takes the doctor box's text.
    FDQueryEdit.setValue(QStringLiteral("Plan"), CmbPlan->currentText());
}

QString TfrmDayAcc::templatePath()
{
    // With FormID 6001, this is reportPath of "6001.fr3".
    return reportPath(QStringLiteral("%1.fr3").arg(FormID));
}

void TfrmDayAcc::prepareReport(reports::Report &report)
{
    CopyGrid::notePrint({m_payments->ledgerGrid()}, this);
    // A missing template previews empty and designs from nothing; a damaged one is not
    // shown, and the report says why.
    report.loadFromFile(templatePath());
    db::Dataset &school = TfrmGlobals::required().FDQuerySchool;
    // The ledger rows printed are the ones printedRows gives for this report; the lines print
    // straight from FDQueryEdit.
    report.setDataset(QStringLiteral("frxDBDatasetDep"),
                      m_payments->ledgerGrid()->printedRows(&report));
    report.setDataset(QStringLiteral("frxDBDatasetEdit"), &FDQueryEdit);
    report.setDataset(QStringLiteral("frxDBDatasetClinic"), &school);
    const QString logo = school.value(QStringLiteral("SchoolLogo")).toString();
    // The picture is set only when the logo value is not empty.
    if (!logo.isEmpty())
        report.setPicture(QStringLiteral("Picture1"), logo);
}

void TfrmDayAcc::CmdPrintClick()
{
    // Print and design both go through prepareReport, so both see the same datasets.
    previewReport([this](reports::Report &report) { prepareReport(report); });
}

void TfrmDayAcc::CmdDesignClick()
{
    designReport([this](reports::Report &report) { prepareReport(report); });
}
