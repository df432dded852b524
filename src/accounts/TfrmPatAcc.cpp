/*
 * Shows one patient's payments and treatment lines, either in full or limited by treatment state,
 * doctor and date range, with totals for the open period and the closed one. Bound with
 * FollowsCard, the window tracks the current row of the global patients query: it commits typing
 * before that row moves and rebinds when it changes. bindTo reads the patient's stored name and
 * number and opens the full view through showAll. DoView loads the view the controls describe.
 * Both go through loadLists, which asks CopyGrid::mayReload first and records m_shownView. Each
 * written row reports the balance change and refreshes the totals of the shown view. CmdPostClick
 * commits, rereads and closes the shown period's rows after a confirmation that names them.
 */
#include "TfrmPatAcc.h"
#include "PrintedTotals.h"
#include "TotalBoxes.h"

#include "CopyGrid.h"
#include "LedgerGrid.h"
#include "PatientName.h"

#include "core/ErrorReporter.h"
#include "core/TfrmGlobals.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "reports/Report.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/InputHold.h"
#include "widgets/Prompts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QAbstractItemDelegate>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>

namespace {

// The action named to the user when unsaved rows would stop a reload.
const QString kShowView = QStringLiteral("show the view chosen");

} // namespace

// Starts on the patient the patients query is on and follows it from then on.
TfrmPatAcc::TfrmPatAcc(QWidget *parent)
    : TfrmPatAcc(PatientRef::fromCurrent(TfrmGlobals::required().FDQueryPatients),
                 Binding::FollowsCard, parent)
{
}

// FDQueryPatient serves the reports only; prepareReport reopens it for the shown patient.
TfrmPatAcc::TfrmPatAcc(const PatientRef &patient, Binding binding, QWidget *parent)
    : AccountFrame(QStringLiteral("frmPatAcc"), QStringLiteral("Patient Account"), parent),
      FDQueryPatient(&TfrmGlobals::required().FDMyCN,
                     QStringLiteral("Select * From Patients Where PatID=:PatID")),
      m_conn(TfrmGlobals::required().FDMyCN),
      m_binding(binding)
{
    buildWindow();

    db::Dataset &patients = TfrmGlobals::required().FDQueryPatients;
    // Only a window that follows the card writes pending rows before the card moves or closes.
    if (binding == Binding::FollowsCard) {
        connect(&patients, &db::Dataset::aboutToMove, this, &TfrmPatAcc::onPatientMoving);
        connect(&patients, &db::Dataset::beforeClose, this, &TfrmPatAcc::onPatientMoving);
    }
    // Both bindings hear a changed card, so a name corrected for the shown patient reaches the
    // title either way; only FollowsCard rebinds to another patient.
    connect(&patients, &db::Dataset::currentChanged, this, &TfrmPatAcc::onPatientChanged);
    // The first bind opens the full view, which matches OptAll being checked in buildWindow.
    bindTo(patient.patId);
}

TfrmPatAcc::~TfrmPatAcc()
{
    // Anything still being typed goes to postTyping before the lists go away.
    postTyping();
}

