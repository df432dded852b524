#include "PatientCardEditor.h"

#include "widgets/StaleRecordPrompt.h"

#include "core/ErrorReporter.h"
#include "core/TfrmGlobals.h"
#include "db/SqlValue.h"
#include "db/StaleRowError.h"
#include "widgets/Prompts.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTimer>

PatientCardEditor::PatientCardEditor(TfrmGlobals &globals, QWidget *parent)
    : PatientCardForm(globals, parent)
{
    db::Dataset &patients = m_globals.FDQueryPatients;
    connect(&patients, &db::Dataset::currentChanged, this,
            &PatientCardEditor::DataSourcePatientsDataChange);
    rememberFilledBoxes();
    DataSourcePatientsDataChange();
}

// ---------------------------------------------------------------- reading

void PatientCardEditor::DataSourcePatientsDataChange()
{
    if (CardSaving || m_settling)
        return;
    // What is typed belongs to the patient the card shows. The same patient read again (a new
    // one's row posted as the list leaves it) keeps it; reading another one over it waits for
    // the user's answer, asked once the move has ended.
    if (hasUnsavedEdits()) {
        if (listShowsCardPatient())
            return;
        if (!m_settleQueued) {
            m_settleQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_settleQueued = false;
                settleMoveAway();
            });
        }
        return;
    }
    dropLeftNewPatient();
    try {
        ReadRecord();
        const db::Dataset &patients = m_globals.FDQueryPatients;
        const auto text = [&](const char *field) {
            const QVariant value = patients.value(QLatin1String(field));
            return db::SqlValue::isNull(value) ? QString() : value.toString();
        };
        setWindowTitle(QStringLiteral("Patient Card :") + text("FirstName") + u' '
                       + text("LastName"));
    } catch (const std::exception &) {
    }
}

void PatientCardEditor::dropLeftNewPatient()
{
    // A new patient left without saving was kept by the list as an empty row, which every
    // patient window would offer as a patient. It goes once the move has ended: the grids that
    // moved the list are still busy with it now.
    const auto left = [this] {
        const db::Dataset &patients = m_globals.FDQueryPatients;
        return patients.state() == db::Dataset::State::Browse && patients.hasPendingUpdates()
               && patients.rowStatus(patients.currentRow()) != db::Dataset::RowStatus::Inserted;
    };
    if (m_dropQueued || !left())
        return;
    m_dropQueued = true;
    QTimer::singleShot(0, this, [this, left] {
        m_dropQueued = false;
        if (!left())
            return;
        db::Dataset &patients = m_globals.FDQueryPatients;
        // The card already shows the patient the list moved to; it stays current.
        const QVariant shown = patients.value(QStringLiteral("PatID"));
        bool stayed = false;
        try {
            QScopedValueRollback<bool> quiet(CardSaving, true);
            patients.cancelUpdates();
            stayed = patients.locate(QStringLiteral("PatID"), shown);
        } catch (const std::exception &) {
        }
        if (!stayed)
            DataSourcePatientsDataChange();
    });
}

void PatientCardEditor::ReadRecord()
{
    db::Dataset &patients = m_globals.FDQueryPatients;
    const PatientRecord::Boxes read = PatientRecord::fromRow(patients);
    setBoxes(read);
    showPhoto(read.picFileName);
    try {
        bool ok = false;
        const qlonglong patId = db::SqlValue::toInt(patients.value(QStringLiteral("PatID")), &ok);
        if (ok)
            PatientRecord::stamp(m_globals.FDMyCN, patId);
    } catch (const std::exception &) {
        // The stamp only orders the list; a patient is read without it.
    }
    showHealthWarnings();
    rememberFilledBoxes();
}

// ---------------------------------------------------------------- new, save, delete

void PatientCardEditor::NewRecord()
{
    PatientRecord::Boxes blank = PatientRecord::blank();
    blank.patId = txtPatID->text(); // the provisional identifier of the new row stays
    blank.age = PatientRecord::ageOf(blank.birthDay);
    setBoxes(blank);
    showPhoto({});
    rememberFilledBoxes();
}

void PatientCardEditor::startNewPatient()
{
    db::Dataset &patients = m_globals.FDQueryPatients;
    // One unsaved row at a time: a second "New" starts the same row again.
    const bool onNewRow = patients.state() == db::Dataset::State::Insert
                          || (patients.currentRow() >= 0
                              && patients.rowStatus(patients.currentRow())
                                     == db::Dataset::RowStatus::Inserted);
    if (!onNewRow)
        patients.append();
    txtPatID->clear(); // the new row has no key until it is saved
    NewRecord();
    showHealthWarnings();
    TxtPatNo->setText(QString::number(PatientRecord::proposePatNo(m_globals.FDMyCN)));
    rememberFilledBoxes();
}

void PatientCardEditor::CmdNewClick()
{
    m_pages->setCurrentIndex(0);
    if (!settleUnsavedEdits(QStringLiteral("The card is about to start a new patient.")))
        return;
    try {
        startNewPatient();
    } catch (const std::exception &) {
    }
}

