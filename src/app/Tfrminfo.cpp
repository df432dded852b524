/*
 * Builds and runs the clinic information window: one line edit per row of kBoxes, the logo path
 * and picture, the lock check box, and a grid of clinics. The record is read into the boxes by
 * readRecord when the window is shown by the program, and CmdSaveClick hands the boxes to
 * ClinicRecord::save together with m_readId and m_asRead, the ID and values as last read. A
 * StaleRowError from that save goes to offerReread, which can read the record again. The clinic
 * grid writes a row when it is posted, and its delete button goes through deleteClinic's checks
 * first. Print and Design load the template under the report root and pass it to m_runReport.
 */
#include "Tfrminfo.h"

#include "core/ErrorReporter.h"
#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"

#include "db/SqlValue.h"
#include "db/StaleRowError.h"
#include "reports/Report.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/Prompts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One box of the clinic record: the TableSchool column it shows and the caption of its form row.
struct BoxDef
{
    const char *column;
    const char *caption;
};

// The order here is the order of the rows on screen and of boxColumns(); offerReread's captions
// come from this table too, so a column added here gets its caption there without another change.
constexpr BoxDef kBoxes[] = {
    {"SchoolName", "Clinic Name"},
    {"SchoolManager", "Dr Name"},
    {"City", "City"},
    {"Address", "Address"},
    {"Phone", "Phone"},
    {"Mobile", "Mobile"},
    {"Email", "Email"},
    {"Facebook", "Facebook"},
    {"RaidName", "Currency"},
};

// Throws DbError when frmGlobals is null; the default constructor calls this before any widget is
// made, so a closed database ends the construction with no window. clinicInUse is the ID parameter
// of the shared FDQueryClinic, which deleteClinic refuses to delete.
Tfrminfo::Context sharedContext()
{
    if (!frmGlobals)
        throw db::DbError(QStringLiteral("The database is not open."));
    Tfrminfo::Context context;
    context.conn = &frmGlobals->FDMyCN;
    context.sharedSchool = &frmGlobals->FDQuerySchool;
    context.reportRoot = LoginContext::instance().ReportRoot;
    context.clinicInUse = frmGlobals->FDQueryClinic.param(QStringLiteral("ID"));
    return context;
}

} // namespace

// Delegates, so both constructors build the window the same way and differ only in where the
// context comes from.
Tfrminfo::Tfrminfo(QWidget *parent) : Tfrminfo(sharedContext(), parent) {}