void TfrmPatAcc::buildWindow()
{
    // --- the view: state buttons, doctor, range
    QGroupBox *viewBox = this->viewBox();
    QHBoxLayout *viewRow = this->viewRow();
    auto *states = new QButtonGroup(this);
    Opt0 = new QRadioButton(QStringLiteral("Owner"), viewBox);
    Opt1 = new QRadioButton(QStringLiteral("Other"), viewBox);
    Opt2 = new QRadioButton(QStringLiteral("Futuer Plan1"), viewBox);
    Opt3 = new QRadioButton(QStringLiteral("Old"), viewBox);
    Opt4 = new QRadioButton(QStringLiteral("Futuer Plan2"), viewBox);
    Opt5 = new QRadioButton(QStringLiteral("Futuer Plan3"), viewBox);
    OptAll = new QRadioButton(QStringLiteral("View All"), viewBox);
    const std::pair<QRadioButton *, const char *> buttons[] = {
        {Opt0, "Opt0"}, {Opt1, "Opt1"}, {Opt3, "Opt3"}, {Opt2, "Opt2"},
        {Opt4, "Opt4"}, {Opt5, "Opt5"}, {OptAll, "OptAll"}};
    for (const auto &[button, name] : buttons) {
        button->setObjectName(QString::fromLatin1(name));
        states->addButton(button);
        viewRow->addWidget(button);
        // "View All" opens the full view through ViewAll; every state button loads the controls'
        // view through DoView.
        if (button == OptAll)
            connect(button, &QRadioButton::clicked, this,
                    [this] { ErrorReporter::guard(this, [this] { ViewAll(); }); });
        else
            connect(button, &QRadioButton::clicked, this,
                    [this] { ErrorReporter::guard(this, [this] { DoView(); }); });
    }
    OptAll->setChecked(true);
    viewRow->addSpacing(12);

    CmbPlan = addDoctorBox();
    addRangeToView();
    // A date typed digit by digit reloads once, when it is complete.
    CmbFDate->setKeyboardTracking(false);
    CmbLDate->setKeyboardTracking(false);
    viewRow->addStretch();
    // The lists always show the dates and the doctor in the boxes: a change reloads them.
    const auto viewChanged = [this] {
        if (!OptAll->isChecked() && currentView().doctor != m_shownView.doctor)
            ErrorReporter::guard(this, [this] { DoView(); });
    };
    for (DateEdit *picker : {CmbFDate, CmbLDate})
        connect(picker, &QDateEdit::dateChanged, this, [this] {
            // In the full view the pickers show the patient's whole span and give no reload.
            if (!OptAll->isChecked())
                ErrorReporter::guard(this, [this] { DoView(); });
        });
    connect(CmbPlan, &QComboBox::activated, this, viewChanged);
    connect(CmbPlan->lineEdit(), &QLineEdit::editingFinished, this, viewChanged);

    // --- the payments and the treatment lines
    QWidget *paymentsBox = listBox();
    m_paymentsGrid = new DbGrid(paymentsBox);
    m_paymentsGrid->setObjectName(QStringLiteral("cxGrid1"));
    m_paymentsGrid->setColumns({
        GridColumn::of(QStringLiteral("Date"), QStringLiteral("Date"), 95).date(),
        GridColumn::of(QStringLiteral("Dep"), QStringLiteral("Deposit"), 90).money().sum(),
        GridColumn::of(QStringLiteral("Del"), QStringLiteral("Descount"), 90).money().sum(),
        GridColumn::of(QStringLiteral("No"), QStringLiteral("Reciept"), 80),
        GridColumn::of(QStringLiteral("Note"), QStringLiteral("Note"), 200),
        GridColumn::of(QStringLiteral("Posted"), QStringLiteral("Posted"), 60).check(),
        GridColumn::of(QStringLiteral("ID")).hidden().locked(),
        GridColumn::of(QStringLiteral("Wit"), QStringLiteral("Wit")).money().sum().hidden(),
        GridColumn::of(QStringLiteral("AccName"), QStringLiteral("Acc Name")).hidden(),
        GridColumn::of(QStringLiteral("DrNo")).hidden(),
        GridColumn::of(QStringLiteral("PatID")).hidden().locked(),
        GridColumn::of(QStringLiteral("PatName")).hidden(),
        GridColumn::of(QStringLiteral("Date1"), QStringLiteral("DATE1")).date().hidden(),
    });
    // Payments are a LedgerGrid over the first grid; its unsaved state shows in lblUnsaved.
    m_payments = new LedgerGrid(m_conn, m_paymentsGrid, this);
    m_paymentsNavigator = makeNavigator(paymentsBox);
    m_payments->attachNavigator(m_paymentsNavigator);
    lblUnsaved = new QLabel(paymentsBox);
    lblUnsaved->setObjectName(QStringLiteral("lblUnsaved"));
    lblUnsaved->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold"));
    lblUnsaved->hide();
    connect(m_payments, &LedgerGrid::written, this, [this] {
        // The owner the rows were loaded for: while the card moves on, m_patId is the next one.
        TfrmGlobals::required().noteBalanceChanged(m_payments->owner().id);
        ErrorReporter::guard(this, [this] { refreshTotals(); });
    });
    // The label shows the LedgerGrid's unsaved text and hides itself when nothing is unsaved.
    connect(m_payments, &LedgerGrid::unsavedChanged, this, [this] {
        lblUnsaved->setText(m_payments->unsavedText());
        lblUnsaved->setVisible(m_payments->hasUnsaved());
    });
    fillList(paymentsBox, m_paymentsGrid, lblUnsaved, m_paymentsNavigator);

    QWidget *linesBox = listBox();
    m_linesGrid = new DbGrid(linesBox);
    m_linesGrid->setObjectName(QStringLiteral("cxGrid2"));
    m_linesGrid->setColumns({
        GridColumn::of(QStringLiteral("Date"), QStringLiteral("Date"), 95).date(),
        GridColumn::of(QStringLiteral("Main"), QStringLiteral("Treatment"), 140),
        GridColumn::of(QStringLiteral("Sub1"), QStringLiteral("Kind"), 110),
        GridColumn::of(QStringLiteral("note"), QStringLiteral("Note"), 110),
        GridColumn::of(QStringLiteral("Sub2"), QStringLiteral("Code"), 60),
        GridColumn::of(QStringLiteral("DentName"), QStringLiteral("tooth No."), 70),
        // The line's state: Owner, Other, Futuer Plan1, Old, Futuer Plan2, Futuer Plan3.
        GridColumn::of(QStringLiteral("clrndx"), QStringLiteral("By"), 40).integer(0, 5),
        GridColumn::of(QStringLiteral("Price"), QStringLiteral("Price"), 80).price().sum(),
        GridColumn::of(QStringLiteral("DentCount"), QStringLiteral("Count"), 50).integer(),
        GridColumn::of(QStringLiteral("Del"), QStringLiteral("Descount"), 80).money().sum(),
        GridColumn::of(QStringLiteral("TotalPrice"), QStringLiteral("Total Price"), 90)
            .money().sum(),
        GridColumn::of(QStringLiteral("Units"), QStringLiteral("Units"), 60).price().sum(),
        GridColumn::of(QStringLiteral("TotalUnits"), QStringLiteral("TotalUnits"), 70)
            .price().sum(),
        GridColumn::of(QStringLiteral("Posted"), QStringLiteral("Posted"), 55).check(),
        GridColumn::of(QStringLiteral("ID")).hidden().locked(),
        GridColumn::of(QStringLiteral("PatName"), QStringLiteral("Patient Name")).hidden(),
        GridColumn::of(QStringLiteral("QurtOfCircle"), QStringLiteral("الجهة")).hidden(),
        GridColumn::of(QStringLiteral("LastDentName"), QStringLiteral("آخر سن")).hidden(),
        GridColumn::of(QStringLiteral("FirstDentName"), QStringLiteral("اول سن")).hidden(),
        GridColumn::of(QStringLiteral("Plan")).hidden(),
    });
    m_lines = new CopyGrid(m_conn, m_linesGrid, QStringLiteral("ID"), this);
    // A new line is appended past the last row only while rows are loaded and CopyGrid::hasDate
    // accepts them.
    m_linesGrid->setAppendOnLastRow(
        true, [this] { return m_lines->rows() && CopyGrid::hasDate(*m_lines->rows()); });
    // The patient is read again from the table for each write. storedPatient throws when the
    // patient is gone, so the row is not written. The result gives the row's id and the values the
    // write filled in.
    m_lines->setRowWriter([this](const CopyGrid::Row &row, const CopyGrid::Row &asRead) {
        const TreatmentLines::Written written =
            TreatmentLines(m_conn, storedPatient(m_linesPatient.PatID)).write(row, asRead);
        return CopyGrid::Stored{written.id, written.filled};
    });
    m_lines->setRemover(
        [this](qlonglong id) { TreatmentLines(m_conn, m_linesPatient).remove(id); });
    // Whether a row may be removed is judged from its date by TreatmentLines::lockRefusal.
    m_lines->setRemoveCheck([](const CopyGrid::Row &row) {
        return TreatmentLines::lockRefusal(row(QStringLiteral("Date")));
    });
    m_lines->setRemoveQuestion([](const CopyGrid::Row &row) {
        return QStringLiteral(" Delete Treatment...\r\n") + row(QStringLiteral("Main")).toString()
               + QLatin1Char(' ') + row(QStringLiteral("Sub1")).toString();
    });
    // Only the keys the loaded dataset has as fields are set, so a key the query does not select
    // is skipped.
    m_lines->setDefaults([this](db::Dataset &rows) {
        const QVariantMap line = TreatmentLines::newLine(m_linesPatient, CmbPlan->currentText(),
                                                         QDate::currentDate());
        for (auto it = line.cbegin(); it != line.cend(); ++it) {
            if (rows.hasField(it.key()))
                rows.setValue(it.key(), it.value());
        }
    });
    // A row is named by its date ("-" when missing), its treatment and its total as Money display
    // text.
    m_lines->setDescriber([](const CopyGrid::Row &row) {
        const QDate date = db::SqlValue::toDate(row(QStringLiteral("Date")));
        return QStringLiteral("%1 %2 %3")
            .arg(date.isValid() ? DateEdit::toText(date) : QStringLiteral("-"),
                 row(QStringLiteral("Main")).toString(),
                 Money::fromStored(row(QStringLiteral("TotalPrice"))).displayText());
    });
    connect(m_lines, &CopyGrid::written, this, [this] {
        // The balance reported is that of the patient the lines were loaded for.
        TfrmGlobals::required().noteBalanceChanged(m_linesPatient.PatID);
        ErrorReporter::guard(this, [this] { refreshTotals(); });
    });
    // A cell's editor commits when the focus leaves the cell: the line's amounts follow.
    connect(m_linesGrid->view()->itemDelegate(), &QAbstractItemDelegate::commitData, this,
            [this](QWidget *editor) {
                // commitData hands over only the editor, so the cell is found as the one under the
                // editor's centre.
                const QModelIndex cell =
                    m_linesGrid->view()->indexAt(editor->geometry().center());
                if (const GridColumn *column = m_linesGrid->column(cell.column()))
                    ErrorReporter::guard(this, [this, column] { lineCellLeft(column->field); });
            });
    // The payment editor, the chart and the day book write the patient's rows too: the lists
    // read them again, keeping what is being typed here, and the boxes follow.
    m_payments->followWrites(QStringLiteral("Accounts"));
    // Lines written elsewhere under "Edit", and payments under "Accounts", are read again here.
    m_lines->followWrites(QStringLiteral("Edit"));
    // The cast gives the initializer list one element type: LedgerGrid converts to its CopyGrid
    // base.
    for (CopyGrid *list : {static_cast<CopyGrid *>(m_payments), m_lines})
        connect(list, &CopyGrid::rowsReread, this,
                [this] { ErrorReporter::guard(this, [this] { refreshTotals(); }); });
    m_linesNavigator = makeNavigator(linesBox);
    m_lines->attachNavigator(m_linesNavigator);
    fillList(linesBox, m_linesGrid, m_lines->makeUnsavedLabel(linesBox), m_linesNavigator);

    // --- the totals: the open period beside the closed one
    setTotals(new TotalBoxes(QStringLiteral("Treatments"), QStringLiteral("Descount"), this));

    // --- the commands
    std::tie(cmdPrint, CmdDesign) = addReportCommands(
        kReport, [this] { CmdPrintClick(); }, [this] { CmdDesignClick(); });
    // The barcode label has its own print and design commands, which reuse prepareReport with
    // BarcodeLabelID.
    std::tie(CmdPrintBarCode, CmdDesignBarCode) = addReportCommands(
        kBarcode, [this] { CmdPrintBarCodeClick(); }, [this] { CmdDesignBarCodeClick(); });
    addCommandSpacing(12);
    CmdPost = addCommand(QStringLiteral("Post "), "CmdPost");
    connect(CmdPost, &QPushButton::clicked, this,
            [this] { ErrorReporter::guard(this, [this] { CmdPostClick(); }); });
    checkOnClose({m_payments, m_lines});

    layOut({paymentsBox, linesBox}, 1);
}