void PatientCardEditor::SaveRecord()
{
    QScopedValueRollback<bool> saving(CardSaving, true);
    const PatientRecord::Boxes typed = boxes();
    const bool inserting = PatientRecord::isNew(typed.patId);
    // The boxes as the card read them: what the typing is written over.
    std::optional<PatientRecord::Boxes> asRead;
    if (!inserting && m_filledBoxes.patId == typed.patId)
        asRead = m_filledBoxes;
    const qlonglong patId = PatientRecord::save(m_globals.FDMyCN, typed, asRead);

    // The row is saved; the list is brought up to date and the saved patient made current,
    // with its key in the ID box so that the next save updates it.
    txtPatID->setText(QString::number(patId));
    db::Dataset &patients = m_globals.FDQueryPatients;
    try {
        if (inserting) {
            // Chosen now, so first in the list. The windows that follow the card move to the
            // new patient in one step, without passing another patient on the way.
            PatientRecord::stamp(m_globals.FDMyCN, patId);
            patients.reopenAt(TfrmGlobals::patientsSql(), QStringLiteral("PatID"), patId);
        } else {
            patients.refresh();
        }
        // The card shows the row as stored: the number given to a new patient, and nothing
        // typed that the save read differently.
        if (db::SqlValue::toInt(patients.value(QStringLiteral("PatID"))) == patId) {
            const PatientRecord::Boxes saved = PatientRecord::fromRow(patients);
            setBoxes(saved);
            showPhoto(saved.picFileName);
        } else {
            TxtPatNo->setText(m_globals.FDMyCN
                                  .scalar(QStringLiteral("Select PatNo From Patients "
                                                         "Where PatID=:PatID"),
                                          {{QStringLiteral("PatID"), patId}})
                                  .toString());
        }
    } catch (const std::exception &) {
    }
    showHealthWarnings();
    setWindowTitle(QStringLiteral("Patient Card :") + shownName());
    rememberFilledBoxes();
}

void PatientCardEditor::CmdSaveClick()
{
    if (!Prompts::instance().confirm(this, QStringLiteral(" Save Record   ...\r\n") + shownName(),
                                     kCaption))
        return;
    saveShowingWhy();
}

bool PatientCardEditor::saveShowingWhy()
{
    try {
        SaveRecord();
        return true;
    } catch (const PatientRecord::InputError &error) {
        Prompts::instance().message(this, error.text(), kCaption, Prompts::Icon::Warning);
    } catch (const db::StaleRowError &error) {
        settleStalePatient(error);
    } catch (const std::exception &error) {
        ErrorReporter::show(this, error);
    }
    return false;
}

void PatientCardEditor::settleStalePatient(const db::StaleRowError &error)
{
    const QString name = PatientRecord::nameOf(m_filledBoxes.firstName, m_filledBoxes.lastName)
                             .trimmed();
    const QString record = QStringLiteral("The patient %1(No. %2)")
                               .arg(name.isEmpty() ? QString() : name + u' ',
                                    m_filledBoxes.patNo);
    if (StaleRecordPrompt::readAgain(this, kCaption, record, error,
                                     [this](const QString &column) {
                                         return columnCaption(column);
                                     }))
        rereadCardPatient();
}

void PatientCardEditor::rereadCardPatient()
{
    try {
        const qlonglong patId = PatientRecord::idOf(txtPatID->text());
        db::Dataset stored(&m_globals.FDMyCN,
                           QStringLiteral("Select * From Patients Where PatID=:PatID"));
        stored.setParam(QStringLiteral("PatID"), patId);
        stored.open();
        if (stored.currentRow() < 0)
            return;
        const PatientRecord::Boxes read = PatientRecord::fromRow(stored);
        setBoxes(read);
        showPhoto(read.picFileName);
        rememberFilledBoxes();
        setWindowTitle(QStringLiteral("Patient Card :") + shownName());
        // The list and the windows that follow it show the patient as stored too.
        if (listShowsCardPatient()) {
            QScopedValueRollback<bool> quiet(CardSaving, true);
            m_globals.FDQueryPatients.refresh();
        }
    } catch (const std::exception &error) {
        ErrorReporter::show(this, error);
    }
}

void PatientCardEditor::CmdDeleteClick()
{
    if (!Prompts::instance().confirm(
            this,
            QStringLiteral(" Delete Patient Card Will Delete All Patients Works ...\r\n")
                + shownName(),
            kCaption))
        return;
    qlonglong patId = 0;
    try {
        patId = PatientRecord::idOf(txtPatID->text());
        PatientRecord::remove(m_globals.FDMyCN, patId);
    } catch (const PatientRecord::InputError &error) {
        Prompts::instance().message(this, error.text(), kCaption, Prompts::Icon::Warning);
        return;
    } catch (const std::exception &error) {
        // Nothing was deleted: the statements run all or none.
        ErrorReporter::show(this, error);
        return;
    }
    // The list loses the patient, and the card goes on with a new one. Reading the row the list
    // lands on meanwhile would stamp a patient nobody chose.
    try {
        QScopedValueRollback<bool> quiet(CardSaving, true);
        m_globals.FDQueryPatients.refresh();
        m_globals.FDQueryPatients.last();
        startNewPatient();
    } catch (const std::exception &) {
    }
    setWindowTitle(kCaption);
}

