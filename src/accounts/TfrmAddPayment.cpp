/*
 * Builds the patient payment dialog in code and keeps its boxes, the patient's ledger list and the
 * receipt report in step. The constructor fixes the patient once. NewRecord clears the boxes and
 * the as-read copy, and ReadRecord fills them from the list's current row, keeping that row as
 * m_asRead. SaveRecord checks the amounts, then inserts a LedgerEntry or updates one over the
 * as-read row through Ledger, and closes the dialog; a stale-row refusal goes to offerReread.
 * openModal checks the view right and enables buttons by right before running the dialog.
 */
#include "TfrmAddPayment.h"

#include "Ledger.h"
#include "LedgerFilter.h"
#include "PatientName.h"
#include "db/Money.h"

#include "core/ErrorReporter.h"
#include "core/LoginContext.h"
#include "core/PermissionGate.h"
#include "core/TfrmGlobals.h"
#include "core/WindowIds.h"
#include "db/DbError.h"
#include "db/StaleRowError.h"
#include "db/SqlValue.h"
#include "reports/Report.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/MoneyEdit.h"
#include "widgets/Prompts.h"
#include "widgets/StaleRecordPrompt.h"

#include <QMap>
#include <QTableView>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A database Null shows as an empty box; any other value goes through QVariant::toString.
QString boxText(const QVariant &value)
{
    return db::SqlValue::isNull(value) ? QString() : value.toString();
}

// Stored amounts are shown as Money's text, and Null as an empty box.
QString moneyBox(const QVariant &value)
{
    return db::SqlValue::isNull(value) ? QString() : Money::fromStored(value).toString();
}

} // namespace

// Delegates with the patient current on the main patients list when the dialog is built.
TfrmAddPayment::TfrmAddPayment(QWidget *parent, bool newRecordMode)
    : TfrmAddPayment(parent, newRecordMode,
                     PatientRef::fromCurrent(TfrmGlobals::required().FDQueryPatients))
{
}

TfrmAddPayment::TfrmAddPayment(QWidget *parent, bool newRecordMode, const PatientRef &patient)
    : QDialog(parent),
      FDQueryAccounts(&TfrmGlobals::required().FDMyCN),
      FDQueryTrDr(&TfrmGlobals::required().FDMyCN,
                  QStringLiteral("Select TrDr From Patients Where coalesce(TrDr,'')<>'' "
                                 "Group By TrDr")),
      FDQueryPatient(&TfrmGlobals::required().FDMyCN,
                     QStringLiteral("Select * From Patients Where PatID=:PatID")),
      m_newRecordMode(newRecordMode)
{
    setObjectName(QStringLiteral("frmAddPayment"));
    setWindowTitle(QStringLiteral("Add Paymnet"));
    // Only a dialog opened in new-record mode sets the global flag, and only such a dialog clears
    // it again, in done() and in the destructor.
    if (newRecordMode)
        LoginContext::instance().NewRecordMode = true;

    // The patient is fixed here: the list and every save belong to this patient.
    m_patId = patient.patId;
    // Opened once here for the header labels and the name written into each entry; the receipt
    // reopens it.
    FDQueryPatient.setParam(QStringLiteral("PatID"), m_patId);
    FDQueryPatient.open();
    const db::Dataset &patients = FDQueryPatient;
    m_patientName = PatientName::ofParts(patients.value(QStringLiteral("FirstName")),
                             patients.value(QStringLiteral("LastName")));
    buildWindow();
    txtPatNo->setText(boxText(patients.value(QStringLiteral("PatNO"))));
    txtFirstName->setText(boxText(patients.value(QStringLiteral("FirstName"))));
    txtLastName->setText(boxText(patients.value(QStringLiteral("LastName"))));

    // Read-only: payments change only through the boxes and Ledger.
    FDQueryAccounts.setReadOnly(true);
    // The list's SQL and parameters are built by Ledger for this patient alone and handed to the
    // dataset before it opens.
    Ledger::listQuery(LedgerFilter(LedgerOwner::patient(m_patId))).applyTo(FDQueryAccounts);
    // Connected before the list opens, so every move of its current row refills the boxes through
    // DataSourceAccountsDataChange.
    connect(&FDQueryAccounts, &db::Dataset::currentChanged, this,
            &TfrmAddPayment::DataSourceAccountsDataChange);
    FDQueryAccounts.open();
    m_grid->setDataset(&FDQueryAccounts);
    // The list opens on its first row while the boxes show a new payment: a click on that
    // row must load it although the current row does not move.
    connect(m_grid->view(), &QAbstractItemView::clicked, this, [this] {
        pickPayment(FDQueryAccounts.currentRow());
    });

    FDQueryTrDr.open();
    // The combo offers each distinct non-empty TrDr from Patients, one per group of the query.
    for (int row = 0; row < FDQueryTrDr.rowCount(); ++row)
        CmbTrDr->addItem(FDQueryTrDr.valueAt(row, 0).toString());
    // Starts on a blank payment even though the list sits on a row.
    NewRecord();
}

