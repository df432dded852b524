/*
 * Builds the laboratory work-order dialog in code and keeps its boxes in step with the patient's
 * order grid. Any change to the hidden TxtID runs ReadRecord, which loads that order through
 * WorkOrders and rebinds the patient; m_reading stops code that sets TxtID itself from starting
 * that load again. SaveRecord checks the boxes and builds a WorkOrders::Order carrying the as-read
 * copy held in m_loaded. It then inserts or updates the order and refreshes the grid, and sends a
 * stale-row refusal to offerReread. bindPatient decides which patient FDQueryWorks1 lists and new
 * orders are written for.
 */
#include "TfrmAddLab.h"

#include "core/ErrorReporter.h"
#include "core/TfrmGlobals.h"
#include "db/DbError.h"
#include "db/StaleRowError.h"
#include "widgets/StaleRecordPrompt.h"
#include "db/SqlValue.h"
#include "db/Statement.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/LookupCombo.h"
#include "widgets/MoneyEdit.h"
#include "widgets/Prompts.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A database Null shows as an empty box; any other value goes through QVariant::toString.
QString text(const QVariant &value)
{
    return db::SqlValue::isNull(value) ? QString() : value.toString();
}

// An empty date box gives an invalid QDate instead of reading date().
QDate dateOf(const DateEdit *box)
{
    return box->isNull() ? QDate() : box->date();
}

// A string-typed value is passed through as it is, so the chart's marker text survives a read and
// a save. Otherwise Null gives an empty box and a number is formatted as money.
QString unitPriceText(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString(); // the chart's empty text for an item without a price list
    if (db::SqlValue::isNull(value))
        return {};
    return MoneyEdit::toText(db::SqlValue::toDouble(value));
}

} // namespace

TfrmAddLab::TfrmAddLab(QWidget *parent)
    : QDialog(parent),
      FDQueryLabs(&TfrmGlobals::required().FDMyCN,
                  QStringLiteral("Select * From Labs Order By ID")),
      FDQueryWorks1(&TfrmGlobals::required().FDMyCN,
                    QStringLiteral("Select * From Works Where PatID=:PatID"))
{
    setObjectName(QStringLiteral("frmAddLab"));
    setWindowTitle(QStringLiteral("Add Labratory Work"));
    // The lab list only feeds the combo, so it is opened read-only.
    FDQueryLabs.setReadOnly(true);
    buildWindow();

    // Opened after buildWindow, so the combo already exists. bindPatient then opens FDQueryWorks1
    // for the patient current on the card when the window opens.
    FDQueryLabs.open();
    bindPatient(PatientRef::fromCurrent(TfrmGlobals::required().FDQueryPatients).patId);
    cxGrid1->setDataset(&FDQueryWorks1);
    navWorks->setDataset(&FDQueryWorks1);
    navWorks->setGrid(cxGrid1);
    // Both date boxes start on today, as NewRecord also sets them.
    CmbDate->setValue(QDate::currentDate());
    CmbGetDate->setValue(QDate::currentDate());
}

TfrmAddLab::~TfrmAddLab()
{
    // The grid and the box go before the datasets they show.
    delete cxGrid1;
    delete cmbLab;
}

