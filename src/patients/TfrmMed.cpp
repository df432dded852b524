/*
 * Drives the prescription window over three datasets. The headers follow the patients dataset
 * through PatID, the lines follow the current header through its ID, and the catalogue stands
 * alone. cmbList holds the chosen header's ID, and moving FDQueryMedHed to that header is what
 * makes the lines show it. When the card moves to another patient, the date and note are reset and
 * that patient's newest prescription is chosen. Headers are created and removed through
 * m_prescriptions, and reports narrow the headers to the chosen one only while they run. Database
 * errors raised in the slots are shown as critical messages rather than passed on.
 */
#include "TfrmMed.h"

#include "core/ErrorReporter.h"
#include "core/LoginContext.h"
#include "core/StoredPatient.h"
#include "core/TfrmGlobals.h"
#include "widgets/RowNumberHeader.h"
#include "reports/Report.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/LayoutStore.h"
#include "widgets/LookupCombo.h"
#include "widgets/Prompts.h"

#include "db/DbError.h"
#include "db/SqlValue.h"

#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

using db::Dataset;

namespace {

// Shown by both grids when their dataset has no rows.
const QString emptyGridText = QStringLiteral("لايوجد سجلات للعرض");

// Runs as the argument of the delegating constructor, so with no shared data module the throw
// means no window is built at all.
TfrmMed::Context sharedContext()
{
    TfrmGlobals *globals = TfrmGlobals::instance();
    if (!globals)
        throw db::DbError(QStringLiteral("The database is not open."));
    const LoginContext &login = LoginContext::instance();
    TfrmMed::Context context;
    context.conn = &globals->FDMyCN;
    context.patients = &globals->FDQueryPatients;
    context.clinic = &globals->FDQuerySchool;
    context.appFolder = login.AppFolder;
    context.reportRoot = login.ReportRoot;
    context.drNo = login.CurrentDrNo;
    return context;
}

// Called while m_prescriptions is initialised, which comes after the three datasets in declaration
// order, so a context without a connection or patients dataset throws out of the constructor.
db::Connection &connectionOf(const TfrmMed::Context &context)
{
    if (!context.conn || !context.patients)
        throw db::DbError(QStringLiteral("The database is not open."));
    return *context.conn;
}

// The row indicator with the current row's number in bold.
class CurrentRowHeader : public RowNumberHeader
{
public:
    // The current-row signal repaints the header so the bold number moves with the current row.
    // The selection model is taken once here, so the view must already have its model; each grid
    // is given its dataset before its header is made.
    explicit CurrentRowHeader(QTableView *view) : RowNumberHeader(view), m_view(view)
    {
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, viewport(),
                qOverload<>(&QWidget::update));
    }

protected:
    // save and restore keep the bold font from reaching the sections painted after this one.
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        painter->save();
        if (m_view->currentIndex().isValid() && m_view->currentIndex().row() == logicalIndex) {
            QFont bold = painter->font();
            bold.setBold(true);
            painter->setFont(bold);
        }
        RowNumberHeader::paintSection(painter, rect, logicalIndex);
        painter->restore();
    }

private:
    QTableView *m_view;
};

// Keys compare as numbers, whether stored or typed.
bool sameKey(const QVariant &a, const QVariant &b)
{
    // Both sides must convert, so a Null or non-numeric value on either side is never the same
    // key, not even Null against Null.
    bool okA = false, okB = false;
    const qlonglong x = db::SqlValue::toInt(a, &okA);
    const qlonglong y = db::SqlValue::toInt(b, &okB);
    return okA && okB && x == y;
}

// The navigator sits above the grid, and the grid takes all spare height. The box has no parent
// until a layout takes it.
QWidget *gridWithNavigator(DbGrid *grid, DbNavigator *navigator)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(navigator);
    layout->addWidget(grid, 1);
    return box;
}

} // namespace

TfrmMed::TfrmMed(QWidget *parent) : TfrmMed(sharedContext(), parent) {}

