/*
 * Lists one kind of record for a bound patient in a grid and edits one of them in boxes below it.
 * start opens the patient row and the records, and with Binding::FollowsCard the window follows
 * the shared patient card. Before it moves, it posts or settles anything typed for the previous
 * patient. NewRecord (today's dates, empty values) and ReadRecord (the current row) fill the
 * boxes, and each fill ends with a boxTexts snapshot in m_filledBoxes. A save re-reads the patient
 * through boundPatient and calls writeRow inside one transaction, and a stale-row conflict goes to
 * StaleRecordPrompt. txtID holds the ID of the record being edited, with "0" or empty meaning a
 * new one.
 */
#include "SingleRecordEditor.h"

#include "widgets/StaleRecordPrompt.h"

#include "core/ErrorReporter.h"
#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "db/DbError.h"
#include "db/GuardedUpdate.h"
#include "db/SqlValue.h"
#include "db/StaleRowError.h"
#include "db/Statement.h"
#include "reports/Report.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/LayoutStore.h"
#include "widgets/Prompts.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A blank name shows as "-" so the prompt still names the patient by number, e.g. "- (No. 17)".
QString described(const PatientRef &patient)
{
    const QString name = patient.name.trimmed();
    return QStringLiteral("%1 (No. %2)")
        .arg(name.isEmpty() ? QStringLiteral("-") : name)
        .arg(patient.patNo);
}

} // namespace