TfrmAddPayment::~TfrmAddPayment()
{
    if (m_newRecordMode)
        LoginContext::instance().NewRecordMode = false;
}

void TfrmAddPayment::buildWindow()
{
    auto *patient = new QGroupBox(QStringLiteral("Add Payment"), this);
    auto *patientRow = new QHBoxLayout(patient);
    txtPatNo = new QLabel(patient);
    txtFirstName = new QLabel(patient);
    txtLastName = new QLabel(patient);
    txtPatNo->setObjectName(QStringLiteral("txtPatNo"));
    txtFirstName->setObjectName(QStringLiteral("txtFirstName"));
    txtLastName->setObjectName(QStringLiteral("txtLastName"));
    for (auto [caption, label] : {std::pair{"Patients", txtPatNo},
                                  std::pair{"FirstName", txtFirstName},
                                  std::pair{"LastName", txtLastName}}) {
        patientRow->addWidget(new QLabel(QString::fromLatin1(caption), patient));
        label->setMinimumWidth(80);
        label->setStyleSheet(QStringLiteral("font-weight: bold"));
        patientRow->addWidget(label);
    }
    patientRow->addStretch();

    auto *boxes = new QWidget(this);
    auto *form = new QFormLayout(boxes);
    CmbDate = new DateEdit(boxes);
    txtDep = new QLineEdit(boxes);
    txtDel = new QLineEdit(boxes);
    txtNo = new QLineEdit(boxes);
    CmbTrDr = new QComboBox(boxes);
    // Editable so a doctor not in the list can be typed, while NoInsert keeps typed names out of
    // the list.
    CmbTrDr->setEditable(true);
    CmbTrDr->setInsertPolicy(QComboBox::NoInsert);
    txtNote = new QLineEdit(boxes);
    TxtID = new QLineEdit(boxes);
    TxtID->setVisible(false);
    form->addRow(QStringLiteral("Date"), CmbDate);
    form->addRow(QStringLiteral("Payments"), txtDep);
    form->addRow(QStringLiteral("Descount"), txtDel);
    form->addRow(QStringLiteral("reciept"), txtNo);
    form->addRow(QStringLiteral("Treat Dr."), CmbTrDr);
    form->addRow(QStringLiteral("Note"), txtNote);

    m_grid = new DbGrid(this);
    m_grid->setColumns({
        GridColumn::of(QStringLiteral("Date"), QStringLiteral("Date"), 90).date(),
        GridColumn::of(QStringLiteral("Dep"), QStringLiteral("Deposit"), 80).money(),
        GridColumn::of(QStringLiteral("Wit"), QStringLiteral("Withdraw"), 80).money(),
        GridColumn::of(QStringLiteral("Del"), QStringLiteral("Descount"), 80).money(),
        GridColumn::of(QStringLiteral("No"), QStringLiteral("Reciept"), 70),
        GridColumn::of(QStringLiteral("Note"), QStringLiteral("الملاحظات"), 140),
        GridColumn::of(QStringLiteral("Posted"), QStringLiteral("تحديد"), 50).check(),
    });
    m_grid->setMultiSelect(true);
    m_grid->setMinimumWidth(420);

    CmdSave = new QPushButton(QStringLiteral("Save"), this);
    cmdSaveNew = new QPushButton(QStringLiteral("Save New"), this);
    cmdPrint = new QPushButton(QStringLiteral("Print"), this);
    CmdDesign = new QPushButton(QStringLiteral("Design"), this);
    Button2 = new QPushButton(QStringLiteral("Close"), this);
    CmdSave->setObjectName(QStringLiteral("CmdSave"));
    cmdSaveNew->setObjectName(QStringLiteral("cmdSaveNew"));
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    CmdDesign->setObjectName(QStringLiteral("CmdDesign"));
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton *button : {CmdSave, cmdSaveNew, cmdPrint, CmdDesign, Button2})
        button->setAutoDefault(false);
    connect(CmdSave, &QPushButton::clicked, this, &TfrmAddPayment::CmdSaveClick);
    connect(cmdSaveNew, &QPushButton::clicked, this, &TfrmAddPayment::cmdSaveNewClick);
    connect(cmdPrint, &QPushButton::clicked, this, &TfrmAddPayment::cmdPrintClick);
    connect(CmdDesign, &QPushButton::clicked, this, &TfrmAddPayment::CmdDesignClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {CmdSave, cmdSaveNew, cmdPrint, CmdDesign})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(Button2);

    auto *body = new QHBoxLayout;
    body->addWidget(boxes);
    body->addWidget(m_grid, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(patient);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(820, 420);
}