db::Dataset *TfrmPatAcc::FDMemTableAcc() const
{
    return m_payments->rows();
}

db::Dataset *TfrmPatAcc::FDMemTableEdit() const
{
    return m_lines->rows();
}

PatientStatement TfrmPatAcc::statement() const
{
    // Built on each call from m_patId, so it follows the patient as soon as bindTo changes it.
    return PatientStatement(m_conn, m_patId);
}

std::optional<TreatState> TfrmPatAcc::checkedState() const
{
    // Checks the buttons from Opt5 down to Opt1. When none of them is checked the result is Owner,
    // which, since currentView handles OptAll first, means Opt0.
    const std::pair<QRadioButton *, TreatState> states[] = {
        {Opt5, TreatState::FuturePlan3}, {Opt4, TreatState::FuturePlan2},
        {Opt3, TreatState::Old},         {Opt2, TreatState::FuturePlan1},
        {Opt1, TreatState::Other}};
    for (const auto &[button, state] : states) {
        if (button->isChecked())
            return state;
    }
    return TreatState::Owner;
}

StatementView TfrmPatAcc::currentView() const
{
    if (OptAll->isChecked())
        return StatementView::all();
    // Outside the full view, the view is the checked state, the doctor text as typed and the
    // picked range.
    return {checkedState(), CmbPlan->currentText(), pickedRange()};
}