void TfrmAddLab::buildWindow()
{
    auto *patient = new QGroupBox(QStringLiteral("Add Labratory Work"), this);
    auto *patientRow = new QHBoxLayout(patient);
    PatNO = new QLabel(patient);
    FirstName = new QLabel(patient);
    LastName = new QLabel(patient);
    PatNO->setObjectName(QStringLiteral("PatNO"));
    FirstName->setObjectName(QStringLiteral("FirstName"));
    LastName->setObjectName(QStringLiteral("LastName"));
    for (auto [caption, label] : {std::pair{"Patients No.", PatNO},
                                  std::pair{"FirstName", FirstName},
                                  std::pair{"LastName", LastName}}) {
        patientRow->addWidget(new QLabel(QString::fromLatin1(caption), patient));
        label->setMinimumWidth(80);
        label->setStyleSheet(QStringLiteral("font-weight: bold"));
        patientRow->addWidget(label);
    }
    patientRow->addStretch();

    auto *boxes = new QWidget(this);
    auto *form = new QFormLayout(boxes);
    CmbDate = new DateEdit(boxes);
    CmbGetDate = new DateEdit(boxes);
    txtWorkTxt = new QLineEdit(boxes);
    txtDentName = new QLineEdit(boxes);
    TxtDentCount = new QLineEdit(boxes);
    txtLabprice = new QLineEdit(boxes);
    cmbLab = new LookupCombo(&FDQueryLabs, QStringLiteral("ID"), QStringLiteral("LabName"), boxes);
    txtNote = new QLineEdit(boxes);
    TxtID = new QLineEdit(boxes);
    txtEditID = new QLineEdit(boxes);
    txtUnitPrice = new QLineEdit(boxes);
    const std::pair<QWidget *, const char *> names[] = {
        {CmbDate, "CmbDate"},         {CmbGetDate, "CmbGetDate"},     {txtWorkTxt, "txtWorkTxt"},
        {txtDentName, "txtDentName"}, {TxtDentCount, "TxtDentCount"}, {txtLabprice, "txtLabprice"},
        {cmbLab, "cmbLab"},           {txtNote, "txtNote"},           {TxtID, "TxtID"},
        {txtEditID, "txtEditID"},     {txtUnitPrice, "txtUnitPrice"}};
    for (const auto &[widget, name] : names)
        widget->setObjectName(QString::fromLatin1(name));
    // These three boxes carry data for loading and saving but are never shown.
    for (QWidget *hidden : {static_cast<QWidget *>(TxtID), static_cast<QWidget *>(txtEditID),
                            static_cast<QWidget *>(txtUnitPrice)})
        hidden->setVisible(false);
    form->addRow(QStringLiteral("Date"), CmbDate);
    form->addRow(QStringLiteral("Finish Date"), CmbGetDate);
    form->addRow(QStringLiteral("Work"), txtWorkTxt);
    form->addRow(QStringLiteral("Tooth No"), txtDentName);
    form->addRow(QStringLiteral("Count"), TxtDentCount);
    form->addRow(QStringLiteral("Cost"), txtLabprice);
    form->addRow(QStringLiteral("Labrotary Name"), cmbLab);
    form->addRow(QStringLiteral("Note"), txtNote);
    boxes->setMinimumWidth(300);

    cxGrid1 = new DbGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns({
        GridColumn::of(QStringLiteral("Date"), QStringLiteral("Date"), 90).date(),
        GridColumn::of(QStringLiteral("WrkText"), QStringLiteral("Work"), 180),
        GridColumn::of(QStringLiteral("DentName"), QStringLiteral("Tooth No."), 70),
        GridColumn::of(QStringLiteral("DentCount"), QStringLiteral("Count"), 50).integer(),
        GridColumn::of(QStringLiteral("LabPrice"), QStringLiteral("Cost"), 70).money(),
        GridColumn::of(QStringLiteral("GetDate"), QStringLiteral("Get Date"), 90).date(),
        GridColumn::of(QStringLiteral("LabName"), QStringLiteral("LabName"), 110),
        GridColumn::of(QStringLiteral("Note"), QStringLiteral("Note"), 120),
    });
    navWorks = new DbNavigator(this);
    // The navigator offers no insert or edit buttons: new orders come only through the boxes.
    navWorks->setButtons(DbNavigator::First | DbNavigator::Prior | DbNavigator::Next
                         | DbNavigator::Last | DbNavigator::Delete | DbNavigator::Refresh);

    CmdSave = new QPushButton(QStringLiteral("Save"), this);
    cmdSaveNew = new QPushButton(QStringLiteral("Save New"), this);
    Button2 = new QPushButton(QStringLiteral("Close"), this);
    CmdSave->setObjectName(QStringLiteral("CmdSave"));
    cmdSaveNew->setObjectName(QStringLiteral("cmdSaveNew"));
    Button2->setObjectName(QStringLiteral("Button2"));
    // With autoDefault off on every button, Enter in a box presses none of them.
    for (QPushButton *button : {CmdSave, cmdSaveNew, Button2})
        button->setAutoDefault(false);
    connect(CmdSave, &QPushButton::clicked, this, &TfrmAddLab::CmdSaveClick);
    connect(cmdSaveNew, &QPushButton::clicked, this, &TfrmAddLab::cmdSaveNewClick);
    connect(Button2, &QPushButton::clicked, this, &TfrmAddLab::Button2Click);
    // Every change to TxtID, typed or set by code, loads that order. Code that sets TxtID without
    // wanting a load holds m_reading while doing so.
    connect(TxtID, &QLineEdit::textChanged, this, [this] { ReadRecord(); });
    connect(cxGrid1->view(), &QAbstractItemView::doubleClicked, this,
            [this] { cxGrid1DBTableView1DblClick(); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CmdSave);
    buttons->addWidget(cmdSaveNew);
    buttons->addStretch();
    buttons->addWidget(Button2);

    auto *list = new QVBoxLayout;
    list->addWidget(navWorks);
    list->addWidget(cxGrid1, 1);
    auto *body = new QHBoxLayout;
    body->addWidget(boxes);
    body->addLayout(list, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(patient);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(1080, 440);
}

void TfrmAddLab::bindPatient(qlonglong patId)
{
    // Rebinding to the patient already listed is skipped, unless the list is not open yet, as on
    // the first call from the constructor.
    if (FDQueryWorks1.isActive() && patId == m_patient.patId)
        return;
    // Reset first. An id below 1 leaves an empty reference and empty labels; an id with no patient
    // row keeps the id, but has no number and a name of a single space.
    m_patient = PatientRef();
    QString number;
    QString first;
    QString last;
    if (patId >= 1) {
        m_patient.patId = patId;
        // Only the number and the two names are read, since nothing else of the patient row is
        // used here.
        db::Statement row(TfrmGlobals::required().FDMyCN,
                          QStringLiteral("Select PatNo, FirstName, LastName From Patients "
                                         "Where PatID = :PatID"));
        row.bind(QStringLiteral("PatID"), patId);
        if (row.next()) {
            number = text(row.value(0));
            // The label shows the stored text, while the reference keeps the number as an int.
            m_patient.patNo = db::SqlValue::toInt(row.value(0));
            first = text(row.value(1));
            last = text(row.value(2));
        }
        m_patient.name = first + u' ' + last;
    }
    PatNO->setText(number);
    FirstName->setText(first);
    LastName->setText(last);
    // Closed and reopened with the new PatID so the grid lists only this patient's orders; with no
    // patient it is bound to the reset id.
    FDQueryWorks1.close();
    FDQueryWorks1.setParam(QStringLiteral("PatID"), m_patient.patId);
    FDQueryWorks1.open();
}

void TfrmAddLab::fail(const QString &message)
{
    Prompts::instance().message(this, message, QStringLiteral("Error"), Prompts::Icon::Critical);
}

void TfrmAddLab::ReadRecord()
{
    // Re-entry guard: the setText just below, or any caller's, would fire textChanged and call
    // back here.
    if (m_reading)
        return;
    const QScopedValueRollback guard(m_reading, true);
    // An empty id becomes 0. With m_reading already set, this setText starts no second load.
    if (TxtID->text().isEmpty())
        TxtID->setText(QStringLiteral("0"));
    bool ok = false;
    // Surrounding spaces are ignored; any other non-numeric text is refused with a message, and
    // nothing is loaded.
    const qlonglong id = TxtID->text().trimmed().toLongLong(&ok);
    if (!ok) {
        fail(QStringLiteral("'%1' is not a whole number.").arg(TxtID->text()));
        return;
    }
    try {
        // Id 0 reads nothing, so the order loaded last, if there is one, is shown again.
        if (id != 0)
            m_loaded = WorkOrders(TfrmGlobals::required().FDMyCN).read(id);
    } catch (const std::exception &e) {
        fail(ErrorReporter::textOf(e));
        return;
    }
    if (!m_loaded)
        return; // the boxes keep what they hold
    const WorkOrders::Order &order = *m_loaded;
    try {
        // A failing patient lookup is reported, but the boxes are still filled from the order.
        bindPatient(order.patId);
    } catch (const std::exception &e) {
        fail(ErrorReporter::textOf(e));
    }
    // An order without a date shows today rather than an empty box.
    CmbDate->setValue(order.date.isValid() ? order.date : QDate::currentDate());
    CmbGetDate->setValue(order.getDate.isValid() ? order.getDate : QDate::currentDate());
    txtWorkTxt->setText(order.workText);
    txtDentName->setText(order.dentName);
    txtNote->setText(order.note);
    txtEditID->setText(QString::number(order.editId));
    // dentCount is optional; a missing count leaves the box empty.
    TxtDentCount->setText(order.dentCount ? QString::number(*order.dentCount) : QString());
    txtUnitPrice->setText(unitPriceText(order.unitPrice));
    txtLabprice->setText(order.labPrice.toString());
    cmbLab->setValue(order.labId);
}

void TfrmAddLab::NewRecord()
{
    {
        const QScopedValueRollback guard(m_reading, true);
        // Set under the guard; otherwise ReadRecord would run on 0 and refill the boxes from
        // m_loaded.
        TxtID->setText(QStringLiteral("0"));
    }
    CmbDate->setValue(QDate::currentDate());
    CmbGetDate->setValue(QDate::currentDate());
    for (QLineEdit *box : {txtWorkTxt, txtDentName, txtNote, txtEditID, TxtDentCount,
                           txtUnitPrice, txtLabprice})
        box->clear();
    // A new order starts on WorkOrders' default laboratory.
    cmbLab->setValue(WorkOrders::DefaultLabID);
}

bool TfrmAddLab::SaveRecord()
{
    bool ok = false;
    const qlonglong id = TxtID->text().trimmed().toLongLong(&ok);
    if (!ok) {
        fail(QStringLiteral("'%1' is not a whole number.").arg(TxtID->text()));
        return false;
    }
    // An empty treatment-line box saves as 0.
    if (txtEditID->text().trimmed().isEmpty())
        txtEditID->setText(QStringLiteral("0"));
    const qlonglong editId = txtEditID->text().trimmed().toLongLong(&ok);
    if (!ok) {
        fail(QStringLiteral("\"Treatment Line\": \"%1\" is not a whole number.")
                 .arg(txtEditID->text()));
        return false;
    }
    // Read with the current locale. An empty box fails here, so Count must always be given.
    const int count = QLocale().toInt(TxtDentCount->text().trimmed(), &ok);
    if (!ok) {
        fail(QStringLiteral("\"Count\": \"%1\" is not a whole number.").arg(TxtDentCount->text()));
        return false;
    }
    // The order's cost is money, kept to the cent; the unit price keeps every decimal typed.
    Money::TextError error = Money::TextError::NotANumber;
    const std::optional<Money> cost = Money::parseCents(txtLabprice->text(), QLocale(), &error);
    if (!cost) {
        fail(MoneyEdit::message(error, txtLabprice->text(), QStringLiteral("Cost")));
        return false;
    }
    // An order the chart made without a price list has no unit price; it is kept so.
    QVariant unitPrice = QString();
    if (!txtUnitPrice->text().trimmed().isEmpty()) {
        const std::optional<double> unit = MoneyEdit::parse(txtUnitPrice->text());
        if (!unit) {
            fail(MoneyEdit::refusal(txtUnitPrice->text(), QStringLiteral("Unit Price")));
            return false;
        }
        unitPrice = *unit;
    }

    WorkOrders::Order order;
    order.id = id;
    order.date = dateOf(CmbDate);
    order.getDate = dateOf(CmbGetDate);
    order.workText = txtWorkTxt->text();
    order.dentName = txtDentName->text();
    order.note = txtNote->text();
    order.editId = editId;
    order.dentCount = count;
    order.unitPrice = unitPrice;
    order.labPrice = *cost;
    // A laboratory missing from the list (deleted, or the default one never set up) stays the
    // order's laboratory.
    const QVariant lab = cmbLab->value();
    // With no lab chosen and no order loaded, labId and labName keep Order's defaults.
    if (!db::SqlValue::isNull(lab)) {
        order.labId = db::SqlValue::toInt(lab);
        order.labName = cmbLab->currentText();
    } else if (m_loaded) {
        order.labId = m_loaded->labId;
        order.labName = m_loaded->labName;
    }
    order.patId = m_patient.patId;
    order.patName = m_patient.name;
    // Save writes over the order as this window read it.
    if (m_loaded && m_loaded->id == id)
        order.asRead = m_loaded->asRead;
    // Checked after the order is built: an update can go ahead without a valid patient, but an
    // insert cannot.
    if (id == 0 && !m_patient.isValid()) {
        fail(QStringLiteral("This work order belongs to no saved patient, so no new order can be "
                            "made from it. Nothing was saved."));
        return false;
    }

    bool saved = false;
    try {
        WorkOrders orders(TfrmGlobals::required().FDMyCN);
        if (id == 0) {
            const qlonglong made = orders.insert(order);
            saved = true;
            // The window goes on with the new order, so the next "Save" updates it.
            m_loaded = orders.read(made);
            // Under the guard, the new id does not trigger ReadRecord, since m_loaded was read
            // just above.
            const QScopedValueRollback guard(m_reading, true);
            TxtID->setText(QString::number(made));
        } else if (orders.update(order)) {
            saved = true;
            m_loaded = orders.read(id);
        } else {
            fail(QStringLiteral("The work order %1 no longer exists.").arg(id));
        }
        // Reached whenever nothing throws, including the missing-order case, so the grid always
        // shows what is stored.
        FDQueryWorks1.refresh();
    } catch (const db::StaleRowError &e) {
        // Caught ahead of the general handler, so a row changed elsewhere gets the offer to read
        // it again instead of a bare error text.
        offerReread(id, e);
    } catch (const std::exception &e) {
        fail(ErrorReporter::textOf(e));
    }
    // The success message appears only once the write went through; a failed one has already shown
    // its own message.
    if (saved) {
        const QString done = id == 0 ? QStringLiteral("The work order was saved as a new order.")
                                     : QStringLiteral("The work order was saved.");
        Prompts::instance().message(this, done, windowTitle());
    }
    return saved;
}

void TfrmAddLab::offerReread(qlonglong id, const db::StaleRowError &stale)
{
    // Maps the lower-cased column names the stale error reports to the box captions; an unknown
    // column shows under its own name.
    const auto caption = [](const QString &column) {
        static const QMap<QString, QString> captions{
            {QStringLiteral("date"), QStringLiteral("Date")},
            {QStringLiteral("getdate"), QStringLiteral("Finish Date")},
            {QStringLiteral("wrktext"), QStringLiteral("Work")},
            {QStringLiteral("dentname"), QStringLiteral("Tooth No")},
            {QStringLiteral("dentcount"), QStringLiteral("Count")},
            {QStringLiteral("labprice"), QStringLiteral("Cost")},
            {QStringLiteral("unitprice"), QStringLiteral("Unit Price")},
            {QStringLiteral("labid"), QStringLiteral("Labrotary")},
            {QStringLiteral("labname"), QStringLiteral("Labrotary Name")},
            {QStringLiteral("note"), QStringLiteral("Note")},
            {QStringLiteral("editid"), QStringLiteral("Treatment Line")}};
        return captions.value(column.toLower(), column);
    };
    // On yes, the order named by TxtID is read again over the boxes.
    if (StaleRecordPrompt::readAgain(this, windowTitle(),
                                     QStringLiteral("The work order %1").arg(id), stale, caption))
        ReadRecord();
}

void TfrmAddLab::CmdSaveClick()
{
    SaveRecord();
}

void TfrmAddLab::cmdSaveNewClick()
{
    // The boxes as they stand become a new order: the stored order is not read over them.
    {
        const QScopedValueRollback guard(m_reading, true);
        TxtID->setText(QStringLiteral("0"));
    }
    SaveRecord();
}

void TfrmAddLab::Button2Click()
{
    reject();
}

void TfrmAddLab::done(int result)
{
    if (!DbGrid::postAll(this))
        return;
    QDialog::done(result);
}

void TfrmAddLab::cxGrid1DBTableView1DblClick()
{
    // With no current row in the list there is nothing to load.
    if (FDQueryWorks1.currentRow() < 0)
        return;
    const QString id = text(FDQueryWorks1.value(QStringLiteral("ID")));
    // Setting the same text would not emit textChanged, so the same id is reloaded directly.
    if (TxtID->text() == id)
        ReadRecord();
    else
        TxtID->setText(id);
}