int TfrmAddPayment::openModal(QWidget *parent, const PatientRef &patient)
{
    using Right = PermissionGate::Right;
    // Rights are read before any dialog is made: without the view right, only the no-permission
    // message is shown and Rejected is returned.
    const PermissionGate::Rights rights = PermissionGate::rights(WindowIds::TfrmAddPayment);
    if (!rights.CanView) {
        Prompts::instance().message(parent, PermissionGate::noPermissionText());
        return QDialog::Rejected;
    }
    int result = QDialog::Rejected;
    // result starts as Rejected and changes only when exec returns.
    ErrorReporter::guard(parent, [&] {
        TfrmAddPayment dialog(parent, true, patient);
        dialog.TxtID->setText(QStringLiteral("0"));
        // Buttons are enabled by caption: Save needs the edit right, and Print and Design need the
        // print right.
        PermissionGate::enableButtons(&dialog, rights,
                                      {{Right::Edit, QStringLiteral("Save")},
                                       {Right::Print, QStringLiteral("Design")},
                                       {Right::Print, QStringLiteral("Print")}});
        result = dialog.exec();
    });
    return result;
}

void TfrmAddPayment::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each time the dialog is shown it starts on a blank payment, whatever row the list is on.
    NewRecord();
}

void TfrmAddPayment::done(int result)
{
    if (m_newRecordMode)
        LoginContext::instance().NewRecordMode = false;
    QDialog::done(result);
}

void TfrmAddPayment::NewRecord()
{
    // Forgets the row last read, so a later update must look it up again.
    m_asRead.reset();
    CmbDate->setValue(QDate::currentDate());
    TxtID->setText(QStringLiteral("0"));
    txtDep->setText(QStringLiteral("0"));
    txtDel->setText(QStringLiteral("0"));
    txtNo->setText(QStringLiteral("0"));
    txtNote->clear();
    CmbTrDr->setEditText(QString());
}