void TfrmPatAcc::onPatientMoving()
{
    // What is being typed belongs to the patient shown: write it before the patient changes.
    ErrorReporter::guard(this, [this] {
        // Both commits are attempted inside the guard; a failure is reported, and the card still
        // moves.
        m_payments->commit();
        m_lines->commit();
    });
}

void TfrmPatAcc::onPatientChanged()
{
    const db::Dataset &patients = TfrmGlobals::required().FDQueryPatients;
    const qlonglong patId = db::SqlValue::toInt(patients.value(QStringLiteral("PatID")));
    // Only a patient already loaded and unchanged in id takes this path; m_loaded is false until
    // the first bindTo.
    if (m_loaded && patId == m_patId) {
        // The same patient with other values (a name corrected on the card).
        m_patientName = PatientName::ofParts(patients.value(QStringLiteral("FirstName")),
                                 patients.value(QStringLiteral("LastName")));
        setWindowTitle(QStringLiteral("حساب المريض:") + m_patientName);
        return;
    }
    if (m_binding == Binding::FollowsCard)
        ErrorReporter::guard(this, [this] { DataSourcePatientsDataChange(); });
}

bool TfrmPatAcc::loadLists(const StatementView &view, const QString &action)
{
    // The statement, name and id are those of the patient being loaded, taken before anything
    // changes.
    const PatientStatement shown = statement();
    // Rows typed here belong to the patient shown when they were loaded.
    const QString name = m_patientName;
    const qlonglong patId = m_patId;
    const bool hasPatient = m_patId > 0;
    // With no patient the ledger owner is -1.
    const LedgerOwner owner = LedgerOwner::patient(hasPatient ? m_patId : -1);
    // Nothing is replaced if the user keeps their unsaved rows; the caller then puts the controls
    // back.
    if (!CopyGrid::mayReload({m_payments, m_lines}, this, action))
        return false;
    // The copies are refilled whatever they showed before: after a moment without a patient
    // (the patient list re-read by "Set Data Location") they were left read-only.
    for (db::Dataset *rows : {m_payments->rows(), m_lines->rows()}) {
        if (rows)
            rows->setReadOnly(false);
    }
    // The callback clears the withdrawal and names the entry from the stored patient.
    // storedPatient throws if the patient no longer exists.
    m_payments->load(shown.paymentsQuery(view), owner, [this, patId](LedgerEntry &row) {
        row.withdrawal = Money();
        const QString name = storedPatient(patId).name;
        row.accountName = name;
        row.ownerName = name;
    });
    m_lines->load(shown.linesQuery(view));
    // m_linesPatient names the patient the lines now belong to; the lines' writer, remover and
    // defaults use it.
    m_linesPatient = {m_patId, m_patNo, name};
    // With no patient both lists are read-only, so no row can be written without an owner.
    m_payments->rows()->setReadOnly(!hasPatient);
    m_lines->rows()->setReadOnly(!hasPatient);
    m_shownView = view;
    return true;
}