// The datasets are built from context.conn before connectionOf checks it for m_prescriptions.
TfrmMed::TfrmMed(const Context &context, QWidget *parent)
    : QWidget(parent),
      FDQueryMedHed(context.conn,
                    QStringLiteral("Select * From MedHed Where PatID=:PatID Order By ID")),
      FDQueryMed(context.conn, QStringLiteral("Select * From Med where ListID=:ID")),
      FDQueryMainMed(context.conn, QStringLiteral("Select * From MainMed")),
      m_context(context),
      m_prescriptions(connectionOf(context))
{
    // An accepted close deletes the window, so closeEvent is the last chance to write typed rows
    // on that path; the destructor covers deletion without a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("the recipe"));
    // Headers are never edited in place: new ones come from m_prescriptions followed by a refresh.
    FDQueryMedHed.setUpdateTable(QStringLiteral("MedHed"), QStringLiteral("ID"));
    FDQueryMedHed.setReadOnly(true);
    // The PatID parameter is bound from the patients dataset's PatID, so the headers always are
    // the current patient's.
    FDQueryMedHed.setMaster(context.patients,
                            {{QStringLiteral("PatID"), QStringLiteral("PatID")}});
    FDQueryMed.setUpdateTable(QStringLiteral("Med"), QStringLiteral("ID"));
    // Connected before the lines follow their header: a line still being typed is written to
    // its own prescription first, or, when it cannot be (its patient deleted on the card), it
    // is dropped after saying why, so the lines and every window after them still follow.
    connect(&FDQueryMedHed, &Dataset::currentChanged, this, [this] {
        // Nothing to write unless the lines are open and a row is being inserted or edited.
        if (!FDQueryMed.isActive() || (FDQueryMed.state() != Dataset::State::Insert
                                       && FDQueryMed.state() != Dataset::State::Edit))
            return;
        if (!cxGrid2->post())
            cxGrid2->cancel();
    });
    // The lines' :ID parameter is the current header's ID, matched against ListID.
    FDQueryMed.setMaster(&FDQueryMedHed, {{QStringLiteral("ID"), QStringLiteral("ID")}});
    // The card may delete the patient while the lines are typed.
    FDQueryMed.setPostCheck([this] {
        StoredPatient::require(*m_context.conn,
                               db::SqlValue::toInt(FDQueryMed.value(QStringLiteral("PatID"))),
                               FDQueryMed.value(QStringLiteral("PatName")).toString());
    });
    FDQueryMainMed.setUpdateTable(QStringLiteral("MainMed"), QStringLiteral("ID"));
    // buildWindow must run first, because FormCreate uses the label, the date box and the layout
    // store.
    buildWindow();
    FormCreate();
}

TfrmMed::~TfrmMed()
{
    // Deleted without closing (the data file switched): what is still typed in a row is written
    // to the file it was typed in, as closing would write it.
    for (Dataset *rows : {&FDQueryMed, &FDQueryMainMed}) {
        if (rows->isActive()
            && (rows->state() == Dataset::State::Insert || rows->state() == Dataset::State::Edit))
            ErrorReporter::guard(this, [rows] { rows->post(); });
    }
    // The grids and the prescription box go before the datasets they show.
    delete m_body;
}