void TfrmAddPayment::ReadRecord()
{
    // With no current row, as in an empty list, the boxes stay as they are.
    if (FDQueryAccounts.currentRow() < 0)
        return;
    const auto field = [this](const char *name) {
        return FDQueryAccounts.value(QString::fromLatin1(name));
    };
    TxtID->setText(boxText(field("ID")));
    // The whole row is kept as read, so an update can compare against it and keep the columns the
    // boxes do not show.
    m_asRead = LedgerEntry::read(
        [&](const QString &column) { return FDQueryAccounts.value(column); });
    // The owner is set to this dialog's patient, not taken from the row.
    m_asRead->owner = LedgerOwner::patient(m_patId);
    const QDate date = db::SqlValue::toDate(field("Date"));
    if (date.isValid())
        CmbDate->setValue(date);
    txtDep->setText(moneyBox(field("Dep")));
    txtDel->setText(moneyBox(field("Del")));
    txtNo->setText(boxText(field("No")));
    txtNote->setText(boxText(field("Note")));
    CmbTrDr->setEditText(boxText(field("DrNo")));
}

void TfrmAddPayment::pickPayment(int row)
{
    if (row < 0)
        return;
    // On the row already current no change is signalled, so the load is run directly.
    if (row != FDQueryAccounts.currentRow())
        FDQueryAccounts.moveTo(row); // loads the row through the list's change
    else
        DataSourceAccountsDataChange();
}

void TfrmAddPayment::DataSourceAccountsDataChange()
{
    // Clearing first means the date box falls back to today when the row's date cannot be read.
    NewRecord();
    ReadRecord();
}

void TfrmAddPayment::fail(const QString &text)
{
    Prompts::instance().message(this, text, QStringLiteral("Error"), Prompts::Icon::Critical);
}

bool TfrmAddPayment::SaveRecord()
{
    // A patient id below 1 means the dialog was opened with no stored patient.
    if (m_patId < 1) {
        fail(QStringLiteral("There is no saved patient to take the payment for; nothing was "
                            "saved."));
        return false;
    }
    bool ok = false;
    const qlonglong id = TxtID->text().trimmed().toLongLong(&ok);
    if (!ok) {
        fail(QStringLiteral("'%1' is not a whole number.").arg(TxtID->text()));
        return false;
    }
    // Each amount is parsed to the cent with the current locale. A failure names the box and the
    // reason, and stops the save before the next amount is checked.
    const auto amount = [this](QLineEdit *box, const QString &caption) -> std::optional<Money> {
        // An amount paid or given off is money: kept to the cent, rounded once as typed.
        Money::TextError error = Money::TextError::NotANumber;
        const auto value = Money::parseCents(box->text(), QLocale(), &error);
        if (!value)
            fail(MoneyEdit::message(error, box->text(), caption));
        return value;
    };
    const std::optional<Money> deposit = amount(txtDep, QStringLiteral("Payments"));
    if (!deposit)
        return false;
    const std::optional<Money> discount = amount(txtDel, QStringLiteral("Descount"));
    if (!discount)
        return false;

    LedgerEntry entry;
    entry.id = id;
    entry.owner = LedgerOwner::patient(m_patId);
    entry.date = CmbDate->date();
    entry.deposit = *deposit;
    entry.discount = *discount;
    entry.receiptNo = txtNo->text();
    entry.note = txtNote->text();
    entry.accountName = m_patientName;
    entry.ownerName = m_patientName;
    entry.doctor = CmbTrDr->currentText();
    // A payment is built unposted; an update restores the stored posted flag below.
    entry.posted = false;
    try {
        const Ledger ledger(TfrmGlobals::required().FDMyCN, LedgerWriter::current());
        if (id == 0) {
            // The new row's id goes into TxtID; accept() follows, so the dialog closes after an
            // insert as after an update.
            TxtID->setText(QString::number(ledger.insert(entry)));
        } else {
            // Only what the boxes show is corrected, over the row as the boxes were filled from
            // it: the refund and the period they do not show stay as stored.
            const std::optional<LedgerEntry> asRead =
                m_asRead && m_asRead->id == id ? m_asRead : ledger.find(id, entry.owner);
            if (!asRead)
                throw db::DbError(QStringLiteral("The payment %1 is not one of this patient's; "
                                                 "nothing was written.")
                                      .arg(id));
            entry.withdrawal = asRead->withdrawal;
            entry.posted = asRead->posted;
            // update gets both the new entry and the row as read, so a change made elsewhere in
            // between can be refused as stale.
            ledger.update(entry, *asRead);
        }
    } catch (const db::StaleRowError &e) {
        offerReread(id, e);
        return false;
    } catch (const std::exception &e) {
        ErrorReporter::show(this, e);
        return false;
    }
    // Reached only after a write that did not throw: the main window is told this patient's
    // balance changed, then the dialog closes as Accepted.
    TfrmGlobals::required().noteBalanceChanged(m_patId);
    accept();
    return true;
}