TreatmentLines::Patient TfrmPatAcc::storedPatient(qlonglong patId) const
{
    // Reads the name and number as the table holds them now, not as the card shows them.
    db::Dataset patient(&m_conn, QStringLiteral("Select FirstName, LastName, PatNo From Patients "
                                                "Where PatID=:PatID"));
    patient.setParam(QStringLiteral("PatID"), patId);
    patient.open();
    if (patient.isEmpty())
        throw db::DbError(QStringLiteral("The patient of this account no longer exists; the "
                                         "row was not saved."));
    return {patId, db::SqlValue::toInt(patient.value(QStringLiteral("PatNo"))),
            PatientName::ofParts(patient.value(QStringLiteral("FirstName")),
                     patient.value(QStringLiteral("LastName")))};
}

void TfrmPatAcc::DataSourcePatientsDataChange()
{
    bindTo(PatientRef::fromCurrent(TfrmGlobals::required().FDQueryPatients).patId);
}

bool TfrmPatAcc::bindTo(qlonglong patId)
{
    // The previous patient is kept so that a refused reload can restore it.
    const qlonglong previous = m_patId;
    const QString previousName = m_patientName;
    const qlonglong previousNo = m_patNo;
    // The name and number as stored: the rows typed here are written with them.
    db::Dataset patient(&m_conn,
                        QStringLiteral("Select FirstName, LastName, PatNo From Patients "
                                       "Where PatID=:PatID"));
    patient.setParam(QStringLiteral("PatID"), patId);
    patient.open();
    // An id the table lacks gives 0: the window then shows no patient and read-only lists.
    m_patId = patient.isEmpty() ? 0 : patId;
    m_patientName = PatientName::ofParts(patient.value(QStringLiteral("FirstName")),
                             patient.value(QStringLiteral("LastName")));
    m_patNo = db::SqlValue::toInt(patient.value(QStringLiteral("PatNo")));
    m_loaded = true;
    // A patient opens on the full view, with the button that says so.
    if (!showAll(QStringLiteral("show another patient's account"), previous != m_patId)) {
        // The user kept the unsaved payments: the window stays on their patient.
        m_patId = previous;
        m_patientName = previousName;
        m_patNo = previousNo;
        return false;
    }
    setWindowTitle(QStringLiteral("حساب المريض:") + m_patientName);
    return true;
}

