#include "TfrmAddTask.h"

#include "PatientSearch.h"

#include "db/DatasetModel.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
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
      txtFirstName(new QLineEdit(this)),
      txtLastName(new QLineEdit(this)),
      txtFatherName(new QLineEdit(this)),
      cxGrid1DBTableView1(new QTableView(this)),
      dtStart(new QDateTimeEdit(this)),
      dtFinish(new QDateTimeEdit(this)),
      txtLocation(new QLineEdit(this)),
      cmbLabel(new QComboBox(this)),
      txtMessage(new QPlainTextEdit(this)),
      Button2(new QPushButton(QStringLiteral("Save"), this)),
      Button1(new QPushButton(QStringLiteral("Close"), this)),
      m_event(event),
      m_model(new db::DatasetModel(&FDQueryPatients, this))
{
    setWindowTitle(QStringLiteral("Add Task "));
    FDQueryPatients.setReadOnly(true);

    m_model->setColumns(
        {{QStringLiteral("FirstName"), QStringLiteral("First Name"), true, true},
         {QStringLiteral("LastName"), QStringLiteral("Last Name"), true, true},
         {QStringLiteral("FatherName"), QStringLiteral("Father Name"), true, true}});
    cxGrid1DBTableView1->setModel(m_model);
    cxGrid1DBTableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1DBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1DBTableView1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1DBTableView1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    cxGrid1DBTableView1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    cxGrid1DBTableView1->verticalHeader()->hide();
    txtFirstName->setPlaceholderText(QStringLiteral("First Name"));
    txtLastName->setPlaceholderText(QStringLiteral("Last Name"));
    txtFatherName->setPlaceholderText(QStringLiteral("Father Name"));
    for (QLineEdit *box : {txtFirstName, txtLastName, txtFatherName}) {
        box->setClearButtonEnabled(true);
        connect(box, &QLineEdit::textChanged, this, &TfrmAddTask::readPatients);
    }

    const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
    for (QDateTimeEdit *box : {dtStart, dtFinish}) {
        box->setDisplayFormat(format);
        box->setCalendarPopup(true);
    }
    cmbLabel->addItem(QStringLiteral("None"), QColor());
    for (const Label &label : kLabels)
        cmbLabel->addItem(swatch(QColor(label.rgb)), QString::fromLatin1(label.name),
                          QColor(label.rgb));

    auto *filters = new QHBoxLayout;
    filters->setSpacing(2);
    filters->addWidget(txtFirstName);
    filters->addWidget(txtLastName);
    filters->addWidget(txtFatherName);

    auto *details = new QFormLayout;
    details->addRow(QStringLiteral("Patient Name"), txtPaName);
    details->addRow(QStringLiteral("Start"), dtStart);
    details->addRow(QStringLiteral("Finish"), dtFinish);
    details->addRow(QStringLiteral("Location"), txtLocation);
    details->addRow(QStringLiteral("Label"), cmbLabel);
    details->addRow(QStringLiteral("Note"), txtMessage);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(details);
    layout->addLayout(filters);
    layout->addWidget(cxGrid1DBTableView1, 1);
    layout->addLayout(buttons);
    resize(560, 620);

    connect(cxGrid1DBTableView1, &QTableView::clicked, this,
            [this](const QModelIndex &index) { cxGrid1DBTableView1CellClick(index.row()); });
    connect(cxGrid1DBTableView1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    FDQueryPatients.moveTo(current.row());
            });
    connect(&FDQueryPatients, &db::Dataset::rowsReset, this, &TfrmAddTask::followCurrentRow);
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
    if (FDQueryPatients.isActive() && !db::SqlValue::isNull(currentPatId)
        && FDQueryPatients.locate(QStringLiteral("PatID"), currentPatId)) {
        followCurrentRow();
        pickCurrentRow();
    } else {
        txtPaName->clear();
    }
}

void TfrmAddTask::followCurrentRow()
{
    const int row = FDQueryPatients.currentRow();
    if (row >= 0) {
        const QModelIndex index = m_model->index(row, 0);
        cxGrid1DBTableView1->setCurrentIndex(index);
        cxGrid1DBTableView1->scrollTo(index);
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
}

void TfrmAddTask::txtPaNameChange(const QString &text)
{
    // Only the caption: the list's cursor may rest on any patient, and an appointment keeps the
    // patient it has until the user picks another one.
    m_event.setCaption(text);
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