// Only builds widgets; no query is opened and no parameter set until start().
SingleRecordEditor::SingleRecordEditor(TfrmGlobals &globals, const Definition &definition,
                                       const PatientRef &patient, Binding binding,
                                       bool newRecordMode, QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_globals(globals),
      m_definition(definition),
      m_patient(patient),
      m_binding(binding),
      m_newRecordMode(newRecordMode),
      FDQueryPatient(&globals.FDMyCN, QStringLiteral("Select * From Patients Where PatID=:PatID")),
      FDQuery1(&globals.FDMyCN, definition.rowsSql)
{
    setWindowTitle(definition.caption);
    resize(720, 520);

    auto *grpGrid = new QGroupBox(this);
    grpGrid->setObjectName(QStringLiteral("grpGrid"));
    m_grid = new DbGrid(grpGrid);
    m_grid->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    m_grid->setDataset(&FDQuery1);
    m_grid->setColumns(definition.columns);
    m_navigator = new DbNavigator(grpGrid);
    m_navigator->setObjectName(QStringLiteral("cxDBNavigator1"));
    m_navigator->setDataset(&FDQuery1);
    m_navigator->setGrid(m_grid);
    m_navigator->setButtons(DbNavigator::First | DbNavigator::Prior | DbNavigator::Next
                            | DbNavigator::Last | DbNavigator::Insert | DbNavigator::Delete
                            | DbNavigator::Refresh);
    auto *gridLayout = new QVBoxLayout(grpGrid);
    gridLayout->addWidget(m_grid, 1);
    gridLayout->addWidget(m_navigator);

    auto *grpEdit = new QGroupBox(this);
    grpEdit->setObjectName(QStringLiteral("grpEdit"));
    m_boxArea = new QWidget(grpEdit);
    txtID = new QLineEdit(grpEdit);
    txtID->setObjectName(QStringLiteral("txtID"));
    txtID->setVisible(false);
    auto *editLayout = new QVBoxLayout(grpEdit);
    editLayout->addWidget(m_boxArea, 1);
    editLayout->addWidget(txtID);

    const auto button = [this](const char *name, const QString &caption) {
        auto *made = new QPushButton(caption, this);
        made->setObjectName(QLatin1String(name));
        return made;
    };
    m_save = button("CmdSave", QStringLiteral("Save"));
    m_saveNew = button("CmdSaveNew", QStringLiteral("Save New"));
    m_print = button("cmdPrint", QStringLiteral("Print"));
    m_design = button("CmdDesign", QStringLiteral("Design"));
    m_close = button("CmdClose", QStringLiteral("Close"));

    // The layout store is given AppFolder and formId; restore runs in start, once the rows are
    // open.
    m_layouts = new LayoutStore(LoginContext::instance().AppFolder, definition.formId, this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_layouts->makeButtons(this));
    buttons->addStretch(1);
    for (QPushButton *made : {m_save, m_saveNew, m_print, m_design, m_close})
        buttons->addWidget(made);

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(grpGrid, 1);
    bodyLayout->addWidget(grpEdit);
    m_layouts->setGrid(m_grid);
    m_layouts->setContainer(body);
    m_layouts->addGroup(grpGrid);
    m_layouts->addGroup(grpEdit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(body, 1);
    layout->addLayout(buttons);

    connect(m_save, &QPushButton::clicked, this, &SingleRecordEditor::CmdSaveClick);
    connect(m_saveNew, &QPushButton::clicked, this, &SingleRecordEditor::CmdSaveNewClick);
    connect(m_print, &QPushButton::clicked, this, &SingleRecordEditor::CmdPrintClick);
    connect(m_design, &QPushButton::clicked, this, &SingleRecordEditor::CmdDesignClick);
    // Close goes through closeEvent, so unsaved typing is settled there as well.
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // A row appended in the grid gets the bound patient and today's date at once.
    connect(m_grid, &DbGrid::rowAppended, this, &SingleRecordEditor::fillAppendedRow);
    connect(m_grid, &DbGrid::currentRowChanged, this, &SingleRecordEditor::updateRowCommands);
    // After a re-bind the grid's current row is not in the boxes; a click on it loads it.
    connect(m_grid->view(), &QAbstractItemView::clicked, this, [this] {
        // The ID check skips a reload when the boxes already hold the clicked row, so what is
        // typed there stays.
        if (FDQuery1.currentRow() >= 0
            && txtID->text() != FDQuery1.value(QStringLiteral("ID")).toString())
            onRowsChanged();
    });
}

SingleRecordEditor::~SingleRecordEditor()
{
    // The rows go before the child widgets that show them.
    m_navigator->setDataset(nullptr);
    m_grid->setDataset(nullptr);
}

void SingleRecordEditor::start()
{
    // Connected here rather than in the constructor, so building the window loads no row into the
    // boxes.
    connect(&FDQuery1, &db::Dataset::currentChanged, this, &SingleRecordEditor::onRowsChanged);
    // Rows typed into the grid are refused like a "Save" once the patient is deleted.
    FDQuery1.setPostCheck([this] {
        try {
            boundPatient();
        } catch (const Refusal &refusal) {
            // Rethrown as db::DbError so the post fails with the refusal's text and the grid row
            // is not written.
            throw db::DbError(refusal.text());
        }
    });
    // Both queries get the same patient before either is opened.
    FDQueryPatient.setParam(QStringLiteral("PatID"), m_patient.patId);
    FDQuery1.setParam(QStringLiteral("PatID"), m_patient.patId);
    readPatientRow();
    // A failed open is reported, and the window still comes up without rows.
    try {
        FDQuery1.open();
    } catch (const std::exception &error) {
        report(ErrorReporter::textOf(error));
    }
    // A window bound any other way keeps its patient when the card moves.
    if (m_binding == Binding::FollowsCard)
        connect(&m_globals.FDQueryPatients, &db::Dataset::currentChanged, this,
                &SingleRecordEditor::followCard);
    m_layouts->restore();
    updateRowCommands();
}

void SingleRecordEditor::updateRowCommands()
{
    // "Print" prints the selected record: with every row hidden there is none.
    m_print->setEnabled(m_grid->hasCurrentRow());
}

void SingleRecordEditor::readPatientRow()
{
    try {
        // Close and open read the row again with the current :PatID; showPatient runs even when
        // the read failed.
        FDQueryPatient.close();
        FDQueryPatient.open();
    } catch (const std::exception &error) {
        report(ErrorReporter::textOf(error));
    }
    showPatient();
}

void SingleRecordEditor::followCard()
{
    // The card moved while the question about the typing is open: once answered, the window
    // goes to wherever the card is then.
    if (m_asking)
        return;
    PatientRef now = PatientRef::fromCurrent(m_globals.FDQueryPatients);
    if (now.patId == m_patient.patId) {
        // The same patient read again (saved on the card, say): what is typed stays.
        if (now.isValid())
            readPatientRow();
        return;
    }
    // A row typed into the grid is written for its own patient, as moving off it would write
    // it; one refused (the message says why) keeps the window with that patient.
    if ((FDQuery1.state() == db::Dataset::State::Insert
         || FDQuery1.state() == db::Dataset::State::Edit)
        && !m_grid->post())
        return;
    // Typing left in a window the user closed was given up with it.
    if (isVisible() && hasUnsavedTyping()) {
        {
            // m_asking is true only while the question is open, so card moves during it are
            // ignored and handled once, below.
            const QScopedValueRollback asking(m_asking, true);
            if (!settleTyping())
                return;
        }
        // The card may have moved again during the question, even back to this patient, in which
        // case the window is not re-bound.
        now = PatientRef::fromCurrent(m_globals.FDQueryPatients);
        if (now.patId == m_patient.patId)
            return;
    }
    bindTo(now);
}

// True when the window may move on. Typing for no patient is discarded on Yes. For a saved
// patient, No discards the typing and Yes saves it first. False when the discard is declined or
// the save fails.
bool SingleRecordEditor::settleTyping()
{
    // The card may pass other rows on its way (a save or a delete reads the list again), so
    // the questions name only the patient the typing is for.
    const QString window = windowTitle();
    if (!m_patient.isValid()) {
        return Prompts::instance().confirm(
            this, QStringLiteral("\"%1\": what is typed here belongs to no saved patient and "
                                 "cannot be saved.\nDiscard it? (No keeps it here, without a "
                                 "patient.)")
                      .arg(window));
    }
    const QString owner = described(m_patient);
    if (!Prompts::instance().confirm(
            this, QStringLiteral("\"%1\": what is typed for %2 is not saved, and the patient "
                                 "card has moved to another patient.\nSave it for %2 first? "
                                 "(No discards it.)")
                      .arg(window, owner)))
        return true;
    if (CmdSaveClick())
        return true;
    Prompts::instance().message(
        this, QStringLiteral("\"%1\" stays with %2 and keeps what was typed.").arg(window, owner),
        window, Prompts::Icon::Warning);
    return false;
}

// Three answers where settleTyping has two: Cancel keeps the window open, Discard closes it, and
// Save closes it only when the save succeeds.
bool SingleRecordEditor::settleTypingBeforeClose()
{
    if (!hasUnsavedTyping())
        return true;
    const QString window = windowTitle();
    if (!m_patient.isValid()) {
        return Prompts::instance().confirm(
            this, QStringLiteral("\"%1\": what is typed here belongs to no saved patient and "
                                 "cannot be saved.\nDiscard it and close? (No keeps it here.)")
                      .arg(window));
    }
    switch (Prompts::instance().askSave(
        this,
        QStringLiteral("\"%1\": what is typed for %2 is not saved.\nSave it before closing?")
            .arg(window, described(m_patient)),
        window)) {
    case Prompts::SaveChoice::Save:
        return CmdSaveClick(); // a save that fails has said why; the window stays with it
    case Prompts::SaveChoice::Discard:
        return true;
    case Prompts::SaveChoice::Cancel:
        break;
    }
    return false;
}

void SingleRecordEditor::closeEvent(QCloseEvent *event)
{
    if (settleTypingBeforeClose())
        QWidget::closeEvent(event);
    else
        event->ignore();
}

void SingleRecordEditor::bindTo(const PatientRef &patient)
{
    m_patient = patient;
    FDQueryPatient.setParam(QStringLiteral("PatID"), patient.patId);
    FDQuery1.setParam(QStringLiteral("PatID"), patient.patId);
    readPatientRow();
    {
        // While the records are reopened, onRowsChanged does nothing, so the new patient's first
        // row is not loaded into the boxes; a click on a grid row loads it later.
        const QScopedValueRollback guard(m_rebinding, true);
        try {
            FDQuery1.close();
            FDQuery1.open();
        } catch (const std::exception &error) {
            report(ErrorReporter::textOf(error));
        }
    }
    // Nothing of the previous patient's record may be saved for this one.
    txtID->setText(QStringLiteral("0"));
    NewRecord();
}

QStringList SingleRecordEditor::boxTexts() const
{
    // Date and spin boxes and editable lists type into a line edit of their own.
    QStringList texts;
    // findChildren searches the whole tree under m_boxArea, so boxes in nested widgets count, and
    // the inner line edit of a date or spin box is found there too.
    for (const QObject *box : m_boxArea->findChildren<QObject *>()) {
        if (const auto *line = qobject_cast<const QLineEdit *>(box))
            texts << line->text();
        else if (const auto *text = qobject_cast<const QPlainTextEdit *>(box))
            texts << text->toPlainText();
        else if (const auto *list = qobject_cast<const QComboBox *>(box))
            texts << list->currentText();
    }
    return texts;
}

void SingleRecordEditor::report(const QString &text)
{
    Prompts::instance().message(this, text, windowTitle(), Prompts::Icon::Critical);
}

void SingleRecordEditor::onRowsChanged()
{
    // During bindTo the reopened rows must not reach the boxes.
    if (m_rebinding)
        return;
    // NewRecord resets the boxes first, so with no current row, or fields the row lacks, the boxes
    // show a new record.
    NewRecord();
    ReadRecord();
}

void SingleRecordEditor::ReadRecord()
{
    try {
        // With no current row the boxes keep what NewRecord put there, and txtID is left as it
        // was.
        if (FDQuery1.currentRow() >= 0) {
            const QVariant id = FDQuery1.value(QStringLiteral("ID"));
            txtID->setText(db::SqlValue::isNull(id) ? QString() : id.toString());
            QVariantMap read;
            for (const QString &field : FDQuery1.fieldNames())
                read.insert(field.toLower(), FDQuery1.value(field));
            m_asRead = std::move(read);
            readBoxes(FDQuery1);
        }
    } catch (const std::exception &error) {
        report(ErrorReporter::textOf(error));
    }
    // Taken even after a failed read, so the snapshot matches what the boxes show.
    m_filledBoxes = boxTexts();
}

void SingleRecordEditor::NewRecord()
{
    // With the read values forgotten, recordAsRead falls back to the stored row for the next save.
    m_asRead.reset();
    try {
        setDateBoxesToToday();
        clearValueBoxes();
    } catch (const std::exception &error) {
        report(ErrorReporter::textOf(error));
    }
    m_filledBoxes = boxTexts();
}

// Returns the bound patient's ID, number and name as stored now, or throws Refusal with the
// reason. SaveRecord, fillAppendedRow and the post check each turn the refusal into a message or a
// failed post.
SingleRecordEditor::Patient SingleRecordEditor::boundPatient()
{
    if (!m_patient.isValid())
        throw Refusal(QStringLiteral("Save the patient on the patient card first."));
    // Read again: the patient may have been renamed or deleted since the window was bound.
    FDQueryPatient.close();
    FDQueryPatient.open();
    const db::Dataset &patients = FDQueryPatient;
    if (patients.isEmpty())
        throw Refusal(QStringLiteral("The patient %1 no longer exists; nothing was saved.")
                          .arg(m_patient.name.trimmed()));
    bool noOk = false;
    Patient patient;
    patient.patId = m_patient.patId;
    patient.patNo = db::SqlValue::toInt(patients.value(QStringLiteral("PatNo")), &noOk);
    if (!noOk)
        throw Refusal(QStringLiteral("The patient has no patient number; give one on the "
                                     "patient card first."));
    const QVariant first = patients.value(QStringLiteral("FirstName"));
    const QVariant last = patients.value(QStringLiteral("LastName"));
    // If either name part is null the name is left empty instead of taking only one part.
    if (!db::SqlValue::isNull(first) && !db::SqlValue::isNull(last))
        patient.name = first.toString() + u' ' + last.toString();
    return patient;
}

// An id of 0 stands for a new record (Save New, an empty txtID, or a window just re-bound); any
// other id is the record to update.
bool SingleRecordEditor::SaveRecord(qlonglong id)
{
    qlonglong saved = 0;
    try {
        // The patient is read in the write's transaction: a patient deleted meanwhile gets
        // nothing.
        db::Transaction tx(m_globals.FDMyCN);
        saved = writeRow(m_globals.FDMyCN, id, boundPatient());
        tx.commit();
    } catch (const Refusal &refusal) {
        report(refusal.text());
        return false;
    } catch (const db::StaleRowError &error) {
        settleStaleRecord(id, error);
        return false;
    } catch (const std::exception &error) {
        report(ErrorReporter::textOf(error));
        return false;
    }
    // The row is written: what follows only shows it, and does not make the save fail.
    try {
        FDQuery1.refresh();
        // Goes to the saved row by its key, using writeRow's result, so the boxes show what was
        // just written.
        FDQuery1.locate(FDQuery1.keyField(), saved);
    } catch (const std::exception &) {
    }
    // Runs even when the refresh failed, reloading the boxes from whatever row is current.
    onRowsChanged();
    return true;
}

// Gives an update's guard the values the row had when it was read into the boxes, if those belong
// to this id; otherwise the row as stored now. The lookup lower-cases the column to match
// ReadRecord's keys.
std::function<QVariant(const QString &)>
SingleRecordEditor::recordAsRead(db::Connection &conn, const QString &table, qlonglong id) const
{
    if (m_asRead && db::SqlValue::toInt(m_asRead->value(QStringLiteral("id"))) == id) {
        const QVariantMap read = *m_asRead;
        return [read](const QString &column) { return read.value(column.toLower()); };
    }
    return db::GuardedUpdate::storedRow(conn, table, QStringLiteral("ID"), id);
}

void SingleRecordEditor::runUpdate(db::Connection &conn, const db::GuardedUpdate &update,
                                   const QString &table, qlonglong id)
{
    if (update.isEmpty())
        db::GuardedUpdate::storedRow(conn, table, QStringLiteral("ID"), id);
    else
        update.run(conn);
}

// Falls back to the column name itself when the grid shows the column without a caption or not at
// all; the match ignores case.
QString SingleRecordEditor::columnCaption(const QString &column) const
{
    for (const GridColumn &shown : m_definition.columns) {
        if (shown.field.compare(column, Qt::CaseInsensitive) == 0 && !shown.caption.isEmpty())
            return shown.caption;
    }
    return column;
}

void SingleRecordEditor::settleStaleRecord(qlonglong id, const db::StaleRowError &error)
{
    const QString record = QStringLiteral("The record %1 of \"%2\" for %3")
                               .arg(QString::number(id), windowTitle(), described(m_patient));
    // When the user does not choose to read again, the typing stays in the boxes and nothing is
    // re-read.
    if (!StaleRecordPrompt::readAgain(this, windowTitle(), record, error,
                                      [this](const QString &column) {
                                          return columnCaption(column);
                                      }))
        return;
    try {
        FDQuery1.refresh();
        if (!FDQuery1.locate(QStringLiteral("ID"), id))
            return; // no longer one of the rows listed here: the typing stays
    } catch (const std::exception &readError) {
        report(ErrorReporter::textOf(readError));
        return;
    }
    onRowsChanged();
}

bool SingleRecordEditor::CmdSaveClick()
{
    // An empty txtID counts as 0, a new record. Text that is not a whole number is refused before
    // anything is written.
    const QString text = txtID->text().trimmed();
    qlonglong id = 0;
    if (!text.isEmpty()) {
        bool ok = false;
        id = text.toLongLong(&ok);
        if (!ok) {
            report(QStringLiteral("\"%1\" is not a record number.").arg(text));
            return false;
        }
    }
    return SaveRecord(id);
}

void SingleRecordEditor::CmdSaveNewClick()
{
    // The result is not needed: SaveRecord has already reported any failure.
    SaveRecord(0);
}

QString SingleRecordEditor::templatePath() const
{
    // For formId 12 and ReportRoot "R:/", the template is "R:/Rep/12.fr3".
    return QDir(LoginContext::instance().ReportRoot)
        .filePath(QStringLiteral("Rep/%1.fr3").arg(m_definition.formId));
}

bool SingleRecordEditor::prepareReport(reports::Report &report, QString *error)
{
    QString why;
    // A load that fails without giving a reason still goes on, and the report is bound and used
    // without a template.
    if (!report.loadFromFile(templatePath(), &why) && !why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    bindReport(report);
    return true;
}

void SingleRecordEditor::bindReport(reports::Report &report)
{
    report.setDataset(QStringLiteral("frxDBDatasetPatients"), &FDQueryPatient);
    report.setDataset(QStringLiteral("frxDBDatasetClinic"), &m_globals.FDQueryClinic);
}

void SingleRecordEditor::CmdPrintClick()
{
    if (!m_grid->hasCurrentRow())
        return;
    reports::Report printed;
    QString error;
    if (!prepareReport(printed, &error)) {
        report(error);
        return;
    }
    printed.preview(this);
}

void SingleRecordEditor::CmdDesignClick()
{
    reports::Report designed;
    QString error;
    if (!prepareReport(designed, &error)) {
        report(error);
        return;
    }
    designed.design(this);
}

void SingleRecordEditor::fillAppendedRow()
{
    // A row typed into the grid belongs to the bound patient like one saved from the boxes,
    // and is dated today as a new record in the boxes is.
    try {
        // Each field is set only when the dataset has it, so a definition whose rows lack Date or
        // the patient columns still works.
        if (FDQuery1.hasField(QStringLiteral("Date")))
            FDQuery1.setValue(QStringLiteral("Date"), QDate::currentDate());
        const Patient patient = boundPatient();
        if (FDQuery1.hasField(QStringLiteral("PatID")))
            FDQuery1.setValue(QStringLiteral("PatID"), patient.patId);
        if (FDQuery1.hasField(QStringLiteral("PatNo")))
            FDQuery1.setValue(QStringLiteral("PatNo"), patient.patNo);
        if (FDQuery1.hasField(QStringLiteral("PatName")))
            FDQuery1.setValue(QStringLiteral("PatName"), patient.name);
    } catch (const Refusal &refusal) {
        // A refused patient cancels the appended row so nothing is posted for it; other errors
        // leave the row open for typing.
        FDQuery1.cancel();
        report(refusal.text());
    } catch (const std::exception &error) {
        report(ErrorReporter::textOf(error));
    }
}

void SingleRecordEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show loads anything; a window shown again keeps its boxes.
    if (m_shown)
        return;
    m_shown = true;
    if (m_newRecordMode) {
        // A new record is written today unless the user says otherwise, whatever row was read.
        txtID->setText(QStringLiteral("0"));
        NewRecord();
        return;
    }
    try {
        // Read fresh, and the last row becomes current, which loads it into the boxes through the
        // currentChanged connection made in start.
        FDQuery1.refresh();
        FDQuery1.last();
    } catch (const std::exception &error) {
        report(ErrorReporter::textOf(error));
    }
}
