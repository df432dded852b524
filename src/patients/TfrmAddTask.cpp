#include "TfrmAddTask.h"

#include "PatientSearch.h"

#include "db/DbError.h"
#include "db/SqlValue.h"
#include "db/Statement.h"
#include "widgets/DbGrid.h"
#include "widgets/Prompts.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The editor lists some of the patients, never the whole register: with nothing typed in the
// filter row the most recently selected ones and the current patient, otherwise the ones that
// match, most recently selected first. A missing first or last name leaves the full name empty
// rather than half a name. A typed text is looked for in every patient, so the matches are read
// in the table's order and sorted ("+Date" keeps the date index from driving that read).
const char *kRecentSql = "Select (FirstName || ' ' || LastName) As FullName, * From Patients "
                         "Where PatID = :PatID Or PatID In "
                         "(Select PatID From Patients Order By Date Desc Limit :Shown) "
                         "Order By Date Desc, PatID Desc";
const char *kMatchingSql = "Select (FirstName || ' ' || LastName) As FullName, * From Patients "
                           "Where Coalesce(FirstName, '') Like :First Escape '\\' "
                           "And Coalesce(LastName, '') Like :Last Escape '\\' "
                           "And Coalesce(FatherName, '') Like :Father Escape '\\' "
                           "Order By +Date Desc, PatID Desc Limit :Shown";

struct Label
{
    const char *name;
    QRgb rgb;
};
const Label kLabels[] = {{"Blue", 0x4080FF},   {"Green", 0x80C000}, {"Orange", 0xFF8040},
                         {"Purple", 0xC080FF}, {"Teal", 0x00C0C0},  {"Red", 0xE04040},
                         {"Yellow", 0xF0D000}};

QIcon swatch(const QColor &color)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(color);
    return QIcon(pixmap);
}

} // namespace

TfrmAddTask::TfrmAddTask(db::Connection &conn, const AppointmentRecord &event,
                         const QVariant &currentPatId, QWidget *parent)
    : QDialog(parent),
      FDQueryPatients(&conn, QString::fromLatin1(kRecentSql)),
      txtPaName(new QLineEdit(this)),
      cxGrid1(new DbGrid(this)),
      cxGrid1DBTableView1(cxGrid1->view()),
      dtStart(new QDateTimeEdit(this)),
      dtFinish(new QDateTimeEdit(this)),
      txtLocation(new QLineEdit(this)),
      cmbLabel(new QComboBox(this)),
      txtMessage(new QPlainTextEdit(this)),
      cmbDr(new QComboBox(this)),
      Button2(new QPushButton(QStringLiteral("Save"), this)),
      Button1(new QPushButton(QStringLiteral("Close"), this)),
      m_event(event)
{
    setWindowTitle(QStringLiteral("Add Task "));
    FDQueryPatients.setReadOnly(true);

    cxGrid1->setColumns(
        {GridColumn::of(QStringLiteral("FirstName"), QStringLiteral("First Name")).locked(),
         GridColumn::of(QStringLiteral("LastName"), QStringLiteral("Last Name")).locked(),
         GridColumn::of(QStringLiteral("FatherName"), QStringLiteral("Father Name")).locked()});
    cxGrid1->setDataset(&FDQueryPatients);
    cxGrid1->setFilterRowVisible(true);
    cxGrid1DBTableView1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    txtFirstName = cxGrid1->filterBox(QStringLiteral("FirstName"));
    txtLastName = cxGrid1->filterBox(QStringLiteral("LastName"));
    txtFatherName = cxGrid1->filterBox(QStringLiteral("FatherName"));
    // The list is read again for what the filter row holds: the register may be far larger
    // than what the editor lists.
    connect(cxGrid1, &DbGrid::criteriaChanged, this, &TfrmAddTask::readPatients);

    cmbDr->setEditable(true);
    try {
        db::Statement doctors(conn, QStringLiteral("Select Plan From Edit Group By Plan"));
        while (doctors.next()) {
            const QString doctor = doctors.value(0).toString();
            if (!doctor.isEmpty())
                cmbDr->addItem(doctor);
        }
    } catch (const db::DbError &) {
        // An empty list: the box is not used for anything.
    }
    cmbDr->setCurrentIndex(-1);

    const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
    for (QDateTimeEdit *box : {dtStart, dtFinish}) {
        box->setDisplayFormat(format);
        box->setCalendarPopup(true);
    }
    cmbLabel->addItem(QStringLiteral("None"), QColor());
    for (const Label &label : kLabels)
        cmbLabel->addItem(swatch(QColor(label.rgb)), QString::fromLatin1(label.name),
                          QColor(label.rgb));

    auto *details = new QFormLayout;
    details->addRow(QStringLiteral("Patient Name"), txtPaName);
    details->addRow(QStringLiteral("Start"), dtStart);
    details->addRow(QStringLiteral("Finish"), dtFinish);
    details->addRow(QStringLiteral("Location"), txtLocation);
    details->addRow(QStringLiteral("Label"), cmbLabel);
    details->addRow(QStringLiteral("Dr."), cmbDr);
    details->addRow(QStringLiteral("Note"), txtMessage);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(details);
    layout->addWidget(cxGrid1, 1);
    layout->addLayout(buttons);
    resize(560, 620);

    // The grid has made the clicked row current by then.
    connect(cxGrid1DBTableView1, &QTableView::clicked, this,
            [this] { cxGrid1DBTableView1CellClick(FDQueryPatients.currentRow()); });
    connect(txtPaName, &QLineEdit::textEdited, this, &TfrmAddTask::txtPaNameChange);
    connect(Button2, &QPushButton::clicked, this, &TfrmAddTask::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TfrmAddTask::Button1Click);

    // The patient list (FormCreate), then the boxes (FormShow).
    m_currentPatId = currentPatId;
    readPatients();
    dtStart->setDateTime(m_event.start());
    dtFinish->setDateTime(m_event.finish().isValid() ? m_event.finish() : m_event.start());
    txtLocation->setText(m_event.location());
    txtMessage->setPlainText(m_event.message());
    const QColor label = m_event.labelColor();
    int labelIndex = cmbLabel->findData(label);
    if (labelIndex < 0) {
        cmbLabel->addItem(swatch(label), label.name(), label);
        labelIndex = cmbLabel->count() - 1;
    }
    cmbLabel->setCurrentIndex(labelIndex);
    FormShow(currentPatId);
}