void TfrmPatAcc::ViewAll()
{
    showAll(kShowView);
}

bool TfrmPatAcc::showAll(const QString &action, bool anotherPatient)
{
    // statement() already uses the new m_patId, since bindTo set it before calling here.
    const PatientStatement shown = statement();
    if (!loadLists(StatementView::all(), action)) {
        showViewControls(m_shownView);
        return false;
    }
    if (anotherPatient) {
        // The doctor typed for the patient before would filter this one's rows and go into
        // the lines typed for them.
        const QSignalBlocker block(CmbPlan);
        CmbPlan->setEditText(QString());
    }
    // The pickers show the patient's whole span as of today, and the doctor box lists the
    // patient's doctors.
    setPickedRange(shown.fullRange(QDate::currentDate()));
    fillDoctors(CmbPlan, shown.doctors());
    showViewControls(m_shownView);
    // The full view shows the patient's whole totals.
    showTotals(shown.fullTotals());
    return true;
}

void TfrmPatAcc::DoView()
{
    // On a refused reload the controls go back to the view still shown; either way
    // showViewControls makes them match m_shownView.
    if (!loadLists(currentView(), kShowView)) {
        showViewControls(m_shownView);
        return;
    }
    showViewControls(m_shownView);
    // The totals follow the controls, which now match the loaded view.
    DoSum();
}

