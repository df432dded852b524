/*
 * Builds the Tooth Info editor on SingleRecordEditor. The grid definition lists the ToothInfo
 * columns and hides the owner and marker columns. The constructor lays out the patient labels and
 * the boxes, binds the marker to the rows query's ToothNo parameter and then calls start(). The
 * overrides do the window's part of the shared editor. showPatient fills the labels from
 * patientRow, and readBoxes copies a record's non-null fields into the boxes. clearValueBoxes and
 * setDateBoxesToToday reset the boxes, and writeRow turns them into a ToothInfoRecord and writes
 * it. bindReport adds the rows to a report.
 */
#include "TfrmAddToothInfo.h"

#include "ToothInfoRecord.h"

#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "db/SqlValue.h"
#include "db/StaleRowError.h"
#include "reports/Report.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// The rows come from ToothInfoRecord::markerRowsSql, whose ToothNo parameter the constructor sets.
// The visible columns follow the boxes' order: date, canal count, then each canal with its
// description, then the note.
SingleRecordEditor::Definition toothInfoDefinition()
{
    SingleRecordEditor::Definition definition;
    definition.formId = TfrmAddToothInfo::FormID;
    definition.caption = QStringLiteral("Tooth Info");
    definition.rowsSql = ToothInfoRecord::markerRowsSql();
    definition.columns = {
        GridColumn::of(QStringLiteral("Date"), QStringLiteral("Date"), 90).date(),
        GridColumn::of(QStringLiteral("CanalCounts"), QStringLiteral("Chanal Count"), 80),
        GridColumn::of(QStringLiteral("CountNote"), QStringLiteral("Desc Count"), 110),
        GridColumn::of(QStringLiteral("Canal1"), QStringLiteral("Canal1"), 70),
        GridColumn::of(QStringLiteral("Canal1Note"), QStringLiteral("Desc1"), 110),
        GridColumn::of(QStringLiteral("Canal2"), QStringLiteral("Canal2"), 70),
        GridColumn::of(QStringLiteral("Canal2Note"), QStringLiteral("Desc2"), 110),
        GridColumn::of(QStringLiteral("Canal3"), QStringLiteral("Canal 3"), 70),
        GridColumn::of(QStringLiteral("Canal3Note"), QStringLiteral("Desc3"), 110),
        GridColumn::of(QStringLiteral("Canal4"), QStringLiteral("Canal4"), 70),
        GridColumn::of(QStringLiteral("Canal4Note"), QStringLiteral("Desc4"), 110),
        GridColumn::of(QStringLiteral("Note"), QStringLiteral("Note"), 200),
    };
    // These fields are loaded with each row but not shown; the grid's rowAppended handler fills
    // ToothNo and Date of a new row.
    for (const char *field : {"MainID", "ID", "PatID", "PatNo", "PatName", "DrNo", "Sub2",
                              "DispKind", "ToothNo"})
        definition.columns.push_back(GridColumn::of(QLatin1String(field)).hidden());
    return definition;
}

// Same null-to-empty rule as the rest of the window, used for the patient labels.
QString textOrEmpty(const QVariant &value)
{
    return db::SqlValue::isNull(value) ? QString() : value.toString();
}

// Each combo is filled with the given list but starts with no item selected, so an empty record
// shows empty boxes rather than the list's first entry.
QComboBox *comboOf(const QStringList &items, const QString &name, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true); // a canal named outside the list is kept as typed
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    return combo;
}

QLineEdit *lineOf(const QString &name, QWidget *parent)
{
    auto *line = new QLineEdit(parent);
    line->setObjectName(name);
    return line;
}

} // namespace