void TfrmAddTask::FormShow(const QVariant &currentPatId)
{
    if (!m_event.caption().isEmpty()) {
        // An appointment that has its caption keeps its patient.
        txtPaName->setText(m_event.caption());
        return;
    }
    // One whose name was cleared is still its patient's: the card's patient is offered only to
    // an appointment that has none.
    bool linked = false;
    if (db::SqlValue::toInt(m_event.patId(), &linked) > 0 && linked) {
        txtPaName->clear();
        return;
    }
    if (FDQueryPatients.isActive() && !db::SqlValue::isNull(currentPatId)
        && FDQueryPatients.locate(QStringLiteral("PatID"), currentPatId)) {
        pickCurrentRow();
        m_offeredPatId = m_event.patId();
        m_offeredName = txtPaName->text().trimmed();
    } else {
        txtPaName->clear();
    }
}

void TfrmAddTask::readPatients()
{
    const QString first = txtFirstName->text().trimmed();
    const QString last = txtLastName->text().trimmed();
    const QString father = txtFatherName->text().trimmed();
    const bool typed = !first.isEmpty() || !last.isEmpty() || !father.isEmpty();
    try {
        FDQueryPatients.setSql(QString::fromLatin1(typed ? kMatchingSql : kRecentSql));
        FDQueryPatients.setParam(QStringLiteral("Shown"), listedPatients);
        if (typed) {
            FDQueryPatients.setParam(QStringLiteral("First"),
                                     PatientSearch::likeContaining(first));
            FDQueryPatients.setParam(QStringLiteral("Last"), PatientSearch::likeContaining(last));
            FDQueryPatients.setParam(QStringLiteral("Father"),
                                     PatientSearch::likeContaining(father));
        } else {
            FDQueryPatients.setParam(QStringLiteral("PatID"), m_currentPatId);
        }
        FDQueryPatients.open();
    } catch (const db::DbError &error) {
        Prompts::instance().message(this, error.displayText(), windowTitle(),
                                    Prompts::Icon::Critical);
    }
}

void TfrmAddTask::cxGrid1DBTableView1CellClick(int row)
{
    if (FDQueryPatients.moveTo(row))
        pickCurrentRow();
}

void TfrmAddTask::pickCurrentRow()
{
    const QString name = FDQueryPatients.value(QStringLiteral("FullName")).toString();
    txtPaName->setText(name);
    m_event.setCaption(name);
    m_event.setPatId(FDQueryPatients.value(QStringLiteral("PatID")));
    m_offeredPatId = QVariant();
    m_offeredName.clear();
}

void TfrmAddTask::txtPaNameChange(const QString &text)
{
    // Only the caption: the list's cursor may rest on any patient, and an appointment keeps the
    // patient it has until the user picks another one.
    m_event.setCaption(text);
    if (db::SqlValue::isNull(m_offeredPatId))
        return;
    // The offered patient was never picked: a name typed over theirs is someone else's booking.
    const bool kept = m_offeredName.isEmpty()
                          ? text.trimmed().isEmpty()
                          : text.contains(m_offeredName, Qt::CaseInsensitive);
    m_event.setPatId(kept ? m_offeredPatId : QVariant());
}

void TfrmAddTask::Button2Click()
{
    if (dtFinish->dateTime() <= dtStart->dateTime()) {
        Prompts::instance().message(this, QStringLiteral("The finish must be after the start."),
                                    windowTitle(), Prompts::Icon::Warning);
        return;
    }
    m_event.setStart(dtStart->dateTime());
    m_event.setFinish(dtFinish->dateTime());
    m_event.setLocation(txtLocation->text());
    m_event.setMessage(txtMessage->toPlainText());
    m_event.setLabelColor(cmbLabel->currentData().value<QColor>());
    accept();
}

void TfrmAddTask::Button1Click()
{
    reject();
}