void TfrmPatAcc::lineCellLeft(const QString &field)
{
    db::Dataset *rows = m_lines->rows();
    // Leaving TotalPrice works out the price per unit; leaving Price, DentCount or Del works out
    // TotalPrice.
    const bool givesPrice = field.compare(QStringLiteral("TotalPrice"), Qt::CaseInsensitive) == 0;
    const bool givesTotal = field.compare(QStringLiteral("Price"), Qt::CaseInsensitive) == 0
                            || field.compare(QStringLiteral("DentCount"), Qt::CaseInsensitive) == 0
                            || field.compare(QStringLiteral("Del"), Qt::CaseInsensitive) == 0;
    // Read-only lists, no current row and other columns are left alone.
    if (!rows || rows->currentRow() < 0 || rows->isReadOnly() || !(givesPrice || givesTotal))
        return;
    // A count that is no whole number of 1 or more gives nothing here: the line's write says so.
    const std::optional<qint64> count =
        TreatmentLines::countOf(rows->value(QStringLiteral("DentCount")));
    if (!count || *count < 1)
        return;
    // A null or blank amount cell is set to 0 before it is read, so the stored line holds a
    // number.
    const auto amount = [rows](const QString &column) {
        const QVariant cell = rows->value(column);
        if (db::SqlValue::isNull(cell) || cell.toString().trimmed().isEmpty())
            rows->setValue(column, 0);
        return Money::fromStored(rows->value(column));
    };
    if (db::SqlValue::isNull(rows->value(QStringLiteral("DentCount"))))
        rows->setValue(QStringLiteral("DentCount"), 1);
    const Money discount = amount(QStringLiteral("Del"));
    const Money total = amount(QStringLiteral("TotalPrice"));
    const Money price = amount(QStringLiteral("Price"));
    if (givesPrice) {
        // Price comes from the total, the discount and the count.
        rows->setValue(QStringLiteral("Price"),
                       TreatmentLines::priceOf(total, discount, *count)->toStored());
    } else {
        // TotalPrice comes from the price, the count and the discount.
        rows->setValue(QStringLiteral("TotalPrice"),
                       TreatmentLines::totalOf(price, *count, discount).toStored());
    }
}

void TfrmPatAcc::DoSum()
{
    // Uses the view as the controls show it; refreshTotals uses the view as loaded.
    const StatementView view = currentView();
    showTotals(statement().totals(view.doctor, view.range));
}

void TfrmPatAcc::refreshTotals()
{
    // After a write, the totals are those of the loaded view: the whole span for the full view,
    // otherwise its doctor and range.
    if (m_shownView.isAll())
        showTotals(statement().fullTotals());
    else
        showTotals(statement().totals(m_shownView.doctor, m_shownView.range));
}

void TfrmPatAcc::showViewControls(const StatementView &view)
{
    QRadioButton *button = OptAll;
    // Only a view with a state gives a doctor and range to show; for the full view OptAll stays
    // the button and the boxes keep what showAll put in them.
    if (view.state) {
        const std::pair<TreatState, QRadioButton *> states[] = {
            {TreatState::Owner, Opt0},       {TreatState::Other, Opt1},
            {TreatState::FuturePlan1, Opt2}, {TreatState::Old, Opt3},
            {TreatState::FuturePlan2, Opt4}, {TreatState::FuturePlan3, Opt5}};
        for (const auto &[state, candidate] : states) {
            if (*view.state == state)
                button = candidate;
        }
        // The blocker keeps the doctor text from firing the handlers that would reload.
        const QSignalBlocker blockPlan(CmbPlan);
        CmbPlan->setEditText(view.doctor);
        setPickedRange(view.range);
    }
    button->setChecked(true);
    // The full view has neither a range nor a doctor: its boxes show the patient's whole span.
    for (QWidget *box : std::initializer_list<QWidget *>{CmbPlan, CmbFDate, CmbLDate})
        box->setEnabled(!view.isAll());
}

QString TfrmPatAcc::templatePath(int templateId)
{
    // The template file is named after the id: FormID for the statement, BarcodeLabelID for the
    // label.
    return reportPath(QStringLiteral("%1.fr3").arg(templateId));
}