// The owner passed here fixes the patient under Binding::Fixed, and newRecordMode is handed to
// this window's editor alone.
TfrmAddToothInfo::TfrmAddToothInfo(TfrmGlobals &globals, const PatientRef &owner,
                                   const QString &toothNo, bool newRecordMode, QWidget *parent)
    : SingleRecordEditor(globals, toothInfoDefinition(), owner, Binding::Fixed, newRecordMode,
                         parent)
{
    setObjectName(QStringLiteral("frmAddToothInfo"));
    resize(820, 640); // the grid keeps room for a few records above the boxes
    QWidget *area = boxArea();

    // The patient labels are filled by showPatient, not here.
    m_patNo = new QLabel(area);
    m_patNo->setObjectName(QStringLiteral("lblPatNo"));
    m_firstName = new QLabel(area);
    m_firstName->setObjectName(QStringLiteral("lblFirstName"));
    m_lastName = new QLabel(area);
    m_lastName->setObjectName(QStringLiteral("lblLastName"));
    auto *patient = new QHBoxLayout;
    patient->addWidget(new QLabel(QStringLiteral("Patient No."), area));
    patient->addWidget(m_patNo);
    patient->addSpacing(16);
    patient->addWidget(new QLabel(QStringLiteral("First Name"), area));
    patient->addWidget(m_firstName);
    patient->addSpacing(16);
    patient->addWidget(new QLabel(QStringLiteral("LastName"), area));
    patient->addWidget(m_lastName);
    patient->addStretch(1);

    // Date box first; readBoxes sets it only when the record has a date, and setDateBoxesToToday
    // sets it for new records.
    cmbDate = new DateEdit(area);
    cmbDate->setObjectName(QStringLiteral("cmbDate"));
    txtToothNo = lineOf(QStringLiteral("txtToothNo"), area);
    txtToothNo->setText(toothNo);
    // The marker chooses the records listed: another number would save records the list does
    // not show.
    txtToothNo->setReadOnly(true);
    // Canal count uses ToothInfoRecord's list of counts; canals use its list of canal names. Both
    // stay editable, so free text is saved too.
    cmbCanalCounts = comboOf(ToothInfoRecord::canalCounts(), QStringLiteral("cmbCanalCounts"),
                             area);
    txtCountNote = lineOf(QStringLiteral("txtCountNote"), area);
    // Captions for the four canal rows of the layout; the object names cmbCanal1 to cmbCanal4 and
    // txtCanal1Note to txtCanal4Note are built from the index plus one.
    const QString canalCaptions[4] = {QStringLiteral("Canal 1"), QStringLiteral("Canal2"),
                                      QStringLiteral("Canal3"), QStringLiteral("Canal4")};
    for (int i = 0; i < 4; ++i) {
        cmbCanal[i] = comboOf(ToothInfoRecord::canalNames(),
                              QStringLiteral("cmbCanal%1").arg(i + 1), area);
        txtCanalNote[i] = lineOf(QStringLiteral("txtCanal%1Note").arg(i + 1), area);
    }
    txtNote = new QPlainTextEdit(area);
    txtNote->setObjectName(QStringLiteral("txtNote"));
    txtNote->setMinimumHeight(40);
    txtNote->setMaximumHeight(70);

    // Layout: row 0 the patient line across all four columns, row 1 date and tooth number, row 2
    // canal count, rows 3 to 6 the canals, row 7 the note. Column 3, the descriptions, takes the
    // spare width.
    auto *form = new QGridLayout(area);
    form->setContentsMargins(0, 0, 0, 0);
    form->addLayout(patient, 0, 0, 1, 4);
    // Places a caption and a box, and, when desc is given, a "Desc" caption and its box in columns
    // 2 and 3.
    auto row = [&](int at, const QString &caption, QWidget *box, QWidget *desc) {
        form->addWidget(new QLabel(caption, area), at, 0);
        form->addWidget(box, at, 1);
        if (!desc)
            return;
        form->addWidget(new QLabel(QStringLiteral("Desc"), area), at, 2);
        form->addWidget(desc, at, 3);
    };
    row(1, QStringLiteral("Date"), cmbDate, nullptr);
    form->addWidget(new QLabel(QStringLiteral("Tooth No."), area), 1, 2);
    form->addWidget(txtToothNo, 1, 3);
    row(2, QStringLiteral("Canals Count"), cmbCanalCounts, txtCountNote);
    for (int i = 0; i < 4; ++i)
        row(3 + i, canalCaptions[i], cmbCanal[i], txtCanalNote[i]);
    form->addWidget(new QLabel(QStringLiteral("Note"), area), 7, 0);
    form->addWidget(txtNote, 7, 1, 1, 3);
    form->setColumnStretch(3, 1);

    // The marker's name binds the rows query's ToothNo parameter here, before start() runs at the
    // end of the constructor.
    rows().setParam(QStringLiteral("ToothNo"), toothNo);
    // A record added in the grid is the window's, as one saved from the boxes: the marker and
    // today (after the patient, which the shared pattern fills first).
    connect(grid(), &DbGrid::rowAppended, this, [this] {
        // The hook runs for every appended row but acts only while the dataset is inserting, so it
        // never overwrites a stored record.
        db::Dataset &records = rows();
        if (records.state() != db::Dataset::State::Insert)
            return;
        records.setValue(QStringLiteral("ToothNo"), txtToothNo->text());
        // The date is stored as text through SqlValue::dateText, the form the Date column is
        // written in.
        records.setValue(QStringLiteral("Date"), db::SqlValue::dateText(QDate::currentDate()));
    });
    // start() comes last, once every box, the parameter and the grid hook are in place.
    start();
}