// The members start in the order the header declares them, not in the order of this list; both
// datasets are declared before the widgets and m_context after them.
Tfrminfo::Tfrminfo(const Context &context, QWidget *parent)
    : QWidget(parent, Qt::Window),
      FDQueryinfo(context.conn, QStringLiteral("Select * From TableSchool Order By ID")),
      FDQueryClinic(context.conn, QStringLiteral("Select * From Clinic")),
      txtLogo(new QLineEdit(this)),
      imgLogo(new QLabel(this)),
      ChkLock(new QCheckBox(QStringLiteral("Do not change data after 24 hours"), this)),
      cxGrid1(new DbGrid(this)),
      DBNavigator1(new DbNavigator(this)),
      cxButton1(new QPushButton(QStringLiteral("Open Logo File"), this)),
      CmdSave(new QPushButton(QStringLiteral("Save"), this)),
      CmdPrint(new QPushButton(QStringLiteral("Print"), this)),
      CmdDesign(new QPushButton(QStringLiteral("Design"), this)),
      CmdClose(new QPushButton(QStringLiteral("Close"), this)),
      m_context(context)
{
    setObjectName(QStringLiteral("frminfo"));
    setWindowTitle(QStringLiteral("Clinic Info"));
    setLayoutDirection(Qt::RightToLeft);
    setAttribute(Qt::WA_DeleteOnClose);
    // The default runner shows the report itself; setReportRunner replaces it, and runReport only
    // ever calls m_runReport.
    m_runReport = [this](reports::Report &report, bool design) {
        if (design)
            report.design(this);
        else
            report.preview(this);
    };

    // The record is written by Save from the boxes, never through this dataset.
    FDQueryinfo.setReadOnly(true);
    // A clinic row is written as soon as it is posted, as in every grid of the program: held
    // for Save, it was lost without a word when the window was closed.
    FDQueryClinic.setUpdateTable(QStringLiteral("Clinic"), QStringLiteral("ID"));
    // Both datasets are open before the grid and navigator are bound to FDQueryClinic below.
    FDQueryinfo.open();
    FDQueryClinic.open();

    auto *form = new QFormLayout;
    // m_boxes maps each column to its edit, which box() looks up; each box's object name is "txt"
    // plus the column, e.g. "txtCity".
    for (const BoxDef &def : kBoxes) {
        auto *edit = new QLineEdit(this);
        const QString column = QLatin1String(def.column);
        edit->setObjectName(QStringLiteral("txt") + column);
        m_boxes[column] = edit;
        form->addRow(QLatin1String(def.caption), edit);
        // The currency hint gets a row of its own, straight under the Currency box and with no
        // caption.
        if (column == QLatin1String("RaidName")) {
            auto *hint = new QLabel(currencyHint(), this);
            hint->setObjectName(QStringLiteral("lblCurrencyHint"));
            form->addRow(QString(), hint);
        }
    }
    txtLogo->setObjectName(QStringLiteral("txtLogo"));
    form->addRow(QStringLiteral("Logo"), txtLogo);
    form->addRow(QString(), ChkLock);
    ChkLock->setObjectName(QStringLiteral("ChkLock"));

    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    // A fixed size keeps the label from growing to the picture; showLogo scales each picture into
    // this frame's contents.
    imgLogo->setFixedSize(170, 170);
    imgLogo->setFrameShape(QFrame::StyledPanel);
    imgLogo->setAlignment(Qt::AlignCenter);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    auto *logoBox = new QGroupBox(QStringLiteral("Logo"), this);
    auto *logoLayout = new QVBoxLayout(logoBox);
    logoLayout->addWidget(imgLogo, 0, Qt::AlignHCenter);
    logoLayout->addWidget(cxButton1);
    logoLayout->addStretch(1);

    auto *top = new QHBoxLayout;
    top->addLayout(form, 1);
    top->addWidget(logoBox);

    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setDataset(&FDQueryClinic);
    cxGrid1->setColumns({
        GridColumn::of(QStringLiteral("ID"), QStringLiteral("ID"), 60).integer().locked(),
        GridColumn::of(QStringLiteral("ClinicName"), QStringLiteral("ClinicName"), 260),
        GridColumn::of(QStringLiteral("ISDefoalt"), QStringLiteral("View In Scheduler"), 120)
            .check(),
    });
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setDataset(&FDQueryClinic);
    DBNavigator1->setGrid(cxGrid1);
    DBNavigator1->setButtons(DbNavigator::Insert | DbNavigator::Delete | DbNavigator::Post
                             | DbNavigator::Cancel);
    // The navigator's own handling of its Delete button is cut off first, so that a click runs
    // only deleteClinic, which triggers the delete itself once its checks pass.
    QToolButton *remove = DBNavigator1->button(DbNavigator::Delete);
    disconnect(remove, &QToolButton::clicked, DBNavigator1, nullptr);
    connect(remove, &QToolButton::clicked, this, [this] { deleteClinic(); });
    // Moving to another column of the clinic row writes the row.
    connect(cxGrid1->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // A clinic just appended waits for its name: posting it untouched would drop it.
                if (previous.isValid() && current.row() == previous.row()
                    && current.column() != previous.column() && cxGrid1->isEditing()
                    && !FDQueryClinic.isAppendedUntouched())
                    cxGrid1->post();
            });
    auto *clinics = new QGroupBox(QStringLiteral("Clinics"), this);
    auto *clinicsLayout = new QVBoxLayout(clinics);
    clinicsLayout->addWidget(DBNavigator1);
    clinicsLayout->addWidget(cxGrid1);

    CmdSave->setObjectName(QStringLiteral("CmdSave"));
    CmdPrint->setObjectName(QStringLiteral("CmdPrint"));
    CmdDesign->setObjectName(QStringLiteral("CmdDesign"));
    CmdClose->setObjectName(QStringLiteral("CmdClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CmdSave);
    buttons->addWidget(CmdPrint);
    buttons->addWidget(CmdDesign);
    buttons->addStretch(1);
    buttons->addWidget(CmdClose);

    // The bool results of the click handlers are not needed here; they report whether anything
    // changed.
    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(CmdSave, &QPushButton::clicked, this, [this] { CmdSaveClick(); });
    connect(CmdPrint, &QPushButton::clicked, this, [this] { CmdPrintClick(); });
    connect(CmdDesign, &QPushButton::clicked, this, [this] { CmdDesignClick(); });
    connect(CmdClose, &QPushButton::clicked, this, [this] { CmdCloseClick(); });

    // The clinic group takes the stretch, so growing the window gives the extra height to the
    // grid.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(clinics, 1);
    layout->addLayout(buttons);
    resize(760, 680);
}

// The grid and navigator are children that QWidget's destructor deletes, which runs after the
// dataset members are gone; unbinding them here keeps them from holding pointers to destroyed
// datasets.
Tfrminfo::~Tfrminfo()
{
    DBNavigator1->setDataset(nullptr);
    cxGrid1->setDataset(nullptr);
}

// The record's box columns in kBoxes order, e.g. "SchoolName" first and "RaidName" last.
QStringList Tfrminfo::boxColumns()
{
    QStringList columns;
    for (const BoxDef &def : kBoxes)
        columns.append(QLatin1String(def.column));
    return columns;
}

// The text shown under the Currency box, in the form row the constructor adds after it.
QString Tfrminfo::currencyHint()
{
    return QStringLiteral("جنيه    -   حنيهين   -   جنيهات   -    قرش     -   قرشين    -   قروش");
}

// Joins the fixed template path to the root: a root of "D:/Clinic" gives "D:/Clinic/Rep/00.fr3".
QString Tfrminfo::templatePath(const QString &reportRoot)
{
    return QDir(reportRoot).filePath(QStringLiteral("Rep/00.fr3"));
}

// A lookup in m_boxes: "City" gives its edit, while "SchoolLogo" or "ISCustSerial", which have
// widgets of their own, give null.
QLineEdit *Tfrminfo::box(const QString &column) const
{
    const auto found = m_boxes.find(column);
    return found == m_boxes.end() ? nullptr : found->second;
}

// Each name used here must be a column of kBoxes, since box() returns null for any other name and
// the text would then be read through a null pointer.
ClinicRecord Tfrminfo::record() const
{
    ClinicRecord record;
    record.SchoolName = box(QStringLiteral("SchoolName"))->text();
    record.SchoolManager = box(QStringLiteral("SchoolManager"))->text();
    record.City = box(QStringLiteral("City"))->text();
    record.Address = box(QStringLiteral("Address"))->text();
    record.Phone = box(QStringLiteral("Phone"))->text();
    record.Mobile = box(QStringLiteral("Mobile"))->text();
    record.Email = box(QStringLiteral("Email"))->text();
    record.Facebook = box(QStringLiteral("Facebook"))->text();
    record.RaidName = box(QStringLiteral("RaidName"))->text();
    record.SchoolLogo = txtLogo->text();
    record.ISCustSerial = ChkLock->isChecked();
    return record;
}

// Fills the same widgets that record() reads, so showing a record and reading it back gives the
// same values; the logo picture follows the path.
void Tfrminfo::showRecord(const ClinicRecord &record)
{
    box(QStringLiteral("SchoolName"))->setText(record.SchoolName);
    box(QStringLiteral("SchoolManager"))->setText(record.SchoolManager);
    box(QStringLiteral("City"))->setText(record.City);
    box(QStringLiteral("Address"))->setText(record.Address);
    box(QStringLiteral("Phone"))->setText(record.Phone);
    box(QStringLiteral("Mobile"))->setText(record.Mobile);
    box(QStringLiteral("Email"))->setText(record.Email);
    box(QStringLiteral("Facebook"))->setText(record.Facebook);
    box(QStringLiteral("RaidName"))->setText(record.RaidName);
    txtLogo->setText(record.SchoolLogo);
    ChkLock->setChecked(record.ISCustSerial);
    showLogo(record.SchoolLogo);
}

// An empty path, or a file that gives no picture, leaves an empty frame. Otherwise the picture is
// fitted into the frame keeping its proportions: one twice as wide as high fills the width and
// half the height.
void Tfrminfo::showLogo(const QString &path)
{
    const QPixmap picture = path.isEmpty() ? QPixmap() : QPixmap(path);
    if (picture.isNull()) {
        imgLogo->clear();
        return;
    }
    imgLogo->setPixmap(picture.scaled(imgLogo->contentsRect().size(), Qt::KeepAspectRatio,
                                      Qt::SmoothTransformation));
}

// Only a show asked for by the program reads the record again; a show from the system, such as
// restoring the window, keeps the boxes.
void Tfrminfo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restoring a minimised window is a show from the system; what was typed stays.
    if (!event->spontaneous())
        FormShow();
}