void PatientCardEditor::CmdDentalClick()
{
    if (!Prompts::instance().confirm(
            this, QStringLiteral("Correct Dental Chart .... \r\n") + shownName(), kCaption))
        return;
    try {
        const qlonglong patId = PatientRecord::idOf(txtPatID->text());
        if (patId >= 1)
            PatientRecord::correctChart(m_globals.FDMyCN, patId);
    } catch (const std::exception &) {
    }
}

// ---------------------------------------------------------------- typing not saved

bool PatientCardEditor::hasUnsavedEdits() const
{
    // Compared with what the card filled in, not with the list's current row: the list may
    // already be on another patient.
    PatientRecord::Boxes shown = boxes();
    shown.age = m_filledBoxes.age; // not stored: it only sets the birth date
    shown.patId = m_filledBoxes.patId;
    // A new patient with nothing but its proposed number is untouched.
    if (PatientRecord::isNew(m_filledBoxes.patId))
        shown.patNo = m_filledBoxes.patNo;
    return shown != m_filledBoxes;
}

bool PatientCardEditor::listShowsCardPatient() const
{
    const db::Dataset &patients = m_globals.FDQueryPatients;
    const int row = patients.currentRow();
    if (!patients.isActive() || row < 0)
        return false;
    if (PatientRecord::isNew(txtPatID->text()))
        return patients.state() == db::Dataset::State::Insert
               || patients.rowStatus(row) == db::Dataset::RowStatus::Inserted;
    bool ok = false;
    const qlonglong listed = db::SqlValue::toInt(patients.value(QStringLiteral("PatID")), &ok);
    return ok && listed == PatientRecord::idOf(txtPatID->text());
}

void PatientCardEditor::settleMoveAway()
{
    if (CardSaving || m_settling || listShowsCardPatient())
        return;
    if (!hasUnsavedEdits()) {
        DataSourcePatientsDataChange();
        return;
    }
    db::Dataset &patients = m_globals.FDQueryPatients;
    const QVariant target = patients.currentRow() >= 0 ? patients.value(QStringLiteral("PatID"))
                                                       : QVariant();
    bool settled = false;
    {
        QScopedValueRollback<bool> settling(m_settling, true);
        settled = settleUnsavedEdits(QStringLiteral("The card is about to show another patient."));
    }
    if (!settled) {
        returnToCardPatient();
        return;
    }
    // Saving a new patient read the list again: the card goes on to the patient the user moved to.
    try {
        QScopedValueRollback<bool> quiet(CardSaving, true);
        if (!db::SqlValue::isNull(target)
            && db::SqlValue::toInt(patients.value(QStringLiteral("PatID"))) != target.toLongLong())
            patients.locate(QStringLiteral("PatID"), target);
    } catch (const std::exception &) {
    }
    DataSourcePatientsDataChange();
}

void PatientCardEditor::returnToCardPatient()
{
    db::Dataset &patients = m_globals.FDQueryPatients;
    // The card already shows the patient and the typing; only the list and its followers move.
    QScopedValueRollback<bool> quiet(CardSaving, true);
    try {
        if (PatientRecord::isNew(txtPatID->text())) {
            // The new patient's row is still in the list, not saved.
            for (int row = 0; row < patients.rowCount(); ++row) {
                if (patients.rowStatus(row) == db::Dataset::RowStatus::Inserted) {
                    patients.moveTo(row);
                    return;
                }
            }
            patients.append();
            return;
        }
        const qlonglong patId = PatientRecord::idOf(txtPatID->text());
        if (!patients.locate(QStringLiteral("PatID"), patId))
            patients.reopenAt(TfrmGlobals::patientsSql(), QStringLiteral("PatID"), patId);
    } catch (const std::exception &) {
    }
}

bool PatientCardEditor::settleUnsavedEdits(const QString &what)
{
    if (!hasUnsavedEdits())
        return true;
    const QString name = shownName().trimmed();
    const QString text
        = QStringLiteral("The changes typed on the patient card%1 are not saved.\n%2\n\nSave "
                         "them first?")
              .arg(name.isEmpty() ? QString() : QStringLiteral(" for ") + name, what);
    switch (Prompts::instance().askSave(this, text, kCaption)) {
    case Prompts::SaveChoice::Discard:
        setBoxes(m_filledBoxes);
        showPhoto(m_filledBoxes.picFileName);
        return true;
    case Prompts::SaveChoice::Cancel:
        return false;
    case Prompts::SaveChoice::Save:
        break;
    }
    return saveShowingWhy();
}