void TfrmPatAcc::prepareReport(reports::Report &report, int templateId)
{
    // Only the statement notes the print on the lists; the label does not.
    if (templateId == FormID)
        CopyGrid::notePrint({m_payments, m_lines}, this);
    report.loadFromFile(templatePath(templateId));
    // The patient query is reopened for the shown patient, so the report reads the stored row, not
    // the card.
    FDQueryPatient.close();
    FDQueryPatient.setParam(QStringLiteral("PatID"), m_patId);
    FDQueryPatient.open();
    db::Dataset &school = TfrmGlobals::required().FDQuerySchool;
    db::Dataset *payments = m_payments->printedRows(&report);
    db::Dataset *lines = m_lines->printedRows(&report);
    report.setDataset(QStringLiteral("frxDBDatasetDep"), payments);
    report.setDataset(QStringLiteral("frxDBDatasetEdit"), lines);
    report.setDataset(QStringLiteral("frxDBDatasetPatients"), &FDQueryPatient);
    report.setDataset(QStringLiteral("frxDBDatasetClinic"), &school);
    // The barcode label stops after its datasets; the logo and totals belong to the statement
    // only.
    if (templateId != FormID)
        return;
    const QString logo = school.value(QStringLiteral("SchoolLogo")).toString();
    if (!logo.isEmpty())
        report.setPicture(QStringLiteral("Picture2"), logo);
    // The totals print whether or not the clinic has a logo, and are those of the rows printed:
    // the boxes beside the lists show the open period whatever view is listed.
    PrintedTotals::of(*lines, QStringLiteral("TotalPrice"), *payments, QStringLiteral("Dep"))
        .fillMemos(report);
}

void TfrmPatAcc::CmdPrintClick()
{
    // Preview and design share prepareReport, so the designer sees the same data as the preview.
    previewReport([this](reports::Report &report) { prepareReport(report, FormID); });
}

void TfrmPatAcc::CmdDesignClick()
{
    designReport([this](reports::Report &report) { prepareReport(report, FormID); });
}

void TfrmPatAcc::CmdPrintBarCodeClick()
{
    previewReport([this](reports::Report &report) { prepareReport(report, BarcodeLabelID); });
}

void TfrmPatAcc::CmdDesignBarCodeClick()
{
    designReport([this](reports::Report &report) { prepareReport(report, BarcodeLabelID); });
}

void TfrmPatAcc::CmdPostClick()
{
    // With no patient there is nothing to close.
    if (m_patId <= 0)
        return;
    // The window paints on while the rows are read and closed, and takes no edit and no second
    // "Post " until it is done: the rows asked about are the rows closed.
    const InputHold hold(this);
    // Rows still being typed are written first, so that they close with the others.
    const bool paymentsSaved = m_payments->commit();
    if (!m_lines->commit() || !paymentsSaved) {
        Prompts::instance().message(
            this, QStringLiteral("The period was not closed: some rows are not saved.\n%1")
                      .arg(QStringList({m_payments->unsavedText(), m_lines->unsavedText()})
                               .join(QLatin1Char('\n'))
                               .trimmed()),
            {}, Prompts::Icon::Warning);
        return;
    }
    // The lists as the table holds them now; the question names, and Post closes, exactly the
    // rows they then show. A long statement's work keeps the windows painting meanwhile.
    PatientStatement shown = statement();
    PeriodClosing closing;
    {
        // The rereads, the refreshed totals and the computed closing all run while the connection
        // is marked busy.
        const db::Connection::Busy busy(m_conn);
        m_payments->reread();
        m_lines->reread();
        refreshTotals();
        closing = PatientStatement::closingOf(m_shownView, *m_payments->rows(), *m_lines->rows());
    }
    // An empty closing is reported and nothing is asked.
    if (closing.isEmpty()) {
        Prompts::instance().message(
            this, QStringLiteral("Nothing to close: the view shown has no open payment and no "
                                 "new treatment line."));
        return;
    }
    // The question gives the counts and sums of exactly the rows the closing holds.
    const QString question =
        QStringLiteral(" Change new Payment And Treatments To Old ...\r\n")
        + QStringLiteral("%1 payment(s): Payments %2, Descount %3\n%4 treatment line(s): "
                         "Treatments %5")
              .arg(closing.paymentIds.size())
              .arg(closing.payments.displayText(), closing.discount.displayText())
              .arg(closing.lineIds.size())
              .arg(closing.treatments.displayText());
    if (!Prompts::instance().confirm(this, question))
        return;
    // The close runs with the connection marked busy. The balance change is reported, and then the
    // same kind of view reloads so the closed rows show as old.
    const db::Connection::Busy busy(m_conn);
    shown.closePeriod(closing);
    TfrmGlobals::required().noteBalanceChanged(m_patId);
    if (m_shownView.isAll())
        showAll(kShowView);
    else
        DoView();
}