void TfrmAddToothInfo::showPatient()
{
    // Reads the editor's patient row; a null number or name shows as an empty label.
    const db::Dataset &patients = patientRow();
    m_patNo->setText(textOrEmpty(patients.value(QStringLiteral("PatNo"))));
    m_firstName->setText(textOrEmpty(patients.value(QStringLiteral("FirstName"))));
    m_lastName->setText(textOrEmpty(patients.value(QStringLiteral("LastName"))));
}

// Fields that are null in the record leave their box untouched. Callers that need empty boxes
// first rely on clearValueBoxes.
void TfrmAddToothInfo::readBoxes(const db::Dataset &rows)
{
    // Applies a field's text to a box only when the field is not null; apply is the box-specific
    // setter.
    const auto stored = [&rows](const QString &field, auto &&apply) {
        const QVariant value = rows.value(field);
        if (!db::SqlValue::isNull(value))
            apply(value.toString());
    };
    // The date goes through setValue as a variant, not as text like the other fields.
    const QVariant date = rows.value(QStringLiteral("Date"));
    if (!db::SqlValue::isNull(date))
        cmbDate->setValue(date);
    stored(QStringLiteral("CanalCounts"),
           [this](const QString &text) { cmbCanalCounts->setEditText(text); });
    for (int i = 0; i < 4; ++i) {
        stored(QStringLiteral("Canal%1").arg(i + 1),
               [this, i](const QString &text) { cmbCanal[i]->setEditText(text); });
        stored(QStringLiteral("Canal%1Note").arg(i + 1),
               [this, i](const QString &text) { txtCanalNote[i]->setText(text); });
    }
    stored(QStringLiteral("CountNote"),
           [this](const QString &text) { txtCountNote->setText(text); });
    stored(QStringLiteral("Note"), [this](const QString &text) { txtNote->setPlainText(text); });
}

// New records start dated today.
void TfrmAddToothInfo::setDateBoxesToToday()
{
    cmbDate->setValue(QDate::currentDate());
}

void TfrmAddToothInfo::clearValueBoxes()
{
    // The tooth number stays: it is the marker the window was opened for.
    cmbCanalCounts->setEditText(QString());
    for (int i = 0; i < 4; ++i) {
        cmbCanal[i]->setEditText(QString());
        txtCanalNote[i]->clear();
    }
    txtCountNote->clear();
    txtNote->clear();
}

// Collects the boxes into a ToothInfoRecord and writes it with the patient and the logged-in
// doctor as owner. An id below 1 means a new row, written against an empty AsRead. Otherwise the
// row as it was read from ToothInfo is passed along so write can detect a row changed meanwhile. A
// write that returns 0 raises StaleRowError for the table and id, and a nonzero result is the
// saved row's ID.
qlonglong TfrmAddToothInfo::writeRow(db::Connection &conn, qlonglong id, const Patient &patient)
{
    ToothInfoRecord record;
    // Combo boxes are read through currentText, which holds typed text as well as a picked item.
    record.Date = cmbDate->value();
    record.ToothNo = txtToothNo->text();
    record.CanalCounts = cmbCanalCounts->currentText();
    for (int i = 0; i < 4; ++i) {
        record.Canal[i] = cmbCanal[i]->currentText();
        record.CanalNote[i] = txtCanalNote[i]->text();
    }
    record.CountNote = txtCountNote->text();
    record.Note = txtNote->toPlainText();
    // CurrentDrNo is taken at save time from the login context, not when the window opened.
    const ToothInfoRecord::Owner owner{patient.patId, patient.patNo, patient.name,
                                       LoginContext::instance().CurrentDrNo};
    const QString table = QStringLiteral("ToothInfo");
    const qlonglong saved
        = record.write(conn, id, owner, id < 1 ? ToothInfoRecord::AsRead()
                                               : recordAsRead(conn, table, id));
    if (saved == 0)
        throw db::StaleRowError(table, id, true, {});
    return saved;
}

// Keeps the base class's report bindings and adds this window's rows under the dataset name the
// report uses.
void TfrmAddToothInfo::bindReport(reports::Report &report)
{
    SingleRecordEditor::bindReport(report);
    report.setDataset(QStringLiteral("frxDBDatasetQuery1"), &rows());
}
