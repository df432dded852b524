/*
 * Builds the notes editor on SingleRecordEditor from a definition that reads the current patient's
 * Notes rows, shows Date and Notes and keeps the other fields as hidden columns. The constructor
 * lays out the patient labels, a date box and a note box, then calls start(). The overrides fill
 * the boxes from a row, reset them, show the patient and bind the report. writeRow either inserts
 * a note and returns its new ID, or updates the shown note only within the patient's own rows.
 */
#include "TfrmAddNote.h"

#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "db/GuardedUpdate.h"
#include "db/SqlValue.h"
#include "reports/Report.h"
#include "widgets/DateEdit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

SingleRecordEditor::Definition notesDefinition()
{
    SingleRecordEditor::Definition definition;
    definition.formId = TfrmAddNote::FormID;
    definition.caption = QStringLiteral("genral Note");
    definition.rowsSql = QStringLiteral("Select * From Notes Where PatID=:PatID");
    definition.columns = {
        GridColumn::of(QStringLiteral("Date"), QStringLiteral("Date"), 110).date(),
        GridColumn::of(QStringLiteral("Notes"), QStringLiteral("Note"), 480),
    };
    // These fields follow the two shown columns as hidden columns, so the rows carry them without
    // the grid showing them.
    for (const char *field : {"ID", "PatID", "PatNo", "PatName", "DrNo", "Kind", "VerNo", "VerFlg",
                              "Posted", "Checked"})
        definition.columns.push_back(GridColumn::of(QLatin1String(field)).hidden());
    return definition;
}

// A database null gives an empty string here, so a label shows nothing for it rather than the
// variant's own text.
QString textOrEmpty(const QVariant &value)
{
    return db::SqlValue::isNull(value) ? QString() : value.toString();
}

} // namespace

TfrmAddNote::TfrmAddNote(TfrmGlobals &globals, bool newRecordMode, QWidget *parent)
    : SingleRecordEditor(globals, notesDefinition(),
                         PatientRef::fromCurrent(globals.FDQueryPatients), Binding::FollowsCard,
                         newRecordMode, parent)
{
    setObjectName(QStringLiteral("frmAddNote"));

    m_patNo = new QLabel(boxArea());
    m_patNo->setObjectName(QStringLiteral("lblPatNo"));
    m_firstName = new QLabel(boxArea());
    m_firstName->setObjectName(QStringLiteral("lblFirstName"));
    m_lastName = new QLabel(boxArea());
    m_lastName->setObjectName(QStringLiteral("lblLastName"));
    auto *patient = new QHBoxLayout;
    patient->addWidget(new QLabel(QStringLiteral("Patient No."), boxArea()));
    patient->addWidget(m_patNo);
    patient->addSpacing(16);
    patient->addWidget(new QLabel(QStringLiteral("FirstName"), boxArea()));
    patient->addWidget(m_firstName);
    patient->addSpacing(16);
    patient->addWidget(new QLabel(QStringLiteral("LastName"), boxArea()));
    patient->addWidget(m_lastName);
    patient->addStretch(1);

    cmbDate = new DateEdit(boxArea());
    cmbDate->setObjectName(QStringLiteral("cmbDate"));
    txtNote = new QPlainTextEdit(boxArea());
    txtNote->setObjectName(QStringLiteral("txtNote"));
    txtNote->setMinimumHeight(70);
    txtNote->setMaximumHeight(140);

    auto *form = new QFormLayout(boxArea());
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(patient);
    form->addRow(QStringLiteral("Date"), cmbDate);
    form->addRow(QStringLiteral("Note"), txtNote);

    // Called only after every box and label exists, since the overrides it may reach use cmbDate,
    // txtNote and the patient labels.
    start();
}

void TfrmAddNote::showPatient()
{
    const db::Dataset &patients = patientRow();
    m_patNo->setText(textOrEmpty(patients.value(QStringLiteral("PatNo"))));
    m_firstName->setText(textOrEmpty(patients.value(QStringLiteral("FirstName"))));
    m_lastName->setText(textOrEmpty(patients.value(QStringLiteral("LastName"))));
}

void TfrmAddNote::readBoxes(const db::Dataset &rows)
{
    // A null Date or Notes leaves that box holding whatever it had before; neither box is cleared
    // here.
    const QVariant date = rows.value(QStringLiteral("Date"));
    if (!db::SqlValue::isNull(date))
        cmbDate->setValue(date);
    const QVariant note = rows.value(QStringLiteral("Notes"));
    if (!db::SqlValue::isNull(note))
        txtNote->setPlainText(note.toString());
}

void TfrmAddNote::setDateBoxesToToday()
{
    cmbDate->setValue(QDate::currentDate());
}

void TfrmAddNote::clearValueBoxes()
{
    // Only the note is emptied; the date box is set separately, by setDateBoxesToToday.
    txtNote->clear();
}

qlonglong TfrmAddNote::writeRow(db::Connection &conn, qlonglong id, const Patient &patient)
{
    db::Params params{{QStringLiteral("PatNo"), patient.patNo},
                      {QStringLiteral("PatName"), patient.name},
                      {QStringLiteral("DrNo"), LoginContext::instance().CurrentDrNo},
                      {QStringLiteral("Date"), cmbDate->value()},
                      {QStringLiteral("Notes"), txtNote->toPlainText()},
                      {QStringLiteral("PatID"), patient.patId}};
    // An ID below 1 (for example 0) means the note has no stored row yet: it is inserted and the
    // database's new ID is returned instead of the one passed in.
    if (id < 1) {
        conn.exec(
            QStringLiteral("insert into Notes( PatNo, PatName, DrNo, Date,  Notes , PatID )  "
                           "values (  :PatNo, :PatName, :DrNo, :Date, :Notes , :PatID)"),
            params);
        return conn.lastInsertId();
    }
    // Only what the user changed, over the note as the boxes were filled from it.
    const QString table = QStringLiteral("Notes");
    // Date and Notes each go to change() with the value as it was read and the value now in its
    // box. PatNo, PatName and DrNo are only given their current values. within() keeps the update
    // to a row whose PatID is the shown patient's.
    const auto asRead = recordAsRead(conn, table, id);
    db::GuardedUpdate update(table, QStringLiteral("ID"), id);
    update.within(QStringLiteral("PatID=:PatID"), {{QStringLiteral("PatID"), patient.patId}})
        .change(QStringLiteral("Date"), asRead(QStringLiteral("Date")), cmbDate->value())
        .change(QStringLiteral("Notes"), asRead(QStringLiteral("Notes")), txtNote->toPlainText())
        .stamp(QStringLiteral("PatNo"), patient.patNo)
        .stamp(QStringLiteral("PatName"), patient.name)
        .stamp(QStringLiteral("DrNo"), LoginContext::instance().CurrentDrNo);
    runUpdate(conn, update, table, id);
    // An update keeps the note's ID, so the caller gets back the ID it passed in.
    return id;
}

void TfrmAddNote::bindReport(reports::Report &report)
{
    // The base binding runs first; the note rows are then added under the dataset name the report
    // uses.
    SingleRecordEditor::bindReport(report);
    report.setDataset(QStringLiteral("frxDBDatasetNotes"), &rows());
}