void TfrmAddPayment::offerReread(qlonglong id, const db::StaleRowError &stale)
{
    // Maps the lower-cased column names the stale error reports to the box captions; an unknown
    // column shows under its own name.
    const auto caption = [](const QString &column) {
        static const QMap<QString, QString> captions{
            {QStringLiteral("date"), QStringLiteral("Date")},
            {QStringLiteral("dep"), QStringLiteral("Payments")},
            {QStringLiteral("del"), QStringLiteral("Descount")},
            {QStringLiteral("no"), QStringLiteral("reciept")},
            {QStringLiteral("drno"), QStringLiteral("Treat Dr.")},
            {QStringLiteral("note"), QStringLiteral("Note")}};
        return captions.value(column.toLower(), column);
    };
    if (!StaleRecordPrompt::readAgain(this, windowTitle(),
                                      QStringLiteral("The payment %1").arg(id), stale, caption))
        return;
    // The list is refreshed so the row is read as stored now; a payment no longer in the list
    // loads nothing.
    ErrorReporter::guard(this, [&] {
        FDQueryAccounts.refresh();
        const int row = FDQueryAccounts.find(QStringLiteral("ID"), id);
        if (row < 0)
            return;
        // As in pickPayment: staying on the same row signals no change, so the row is read
        // directly.
        if (row == FDQueryAccounts.currentRow())
            ReadRecord();
        else
            pickPayment(row);
    });
}

void TfrmAddPayment::CmdSaveClick()
{
    SaveRecord();
}

void TfrmAddPayment::cmdSaveNewClick()
{
    // Save New forces an insert of what the boxes hold, even after a row was loaded.
    TxtID->setText(QStringLiteral("0"));
    SaveRecord();
}

QString TfrmAddPayment::templatePath()
{
    // The receipt template lives under the report root as Rep/<FormID>.fr3.
    return QDir(LoginContext::instance().ReportRoot)
        .filePath(QStringLiteral("Rep/%1.fr3").arg(FormID));
}

void TfrmAddPayment::prepareReceipt(reports::Report &report)
{
    report.loadFromFile(templatePath());
    // Reopened so the receipt shows the patient row as stored now.
    FDQueryPatient.close();
    FDQueryPatient.open();
    // The template reads the list as it stands, the reopened patient row and the global clinic
    // query under these dataset names.
    report.setDataset(QStringLiteral("frxDBDatasetDep"), &FDQueryAccounts);
    report.setDataset(QStringLiteral("frxDBDatasetPatient"), &FDQueryPatient);
    report.setDataset(QStringLiteral("frxDBDatasetClinic"), &TfrmGlobals::required().FDQuerySchool);
}

void TfrmAddPayment::cmdPrintClick()
{
    ErrorReporter::guard(this, [this] {
        reports::Report report;
        // Print and Design share this preparation and differ only in preview versus the designer.
        prepareReceipt(report);
        report.preview(this);
    });
}

void TfrmAddPayment::CmdDesignClick()
{
    ErrorReporter::guard(this, [this] {
        reports::Report report;
        prepareReceipt(report);
        report.design(this);
    });
}