// Any error reading the record is swallowed, so opening the window never fails on it.
void Tfrminfo::FormShow()
{
    try {
        readRecord();
    } catch (...) {
        // The boxes stay as they are; Save reports what is wrong with the database.
    }
}

// Closing and opening again runs the query anew, so rows written at another desk are seen.
// m_readId is the first row's ID, or an invalid QVariant when TableSchool holds no row; Save sends
// both it and m_asRead.
void Tfrminfo::readRecord()
{
    FDQueryinfo.close();
    FDQueryinfo.open();
    m_asRead = ClinicRecord::fromDataset(FDQueryinfo);
    m_readId = FDQueryinfo.isEmpty() ? QVariant() : FDQueryinfo.value(0, QStringLiteral("ID"));
    showRecord(m_asRead);
}

// Maps a column named in the stale error to its caption on screen, ignoring letter case: "city"
// gives "City", "SchoolLogo" gives "Logo", ISCustSerial gives the check box's text, and any other
// column is shown by its own name.
void Tfrminfo::offerReread(const db::StaleRowError &stale)
{
    const auto caption = [this](const QString &column) {
        for (const BoxDef &def : kBoxes) {
            if (column.compare(QLatin1String(def.column), Qt::CaseInsensitive) == 0)
                return QString::fromLatin1(def.caption);
        }
        if (column.compare(QLatin1String("SchoolLogo"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Logo");
        if (column.compare(QLatin1String("ISCustSerial"), Qt::CaseInsensitive) == 0)
            return ChkLock->text();
        return column;
    };
    // A deleted row and a changed row get different questions; only a changed row lists what it
    // holds now.
    const QString question
        = stale.isGone()
              ? QStringLiteral("The clinic record was deleted in another window or at another "
                               "desk, so nothing was written.\n\nRead the clinic record again as "
                               "it is stored now? Your changes are dropped. (No keeps your "
                               "typing.)")
              : QStringLiteral("The clinic record was changed in another window or at another "
                               "desk after you read it, so nothing was written.\nIt now holds: "
                               "%1.\n\nRead it again as it is stored now? Your changes to it "
                               "are dropped. (No keeps your typing.)")
                    .arg(stale.storedText(caption));
    // No leaves the boxes and m_asRead as they are, so a later Save is refused again for the same
    // reason.
    if (!Prompts::instance().confirm(this, question, windowTitle(), Prompts::Icon::Warning))
        return;
    // An error while reading again is reported by the guard rather than thrown out of the click.
    ErrorReporter::guard(this, [this] { readRecord(); });
}

// Shows the file dialog; an empty result means it was cancelled and nothing changes.
bool Tfrminfo::cxButton1Click()
{
    const QString chosen = Prompts::instance().openFileName(
        this, QStringLiteral("Open Logo File"), {},
        QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif *.ico);;All files (*)"));
    if (chosen.isEmpty())
        return false;
    QString copy;
    try {
        // copyLogo copies the chosen picture under the report root and calls back here when a
        // different picture of the same name is already there; the user's answer decides whether
        // it is replaced.
        copy = ClinicRecord::copyLogo(chosen, m_context.reportRoot, [this](const QString &path) {
            return Prompts::instance().confirm(
                this,
                QStringLiteral("The logo archive already holds another picture named %1.\n"
                               "Replace it?")
                    .arg(path),
                windowTitle());
        });
    } catch (const std::exception &error) {
        showError(ErrorReporter::textOf(error));
        return false;
    }
    // An empty copy means no copy was made, for example when the replacement was declined; the
    // path box keeps its old value.
    if (copy.isEmpty())
        return false;
    // Only the path box and the picture change here; the record is not written until Save.
    txtLogo->setText(copy);
    showLogo(copy);
    return true;
}

// Returns false when nothing was stored: the clinic row would not post, the record changed or went
// elsewhere, or the save failed.
bool Tfrminfo::CmdSaveClick()
{
    // A clinic row still being typed is written first.
    if (!cxGrid1->post())
        return false;
    try {
        // m_readId and m_asRead tell the save which row and which values the boxes started from.
        ClinicRecord::save(*m_context.conn, record(), m_readId, m_asRead, &FDQueryClinic);
    } catch (const db::StaleRowError &stale) {
        offerReread(stale);
        return false;
    } catch (const std::exception &error) {
        showError(ErrorReporter::textOf(error));
        return false;
    }
    // Stored: the boxes show the record as it is stored now, what another desk changed in the
    // other boxes too, and reports read it from now on.
    ErrorReporter::guard(this, [this] {
        // The save has already gone through here, so an error while reading again is only reported
        // and the result stays true.
        readRecord();
        // The shared record is refreshed only when it is open.
        if (m_context.sharedSchool && m_context.sharedSchool->isActive())
            m_context.sharedSchool->refresh();
    });
    return true;
}

// Every failure, from loading the template to showing the report, is swallowed, and the window
// stays as it was.
void Tfrminfo::runReport(bool design)
{
    try {
        reports::Report report;
        report.loadFromFile(templatePath(m_context.reportRoot));
        report.setDataset(QStringLiteral("frxDBDataset1"), &FDQueryinfo);
        report.setDataset(QStringLiteral("frxDBDatasetClinic"), &FDQueryinfo);
        // The logo comes from the stored record, not from the path box, so a logo chosen but not
        // saved is not in the report; with no stored path Picture2 is left unchanged.
        const QString logo = ClinicRecord::fromDataset(FDQueryinfo).SchoolLogo;
        if (!logo.isEmpty())
            report.setPicture(QStringLiteral("Picture2"), logo);
        m_runReport(report, design);
    } catch (...) {
        // A report that cannot be made leaves the window as it was.
    }
}

void Tfrminfo::CmdPrintClick()
{
    runReport(false);
}

void Tfrminfo::CmdDesignClick()
{
    runReport(true);
}

void Tfrminfo::CmdCloseClick()
{
    close();
}

// DbGrid::postAll posts the rows still being typed in the grids of this window; when it returns
// false the event is ignored, so the window stays open with the typing in place.
void Tfrminfo::closeEvent(QCloseEvent *event)
{
    if (!DbGrid::postAll(this)) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Returns false when there is no current row or the delete is refused; otherwise it returns the
// navigator's delete result.
bool Tfrminfo::deleteClinic()
{
    if (FDQueryClinic.currentRow() < 0)
        return false;
    // A row still being typed is only dropped.
    if (FDQueryClinic.state() != db::Dataset::State::Insert) {
        const QVariant id = FDQueryClinic.value(QStringLiteral("ID"));
        const QString name = FDQueryClinic.value(QStringLiteral("ClinicName")).toString();
        QString refusal;
        try {
            // The checks run in order and the first that applies gives the refusal. With
            // clinicInUse 3 and a current row of ID 3 the first check refuses; an invalid
            // clinicInUse skips it.
            if (m_context.clinicInUse.isValid()
                && db::SqlValue::toInt(id) == db::SqlValue::toInt(m_context.clinicInUse))
                refusal = QStringLiteral("The clinic \"%1\" is the one you are logged in to, so "
                                         "it cannot be deleted. Log in to another clinic first.")
                              .arg(name);
            else if (db::SqlValue::toInt(m_context.conn->scalar(
                         QStringLiteral("Select Count(*) From Clinic Where ID <> :ID"),
                         {{QStringLiteral("ID"), id}}))
                     == 0)
                refusal = QStringLiteral("The clinic \"%1\" is the last one, so it cannot be "
                                         "deleted: nobody could log in without a clinic.")
                              .arg(name);
            else if (const qlonglong entries = db::SqlValue::toInt(m_context.conn->scalar(
                         QStringLiteral("Select Count(*) From Accounts Where ClinicID = :ID"),
                         {{QStringLiteral("ID"), id}})))
                refusal = QStringLiteral("The clinic \"%1\" cannot be deleted: %2 entries of the "
                                         "accounts were made in it, and they would name a clinic "
                                         "that no longer exists.")
                              .arg(name)
                              .arg(entries);
        } catch (const std::exception &error) {
            // A failed count becomes the refusal itself, so a query error also stops the delete
            // and is shown in the same warning.
            refusal = ErrorReporter::textOf(error);
        }
        if (!refusal.isEmpty()) {
            Prompts::instance().message(this, refusal, windowTitle(), Prompts::Icon::Warning);
            return false;
        }
    }
    // Only after every check passes does the navigator delete the row.
    return DBNavigator1->trigger(DbNavigator::Delete);
}

// Errors are shown as critical messages with the window's title.
void Tfrminfo::showError(const QString &text)
{
    Prompts::instance().message(this, text, windowTitle(), Prompts::Icon::Critical);
}