// Creates the widgets, binds each grid to its dataset and stacks the recipe group over the
// catalogue in a splitter. It also sets up the layout store and wires the signals.
void TfrmMed::buildWindow()
{
    lblPatient = new QLabel(this);
    lblPatient->setObjectName(QStringLiteral("lblPatient"));
    lblPatient->setStyleSheet(QStringLiteral("font-weight: bold"));
    cmbList = new LookupCombo(this);
    cmbList->setObjectName(QStringLiteral("cmbList"));
    cmbList->setMinimumWidth(80);
    CmbDate = new DateEdit(this);
    CmbDate->setObjectName(QStringLiteral("CmbDate"));
    txtNotes = new QLineEdit(this);
    txtNotes->setObjectName(QStringLiteral("txtNotes"));
    txtNotes->setMinimumWidth(200);
    CmdNew = new QPushButton(QStringLiteral("Add New recipe"), this);
    CmdNew->setObjectName(QStringLiteral("CmdNew"));
    CmdDelete = new QPushButton(QStringLiteral("Delete  recipe"), this);
    CmdDelete->setObjectName(QStringLiteral("CmdDelete"));
    cmdPrint = new QPushButton(QStringLiteral("Report Print"), this);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    CmdDesign = new QPushButton(QStringLiteral("Report Design"), this);
    CmdDesign->setObjectName(QStringLiteral("CmdDesign"));
    CmdClose = new QPushButton(QStringLiteral("Close"), this);
    CmdClose->setObjectName(QStringLiteral("CmdClose"));
    for (QPushButton *button : {CmdNew, CmdDelete, cmdPrint, CmdDesign, CmdClose})
        button->setAutoDefault(false);

    // The medicine catalogue.
    grdNumbers = new DbGrid;
    // Made without a parent; it ends up inside m_body, which the destructor deletes before the
    // datasets go.
    grdNumbers->setObjectName(QStringLiteral("grdNumbers"));
    grdNumbers->setColumns({
        GridColumn::of(QStringLiteral("MedNo"), QStringLiteral("Code"), 60),
        GridColumn::of(QStringLiteral("MedName"), QStringLiteral("Medicine Name"), 200),
        GridColumn::of(QStringLiteral("MedCom"), QStringLiteral("Type"), 90),
        GridColumn::of(QStringLiteral("MedDesc"), QStringLiteral("Instructions For Use"), 240),
        GridColumn::of(QStringLiteral("MedKind"), QStringLiteral("Kind"), 90),
        GridColumn::of(QStringLiteral("MedNotes"), QStringLiteral("Precautions of Use"), 240),
        GridColumn::of(QStringLiteral("ID")).hidden().locked(),
        GridColumn::of(QStringLiteral("VerNo")).hidden().integer(),
        GridColumn::of(QStringLiteral("verFlg")).hidden().integer(),
        GridColumn::of(QStringLiteral("DrNo")).hidden(),
        GridColumn::of(QStringLiteral("Posted")).hidden().check(),
        GridColumn::of(QStringLiteral("Checked")).hidden().check(),
        GridColumn::of(QStringLiteral("MainID")).hidden().integer(),
        GridColumn::of(QStringLiteral("PatNo")).hidden().integer(),
        GridColumn::of(QStringLiteral("PatName")).hidden(),
        GridColumn::of(QStringLiteral("Sub2")).hidden(),
        GridColumn::of(QStringLiteral("DispKind")).hidden(),
        GridColumn::of(QStringLiteral("Date")).hidden().date(),
    });
    grdNumbers->setEmptyText(emptyGridText);
    grdNumbers->setDataset(&FDQueryMainMed);
    // A double click adds the medicine to the prescription; typing edits the cell.
    grdNumbers->view()->setEditTriggers(grdNumbers->view()->editTriggers()
                                        & ~QAbstractItemView::DoubleClicked);
    new CurrentRowHeader(grdNumbers->view());
    navMainMed = new DbNavigator;
    navMainMed->setObjectName(QStringLiteral("navMainMed"));
    navMainMed->setGrid(grdNumbers);

    // The chosen prescription's lines.
    cxGrid2 = new DbGrid;
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setColumns({
        GridColumn::of(QStringLiteral("MedName"), QStringLiteral("Medicine Name"), 200),
        GridColumn::of(QStringLiteral("MedDesc"), QStringLiteral("Instructions For Use"), 260),
        GridColumn::of(QStringLiteral("Notes"), QStringLiteral("Precautions of Use"), 260),
        GridColumn::of(QStringLiteral("DispKind"), QStringLiteral("Kind"), 90),
        GridColumn::of(QStringLiteral("ID")).hidden().locked(),
        GridColumn::of(QStringLiteral("ListID")).hidden().integer(),
        GridColumn::of(QStringLiteral("PatID")).hidden().integer(),
        GridColumn::of(QStringLiteral("PatNo")).hidden().integer(),
        GridColumn::of(QStringLiteral("PatName")).hidden(),
        GridColumn::of(QStringLiteral("Date")).hidden().date(),
        GridColumn::of(QStringLiteral("DrNo")).hidden(),
        GridColumn::of(QStringLiteral("ListDate")).hidden().date(),
        GridColumn::of(QStringLiteral("Code")).hidden(),
        GridColumn::of(QStringLiteral("Posted")).hidden().check(),
        GridColumn::of(QStringLiteral("Checked")).hidden().check(),
        GridColumn::of(QStringLiteral("MainID")).hidden().integer(),
        GridColumn::of(QStringLiteral("Sub2")).hidden(),
    });
    cxGrid2->setEmptyText(emptyGridText);
    cxGrid2->setDataset(&FDQueryMed);
    new CurrentRowHeader(cxGrid2->view());
    navMed = new DbNavigator;
    navMed->setObjectName(QStringLiteral("navMed"));
    navMed->setGrid(cxGrid2);

    // Given no parent until the window's layout takes it below, and deleted by the destructor.
    m_body = new QSplitter(Qt::Vertical);
    m_body->setObjectName(QStringLiteral("lcmainGroup_Root"));
    auto *catalogue = new QGroupBox(QStringLiteral("Medicines"));
    catalogue->setObjectName(QStringLiteral("grpMedicines"));
    auto *catalogueLayout = new QVBoxLayout(catalogue);
    catalogueLayout->setContentsMargins(4, 4, 4, 4);
    catalogueLayout->addWidget(gridWithNavigator(grdNumbers, navMainMed));
    lcmainGroup1 = new QGroupBox(QStringLiteral("the recipe"));
    lcmainGroup1->setObjectName(QStringLiteral("lcmainGroup1"));
    auto *recipeLayout = new QVBoxLayout(lcmainGroup1);
    recipeLayout->setContentsMargins(4, 4, 4, 4);
    auto *recipeBar = new QHBoxLayout;
    recipeBar->addWidget(lblPatient);
    recipeBar->addSpacing(12);
    recipeBar->addWidget(new QLabel(QStringLiteral("the recipe No.")));
    recipeBar->addWidget(cmbList);
    recipeBar->addWidget(new QLabel(QStringLiteral("Date")));
    recipeBar->addWidget(CmbDate);
    recipeBar->addWidget(new QLabel(QStringLiteral("Note")));
    recipeBar->addWidget(txtNotes, 1);
    recipeLayout->addLayout(recipeBar);
    recipeLayout->addWidget(gridWithNavigator(cxGrid2, navMed), 1);
    m_body->addWidget(lcmainGroup1);
    m_body->addWidget(catalogue);
    // With stretch factors 2 and 3, the recipe group starts with two fifths of the spare height
    // and the catalogue with three fifths.
    m_body->setStretchFactor(0, 2);
    m_body->setStretchFactor(1, 3);

    // Layouts are kept under the app folder for FormID 5001, covering the catalogue grid, both
    // groups and the splitter. FormCreate restores them.
    m_layouts = new LayoutStore(m_context.appFolder, FormID, this);
    m_layouts->setGrid(grdNumbers);
    m_layouts->setContainer(m_body);
    m_layouts->addGroup(lcmainGroup1);
    m_layouts->addGroup(catalogue);
    m_layouts->addSplitter(m_body);
    // A click on the group's caption opens the customisation of the window's groups.
    lcmainGroup1->installEventFilter(this);

    auto *bar = new QHBoxLayout;
    bar->addWidget(CmdNew);
    bar->addWidget(CmdDelete);
    bar->addStretch();
    bar->addWidget(cmdPrint);
    bar->addWidget(CmdDesign);
    bar->addWidget(m_layouts->makeButtons(this));
    bar->addWidget(CmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(m_body, 1);

    // The combo's values are header IDs taken from FDQueryMedHed, so it offers only the current
    // patient's prescriptions.
    cmbList->setLookup(&FDQueryMedHed, QStringLiteral("ID"), QStringLiteral("ListID"));

    // A choice that no longer matches a header falls back to the newest prescription. The date and
    // note are then filled from whichever header ended up chosen.
    connect(cmbList, &QComboBox::activated, this, [this] {
        if (!choosePrescription(cmbList->value()))
            selectNewest();
        cmbListClick();
    });
    // The label is refreshed on every change, since card edits may change the name.
    // DataSourcePatientsDataChange reacts only when the patient itself changes.
    connect(m_context.patients, &Dataset::currentChanged, this, [this] {
        showPatient();
        try {
            DataSourcePatientsDataChange();
        } catch (const db::DbError &e) {
            showError(e.displayText());
        }
    });
    // Connected after the constructor's handler on the same signal, so a line still being typed is
    // written or dropped before the lines turn read-only.
    connect(&FDQueryMedHed, &Dataset::currentChanged, this, [this] {
        // Lines belong to a prescription; without one there is nothing to add them to.
        FDQueryMed.setReadOnly(FDQueryMedHed.currentRow() < 0);
        navMed->updateButtons();
    });
    connect(grdNumbers->view(), &QTableView::doubleClicked, this,
            [this] { grdNumbersDBTableView1DblClick(); });
    connect(cxGrid2, &DbGrid::rowAppended, this, [this] { fillNewLine(); });
    // CmdNewClick does not catch DbError itself, unlike the delete and report commands, so the
    // catch is here.
    connect(CmdNew, &QPushButton::clicked, this, [this] {
        try {
            CmdNewClick();
        } catch (const db::DbError &e) {
            showError(e.displayText());
        }
    });
    connect(CmdDelete, &QPushButton::clicked, this, &TfrmMed::CmdDeleteClick);
    connect(cmdPrint, &QPushButton::clicked, this, &TfrmMed::CmdPrintClick);
    connect(CmdDesign, &QPushButton::clicked, this, &TfrmMed::CmdDesignClick);
    connect(CmdClose, &QPushButton::clicked, this, &TfrmMed::CmdCloseClick);
}

// A release within the top strip opens the group customisation and is consumed. The strip is the
// font height plus 4 pixels, so a 16-pixel font gives y below 20. Anything else goes on to the
// default handling.
bool TfrmMed::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lcmainGroup1 && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->position().y() < lcmainGroup1->fontMetrics().height() + 4) {
            m_layouts->customizeForm();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The lines are written before the catalogue, and a failure stops at the first grid. Ignoring the
// event keeps the window open, so with WA_DeleteOnClose it is not deleted either.
void TfrmMed::closeEvent(QCloseEvent *event)
{
    if (!cxGrid2->post() || !grdNumbers->post()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TfrmMed::FormCreate()
{
    // Each dataset is opened after its master: the headers after the patients, the lines after the
    // headers. The catalogue has no master.
    showPatient();
    CmbDate->setValue(QDate::currentDate());
    try {
        if (!FDQueryMainMed.isActive())
            FDQueryMainMed.open();
        if (!FDQueryMedHed.isActive())
            FDQueryMedHed.open();
        if (!FDQueryMed.isActive())
            FDQueryMed.open();
        // Recorded so that a later change signal for this same patient does not reset the date and
        // note.
        m_shownPatient = currentPatient();
        selectNewest();
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
    // Restored even when opening failed, since it runs outside the try.
    m_layouts->restore();
}

// Null when the patients dataset is closed or has no row, and also when the current row is a new
// patient whose PatID is still Null.
QVariant TfrmMed::currentPatient() const
{
    const Dataset &patients = *m_context.patients;
    return patients.isActive() && patients.currentRow() >= 0
               ? patients.value(QStringLiteral("PatID"))
               : QVariant();
}

void TfrmMed::showPatient()
{
    const Dataset &patients = *m_context.patients;
    if (!patients.isActive() || patients.currentRow() < 0) {
        lblPatient->setText(QStringLiteral("No patient"));
        return;
    }
    const auto text = [&](const char *field) {
        const QVariant value = patients.value(QLatin1String(field));
        return db::SqlValue::isNull(value) ? QString() : value.toString();
    };
    // Trimming keeps a missing first or last name from leaving a stray space. For PatNo 42 and
    // "Ali Hasan" the label reads "Patient 42: " followed by the isolated name.
    const QString name = text("FirstName") + u' ' + text("LastName");
    // The name is isolated, so an Arabic name does not carry the number to the other end.
    lblPatient->setText(db::SqlValue::isNull(currentPatient())
                            ? QStringLiteral("New patient, not saved")
                            : QStringLiteral("Patient %1: ").arg(text("PatNo")) + QChar(0x2068)
                                  + name.trimmed() + QChar(0x2069));
}

// An unsaved row and no row at all get different messages, so the user knows whether to save or to
// choose.
bool TfrmMed::requirePatient()
{
    if (!db::SqlValue::isNull(currentPatient()))
        return true;
    const Dataset &patients = *m_context.patients;
    const bool unsaved = patients.isActive() && patients.currentRow() >= 0;
    Prompts::instance().message(this,
                                unsaved ? QStringLiteral("Save the new patient on the patient "
                                                         "card first.")
                                        : QStringLiteral("Choose a patient on the patient card "
                                                         "first."),
                                windowTitle(), Prompts::Icon::Warning);
    return false;
}

bool TfrmMed::requirePrescription()
{
    // The patient is checked first, so a missing patient is reported instead of a missing
    // prescription.
    if (!requirePatient())
        return false;
    if (!db::SqlValue::isNull(chosenPrescription()))
        return true;
    Prompts::instance().message(this,
                                QStringLiteral("Choose a prescription in \"the recipe No.\" "
                                               "first, or add one with \"Add New recipe\"."),
                                windowTitle(), Prompts::Icon::Warning);
    return false;
}

void TfrmMed::DataSourcePatientsDataChange()
{
    // The current row's values change as the card is edited; only another patient counts.
    const QVariant patient = currentPatient();
    // The Null case is tested apart because sameKey never matches two Nulls; staying without a
    // saved patient therefore keeps the date and note.
    if (sameKey(patient, m_shownPatient)
        || (db::SqlValue::isNull(patient) && db::SqlValue::isNull(m_shownPatient)))
        return;
    m_shownPatient = patient;
    CmbDate->setValue(QDate::currentDate());
    // The note was the previous patient's; a new prescription must not take it over.
    txtNotes->clear();
    selectNewest();
}

// The headers are ordered by ID, so the last row is the one with the highest ID. Moving to it also
// moves the lines.
void TfrmMed::selectNewest()
{
    if (!FDQueryMedHed.isActive())
        return;
    // The headers follow the patients dataset; a patient without prescriptions has none chosen.
    if (FDQueryMedHed.isEmpty()) {
        cmbList->setValue(QVariant());
        return;
    }
    FDQueryMedHed.last();
    cmbList->setValue(FDQueryMedHed.value(QStringLiteral("ID")));
}

// If the combo still holds header 7 of the previous patient and the new patient's headers lack 7,
// the result is Null.
QVariant TfrmMed::chosenPrescription() const
{
    const QVariant id = cmbList->value();
    if (db::SqlValue::isNull(id) || !FDQueryMedHed.isActive())
        return {};
    // The headers are the current patient's; a box left on another patient's is no choice.
    return FDQueryMedHed.find(QStringLiteral("ID"), id) >= 0 ? id : QVariant();
}

// Moving the header cursor is what switches the lines. The combo is set afterwards so it shows the
// same header.
bool TfrmMed::choosePrescription(const QVariant &headerId)
{
    const int row =
        db::SqlValue::isNull(headerId) ? -1 : FDQueryMedHed.find(QStringLiteral("ID"), headerId);
    if (row < 0)
        return false;
    FDQueryMedHed.moveTo(row);
    cmbList->setValue(headerId);
    return true;
}

// Reads the header row by index, so the date and note come from the chosen header without moving
// the cursor.
void TfrmMed::cmbListClick()
{
    const int row = FDQueryMedHed.find(QStringLiteral("ID"), chosenPrescription());
    if (row < 0)
        return;
    CmbDate->setValue(FDQueryMedHed.value(row, QStringLiteral("Date")));
    txtNotes->setText(FDQueryMedHed.value(row, QStringLiteral("Notes")).toString());
}

// The new header is created with the patient's header name and the current note. After the refresh
// it is chosen by its returned ID, or the newest is taken when that ID is not found. DbError
// passes to the caller.
void TfrmMed::CmdNewClick()
{
    if (!requirePatient())
        return;
    const QVariant patId = currentPatient();
    const qlonglong id = m_prescriptions.create(
        patId, Prescriptions::headerName(*m_context.patients), txtNotes->text());
    FDQueryMedHed.refresh();
    FDQueryMedHed.last();
    if (!choosePrescription(id))
        selectNewest();
}

void TfrmMed::grdNumbersDBTableView1DblClick()
{
    // A catalogue edit still pending is written first; a failed write, or no current medicine,
    // ends the command.
    if (!grdNumbers->post() || FDQueryMainMed.currentRow() < 0)
        return;
    try {
        // With no prescription chosen, the double click only makes an empty prescription; the
        // medicine is not added.
        const QVariant chosen = chosenPrescription();
        if (db::SqlValue::isNull(chosen)) {
            CmdNewClick();
            return;
        }
        // A line still being typed is written before another is added; if it cannot be written,
        // nothing is added.
        if (!cxGrid2->post())
            return;
        // The lines shown are the chosen header's.
        choosePrescription(chosen);
        // The line takes the date box's value and the login's doctor number.
        Prescriptions::addLine(FDQueryMed, FDQueryMainMed, *m_context.patients, chosen,
                               CmbDate->value(), m_context.drNo);
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
}

// Fills a freshly appended line so it carries its prescription, patient, date and doctor without
// typing. Outside an insert, or with no prescription chosen, nothing is set.
void TfrmMed::fillNewLine()
{
    const QVariant chosen = chosenPrescription();
    if (FDQueryMed.state() != Dataset::State::Insert || db::SqlValue::isNull(chosen))
        return;
    const Dataset &patients = *m_context.patients;
    FDQueryMed.setValue(QStringLiteral("ListID"), chosen);
    FDQueryMed.setValue(QStringLiteral("PatID"), patients.value(QStringLiteral("PatID")));
    FDQueryMed.setValue(QStringLiteral("PatNo"), patients.value(QStringLiteral("PatNo")));
    FDQueryMed.setValue(QStringLiteral("PatName"), patients.value(QStringLiteral("FirstName")));
    FDQueryMed.setValue(QStringLiteral("Date"), CmbDate->value());
    FDQueryMed.setValue(QStringLiteral("DrNo"), m_context.drNo);
}

void TfrmMed::CmdDeleteClick()
{
    if (!requirePrescription())
        return;
    const QVariant chosen = chosenPrescription();
    if (!Prompts::instance().confirm(this, QStringLiteral("هل اننت متأكد من الحذف"),
                                     QStringLiteral("حذف وصفة "), Prompts::Icon::Critical))
        return;
    try {
        // A line being typed is dropped rather than written into the prescription about to go.
        cxGrid2->cancel();
        // The confirmation message appears only when the removal reports success. The headers are
        // refreshed and the newest chosen either way.
        if (m_prescriptions.remove(chosen, currentPatient()))
            Prompts::instance().message(this, QStringLiteral("    - تم حذف الوصفة   :"));
        FDQueryMedHed.refresh();
        selectNewest();
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
}

QString TfrmMed::reportPath() const
{
    // With a report root of /r this gives /r/Rep/0.fr3.
    return QDir(m_context.reportRoot).filePath(QStringLiteral("Rep/0.fr3"));
}

void TfrmMed::runReport(const std::function<void(reports::Report &)> &show)
{
    // Both grids' pending edits are written first, so the report shows what is on screen.
    if (!grdNumbers->post() || !cxGrid2->post() || !requirePrescription())
        return;
    const QVariant chosen = chosenPrescription();

    // Widens the headers again however the report ends.
    struct Narrowed
    {
        TfrmMed &window;
        QVariant id;
        // Runs whether show returns or something throws. After the filter is cleared, the rows
        // shift, so the prescription is chosen again by ID.
        ~Narrowed()
        {
            window.FDQueryMedHed.clearFilter();
            window.choosePrescription(id);
        }
    } narrowed{*this, chosen};
    // Leaves only the chosen header visible, so the template's header dataset has exactly that one
    // row.
    FDQueryMedHed.setFilter([chosen](const Dataset::RowView &row) {
        return sameKey(row.value(QStringLiteral("ID")), chosen);
    });
    // Rereads the lines for the header the filter leaves current.
    FDQueryMed.refresh();

    reports::Report report;
    report.loadFromFile(reportPath());
    report.setDataset(QStringLiteral("frxDBDatasetMedHed"), &FDQueryMedHed);
    report.setDataset(QStringLiteral("frxDBDatasetMed"), &FDQueryMed);
    report.setDataset(QStringLiteral("frxDBDatasetPatients"), m_context.patients);
    // The clinic is optional; when it is present, the logo comes from its first row.
    if (m_context.clinic) {
        report.setDataset(QStringLiteral("frxDBDatasetClinic"), m_context.clinic);
        const Dataset &clinic = *m_context.clinic;
        const QString logo = clinic.isActive() && !clinic.isEmpty()
                                 ? clinic.value(0, QStringLiteral("SchoolLogo")).toString()
                                 : QString();
        // The picture is set only when a logo is named, so an empty logo leaves the template's own
        // picture.
        if (!logo.isEmpty())
            report.setPicture(QStringLiteral("Picture2"), logo);
    }
    show(report);
}

void TfrmMed::CmdPrintClick()
{
    try {
        // Preview and design load the same datasets and differ only in what is done with the
        // report.
        runReport([this](reports::Report &report) { report.preview(this); });
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
}

void TfrmMed::CmdDesignClick()
{
    try {
        runReport([this](reports::Report &report) { report.design(this); });
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
}

void TfrmMed::CmdCloseClick()
{
    // Goes through closeEvent, so pending rows are written or the window stays open.
    close();
}

void TfrmMed::showError(const QString &text)
{
    // The message is given no title.
    Prompts::instance().message(this, text, {}, Prompts::Icon::Critical);
}
