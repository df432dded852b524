/*
 * Builds the dental chart window around a ChartController, which owns the canvas model, the Edit
 * lines dataset and the chart's logic. The window lays out the tool bar, the TreatmentPanel, the
 * line boxes and a splitter with the CadCanvas over the lines grid. It then connects widget
 * signals to the controller and the controller's signals back to its display slots. The patient is
 * fixed at construction from the patients dataset's current row. A snapshot of the line boxes'
 * texts, taken whenever a line is shown, lets settleLineBoxes spot unsaved typing on close. A
 * locked line's grid edits and tick boxes are blocked through lockRowEdits and the event filter.
 */
#include "TfrmDent.h"

#include "CadCanvas.h"
#include "ChartController.h"
#include "TfrmAddToothInfo.h"
#include "ToothInfoRecord.h"
#include "treatment/TreatmentLines.h"
#include "TreatmentPanel.h"

#include "db/Money.h"
#include "core/LoginContext.h"
#include "core/PermissionGate.h"
#include "core/TfrmGlobals.h"
#include "core/WindowRequests.h"
#include "chart/file/TMyShape.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "reports/Report.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/LayoutStore.h"
#include "widgets/Prompts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {

// Buttons get object names so they can be found by name, as every other widget here.
QPushButton *makeButton(const QString &caption, const char *name, QWidget *parent)
{
    auto button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Every line box is editable, so values outside its list can be typed and saved.
QComboBox *makeCombo(const char *name, int width, QWidget *parent)
{
    auto combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    combo->setMinimumWidth(width);
    return combo;
}

// A named, empty container that a layout is then set on; the names identify groups to the
// LayoutStore.
QWidget *group(const char *name, QWidget *parent)
{
    auto widget = new QWidget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// Default constructor: opens the chart on the global connection and the global patients dataset.
TfrmDent::TfrmDent(QWidget *parent)
    : TfrmDent(frmGlobals->FDMyCN, frmGlobals->FDQueryPatients, parent)
{
}

// The controller is created first because the canvas, the grid and the panel below all take it or
// its members.
TfrmDent::TfrmDent(db::Connection &connection, const db::Dataset &patients, QWidget *parent)
    : QWidget(parent), m_controller(std::make_unique<ChartController>(connection))
{
    // Lines and orders written for no patient belong to nobody.
    if (!PatientRef::fromCurrent(patients).isValid())
        throw std::runtime_error("There is no patient to open the chart for. Choose a saved "
                                 "patient on the patient card first.");
    // The Tag property and the Tag passed to LayoutStore tie saved layouts to this window.
    // WA_DeleteOnClose means an accepted close destroys the window and runs the destructor.
    setObjectName(QStringLiteral("frmDent"));
    setProperty("Tag", Tag);
    setAttribute(Qt::WA_DeleteOnClose);
    // Dialogs the controller raises are parented to the chart.
    m_controller->setDialogParent(this);
    // The editor keeps to its order's patient, which orderOfLine made sure is the chart's.
    m_controller->setOrderOpener([this](qlonglong order) {
        WindowRequests::open({WindowRequest::Window::TfrmAddLab, m_controller->patientRef(), order,
                              WindowRequest::Display::Modal, WindowRequest::Gate::None},
                             this);
    });

    // lcMain holds every group, and LayoutStore treats it as the container whose groups it saves
    // and restores.
    auto lcMain = group("lcMain", this);
    auto body = new QVBoxLayout(lcMain);
    body->setContentsMargins(0, 0, 0, 0);

    // Balances, teeth, zoom and the refresh buttons.
    auto grpTools = group("grpTools", lcMain);
    auto tools = new QHBoxLayout(grpTools);
    tools->setContentsMargins(0, 0, 0, 0);
    // Value labels start at "0" and are given a minimum width so changing numbers do not shift the
    // bar.
    auto valueLabel = [grpTools](const char *name) {
        auto label = new QLabel(QStringLiteral("0"), grpTools);
        label->setObjectName(QLatin1String(name));
        label->setMinimumWidth(60);
        return label;
    };
    // Label1 to Label3 show the new, old and overall balance in the order showBalances writes
    // them.
    Label1 = valueLabel("Label1");
    Label2 = valueLabel("Label2");
    Label3 = valueLabel("Label3");
    lblFirstDent = valueLabel("lblFirstDent");
    lblLastDent = valueLabel("lblLastDent");
    tools->addWidget(new QLabel(QStringLiteral("Balance"), grpTools));
    tools->addWidget(Label1);
    tools->addWidget(Label2);
    tools->addWidget(Label3);
    tools->addSpacing(12);
    tools->addWidget(new QLabel(QStringLiteral("Teeth"), grpTools));
    tools->addWidget(lblFirstDent);
    tools->addWidget(lblLastDent);
    tools->addWidget(new QLabel(QStringLiteral("Zoom Ratio"), grpTools));
    zoom = new QSlider(Qt::Horizontal, grpTools);
    zoom->setObjectName(QStringLiteral("zoom"));
    // The slider's range and its mapping to a zoom factor come from ChartController; the starting
    // 12 stands until showZoom sets the canvas's real zoom when the canvas is first fitted.
    zoom->setRange(ChartController::zoomBarMinimum, ChartController::zoomBarMaximum);
    zoom->setValue(12);
    zoom->setMaximumWidth(160);
    tools->addWidget(zoom);
    // The two check boxes are only created and placed here; nothing in this window reads them.
    ChkPrice0 = new QCheckBox(QStringLiteral("0   Price"), grpTools);
    ChkPrice0->setObjectName(QStringLiteral("ChkPrice0"));
    CheckBox1 = new QCheckBox(grpTools);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    tools->addWidget(ChkPrice0);
    tools->addWidget(CheckBox1);
    tools->addStretch();
    CmdRefreshFillter = makeButton(QStringLiteral("Refresh One"), "CmdRefreshFillter", grpTools);
    CmdRefreshAll = makeButton(QStringLiteral("Refresh All"), "CmdRefreshAll", grpTools);
    tools->addWidget(CmdRefreshFillter);
    tools->addWidget(CmdRefreshAll);
    // Layout storage is kept under the application folder, keyed by this window's Tag. Its setup
    // and save buttons are built by the store itself.
    layouts = new LayoutStore(LoginContext::instance().AppFolder, Tag, this);
    cmdGrdSetup = layouts->makeSetupButton(grpTools);
    cmdGrdSetup->setObjectName(QStringLiteral("cmdGrdSetup"));
    CmdSaveGrd = layouts->makeSaveButton(grpTools);
    CmdSaveGrd->setObjectName(QStringLiteral("CmdSaveGrd"));
    tools->addWidget(cmdGrdSetup);
    tools->addWidget(CmdSaveGrd);

    // The treatment panel shares the controller and provides the doctor (CmbPlan), shade (CmbMat)
    // and date boxes that line saving reads.
    treatments = new TreatmentPanel(*m_controller, lcMain);

    // The selected line's boxes and the window's commands.
    auto grpEdit = group("grpEdit", lcMain);
    auto edit = new QHBoxLayout(grpEdit);
    edit->setContentsMargins(0, 0, 0, 0);
    // Treatment, kind, note and price boxes of the selected line; showLine fills them and
    // CmdSaveClick reads them.
    CmbMain = makeCombo("CmbMain", 130, grpEdit);
    CmbSub1 = makeCombo("CmbSub1", 130, grpEdit);
    CmbNote = makeCombo("CmbNote", 160, grpEdit);
    CmbPrice = makeCombo("CmbPrice", 80, grpEdit);
    edit->addWidget(new QLabel(QStringLiteral("Treatment"), grpEdit));
    edit->addWidget(CmbMain);
    edit->addWidget(CmbSub1);
    edit->addWidget(new QLabel(QStringLiteral("Note"), grpEdit));
    edit->addWidget(CmbNote, 1);
    edit->addWidget(new QLabel(QStringLiteral("Price"), grpEdit));
    edit->addWidget(CmbPrice);
    CmdSave = makeButton(QStringLiteral("Save"), "CmdSave", grpEdit);
    cmdDelete = makeButton(QStringLiteral("Delete"), "cmdDelete", grpEdit);
    CmdPrint = makeButton(QStringLiteral("Print"), "CmdPrint", grpEdit);
    CmdDesign = makeButton(QStringLiteral("Design"), "CmdDesign", grpEdit);
    CmdAccounts = makeButton(QStringLiteral("Pat.Account"), "CmdAccounts", grpEdit);
    CmdAddPayments = makeButton(QStringLiteral("Payment"), "CmdAddPayments", grpEdit);
    CmdSetting = makeButton(QStringLiteral("Setting"), "CmdSetting", grpEdit);
    CmdClose = makeButton(QStringLiteral("Close"), "CmdClose", grpEdit);
    // Buttons are added to the edit bar in the order listed.
    for (QPushButton *b : {CmdSave, cmdDelete, CmdPrint, CmdDesign, CmdAccounts, CmdAddPayments,
                           CmdSetting, CmdClose})
        edit->addWidget(b);

    // The canvas over the grid of lines.
    auto splitter = new QSplitter(Qt::Vertical, lcMain);
    // The canvas gets three parts of the splitter's spare height for every one part the grid gets.
    splitter->setObjectName(QStringLiteral("grpChart"));
    MyCAD1 = new CadCanvas(&m_controller->canvas(), splitter);
    MyCAD1->setObjectName(QStringLiteral("MyCAD1"));
    auto grpGrid = group("grpGrid", splitter);
    auto gridBox = new QVBoxLayout(grpGrid);
    gridBox->setContentsMargins(0, 0, 0, 0);
    // The navigator drives the same dataset and grid as the grid itself.
    navigator = new DbNavigator(grpGrid);
    // Lines are deleted by "Delete", which keeps to the lock and takes the line's orders along.
    navigator->setButtons(DbNavigator::Buttons(DbNavigator::AllButtons)
                          & ~DbNavigator::Buttons(DbNavigator::Delete));
    cxGrid2 = new DbGrid(grpGrid);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    gridBox->addWidget(navigator);
    gridBox->addWidget(cxGrid2, 1);
    splitter->addWidget(MyCAD1);
    splitter->addWidget(grpGrid);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);

    body->addWidget(grpTools);
    body->addWidget(treatments);
    body->addWidget(grpEdit);
    body->addWidget(splitter, 1);
    auto layout = new QVBoxLayout(this);
    layout->addWidget(lcMain);

    // Every group is registered with the store, and the splitter's sizes as well, before restore()
    // runs at the end of the constructor.
    layouts->setContainer(lcMain);
    for (QWidget *g : {static_cast<QWidget *>(grpTools), static_cast<QWidget *>(treatments),
                       grpEdit, static_cast<QWidget *>(splitter)})
        layouts->addGroup(g);
    layouts->addSplitter(splitter);

    // The grid: the columns shown, then every other column of Edit hidden.
    std::vector<GridColumn> columns = {
        GridColumn::of(QStringLiteral("Date"), QStringLiteral("Date"), 90).date(),
        GridColumn::of(QStringLiteral("Main"), QStringLiteral("Treatment"), 120),
        GridColumn::of(QStringLiteral("Sub1"), QStringLiteral("Kind"), 120),
        GridColumn::of(QStringLiteral("note"), QStringLiteral("Note"), 200),
        GridColumn::of(QStringLiteral("DentName"), QStringLiteral("tooth No."), 90),
        GridColumn::of(QStringLiteral("clrndx"), QStringLiteral("By"), 40).integer(0, 5),
        GridColumn::of(QStringLiteral("Price"), QStringLiteral("Unit Price"), 80).price().sum(),
        GridColumn::of(QStringLiteral("DentCount"), QStringLiteral("Count"), 50).integer(),
        GridColumn::of(QStringLiteral("Del"), QStringLiteral("Descount"), 80).money().sum(),
        GridColumn::of(QStringLiteral("TotalPrice"), QStringLiteral("Total Price"), 90)
            .money()
            .sum(),
        GridColumn::of(QStringLiteral("Posted"), QStringLiteral("Posted"), 50).check()};
    // Field names are compared in lower case, so an Edit column differing from a shown one only in
    // case is not added twice.
    QStringList shown;
    for (const GridColumn &c : columns)
        shown.append(c.field.toLower());
    try {
        // columnsOf lists the table's columns from the database; if it throws, the grid keeps only
        // the shown columns.
        for (const QString &field : connection.columnsOf(QStringLiteral("Edit"))) {
            if (shown.contains(field.toLower()))
                continue;
            GridColumn hidden = GridColumn::of(field).hidden();
            // Hidden unit columns still get a sum, so their totals exist even though the columns
            // are not displayed.
            if (field == QLatin1String("TotalUnits") || field == QLatin1String("Units"))
                hidden.sum();
            columns.push_back(hidden);
        }
    } catch (const db::DbError &) {
        // The shown columns are enough to work with.
    }
    // The view's default edit triggers are saved before any lock changes them, so lockRowEdits can
    // restore them for unlocked rows.
    cxGrid2->setColumns(columns);
    m_editTriggers = cxGrid2->view()->editTriggers();
    cxGrid2->setDataset(&m_controller->FDQueryEdit);
    navigator->setDataset(&m_controller->FDQueryEdit);
    navigator->setGrid(cxGrid2);

    // Mouse releases on the canvas model go to the controller, which handles clicks on teeth and
    // markers.
    connect(&m_controller->canvas(), &CanvasModel::mouseUp, this,
            [this](Qt::MouseButton button) { m_controller->MyCAD1MouseUp(button); });
    // Controller signals drive the display: teeth labels, line boxes, tooth-record windows and
    // balances. Applying a treatment or writing a line tells other windows the balance changed.
    connect(m_controller.get(), &ChartController::teethClicked, this, &TfrmDent::showTeeth);
    connect(m_controller.get(), &ChartController::lineSelected, this, &TfrmDent::showLine);
    connect(m_controller.get(), &ChartController::toothRecordsRequested, this,
            [this](const QString &marker) { openToothInfo(marker); });
    connect(m_controller.get(), &ChartController::balancesChanged, this, &TfrmDent::showBalances);
    connect(m_controller.get(), &ChartController::treatmentApplied, this,
            &TfrmDent::noteBalanceChanged);
    connect(m_controller.get(), &ChartController::lineWritten, this,
            &TfrmDent::noteBalanceChanged);
    // A cell's editor commits when the focus leaves the cell: the line's amounts follow.
    connect(cxGrid2->view()->itemDelegate(), &QAbstractItemDelegate::commitData, this,
            [this](QWidget *editor) {
                // The delegate's signal carries only the editor, so the cell is found from the
                // editor's centre point in the view.
                const QModelIndex cell = cxGrid2->view()->indexAt(editor->geometry().center());
                if (const GridColumn *column = cxGrid2->column(cell.column())) {
                    try {
                        // Tells the controller which field was left; a database error is shown and
                        // the edit stays.
                        m_controller->lineCellLeft(column->field);
                    } catch (const db::DbError &e) {
                        Prompts::instance().message(this, e.displayText(),
                                                    QStringLiteral("Dental Chart"),
                                                    Prompts::Icon::Warning);
                    }
                }
            });
    // The grid's tick boxes answer clicks whatever the row allows; the lock covers them too.
    cxGrid2->view()->installEventFilter(this);
    cxGrid2->view()->viewport()->installEventFilter(this);
    // patId 0 asks every window to re-read, any other id only the chart of that patient. The
    // chart's own noteBalanceChanged comes back through this handler too.
    if (TfrmGlobals *globals = TfrmGlobals::instance()) {
        connect(globals, &TfrmGlobals::balanceChanged, this, [this](qlonglong patId) {
            if (patId == 0 || patId == m_controller->patient().PatID)
                m_controller->readBalances();
        });
    }
    // Each move to another line re-applies the lock.
    connect(&m_controller->FDQueryEdit, &db::Dataset::currentChanged, this,
            &TfrmDent::lockRowEdits);
    // Rows added in the grid get the same defaults as a new line from the statement.
    connect(cxGrid2, &DbGrid::rowAppended, this, &TfrmDent::newLineDefaults);
    // textActivated fires when an item is picked from the list, not on typing, so typed text does
    // not reload the kinds and prices.
    connect(CmbMain, &QComboBox::textActivated, this, &TfrmDent::fillSubs);
    // Slider moves set the canvas zoom and repaint; showZoom blocks this signal when it sets the
    // slider from the canvas.
    connect(zoom, &QSlider::valueChanged, this, [this](int value) {
        m_controller->canvas().SetZoom(ChartController::zoomOfBar(value));
        MyCAD1->update();
    });

    // Refresh One passes the panel's checked state to the controller; Refresh All needs nothing
    // from the window.
    connect(CmdRefreshFillter, &QPushButton::clicked, this,
            [this] { m_controller->CmdRefreshFillterClick(treatments->checkedState()); });
    connect(CmdRefreshAll, &QPushButton::clicked, m_controller.get(),
            &ChartController::CmdRefreshAllClick);
    connect(CmdSave, &QPushButton::clicked, this, &TfrmDent::CmdSaveClick);
    connect(cmdDelete, &QPushButton::clicked, this, &TfrmDent::CmdDeleteClick);
    // Delete is enabled only while the grid has a current row, checked now and on each row change.
    connect(cxGrid2, &DbGrid::currentRowChanged, this,
            [this] { cmdDelete->setEnabled(cxGrid2->hasCurrentRow()); });
    cmdDelete->setEnabled(cxGrid2->hasCurrentRow());
    connect(CmdPrint, &QPushButton::clicked, this, &TfrmDent::CmdPrintClick);
    connect(CmdDesign, &QPushButton::clicked, this, &TfrmDent::CmdDesignClick);
    connect(CmdAccounts, &QPushButton::clicked, this, &TfrmDent::CmdAccountsClick);
    connect(CmdAddPayments, &QPushButton::clicked, this, &TfrmDent::CmdAddPaymentsClick);
    connect(CmdSetting, &QPushButton::clicked, this, &TfrmDent::CmdSettingClick);
    connect(CmdClose, &QPushButton::clicked, this, &TfrmDent::CmdCloseClick);

    // FormCreate hands the patient to the controller and reads the shades, which loadLists below
    // needs.
    FormCreate(patients);
    // The tab host titles the tab when the window is added, before it is first shown.
    setWindowTitle(m_controller->windowCaption());
    // Uses the shades read in FormCreate.
    treatments->loadLists(m_shades);
    try {
        // Treatment names come from MainEdit grouped by Main; a null name becomes an empty item.
        for (const QVariant &v :
             connection.column(QStringLiteral("Select Main From MainEdit Group By Main")))
            CmbMain->addItem(db::SqlValue::isNull(v) ? QString() : v.toString());
    } catch (const db::DbError &) {
        // Typed text still works.
    }
    CmbMain->setCurrentIndex(-1); // empty until a line is selected
    // Baseline for settleLineBoxes, taken once the boxes hold their starting texts.
    m_filledLineBoxes = lineBoxTexts();
    // Restores saved layout after every group and the splitter are registered.
    layouts->restore();
}

TfrmDent::~TfrmDent()
{
    // Deleted without closing (the data file switched): a line edit still typed is written to
    // the file it was typed in, as closing would write it.
    cxGrid2->post();
}

// The patient must reach the controller before its FormCreate runs. The shades are read from the
// ini file under the application folder.
void TfrmDent::FormCreate(const db::Dataset &patients)
{
    m_controller->takePatient(ChartPatient::fromDataset(patients));
    m_controller->FormCreate();
    m_shades = ChartController::shadesFromIni(LoginContext::instance().AppFolder);
}

// Runs on the first show only: the caption, then the canvas fitted to its real height, then the
// chart drawn.
void TfrmDent::FormShow()
{
    setWindowTitle(m_controller->windowCaption());
    fitCanvas();
    m_controller->DentalCharts();
    MyCAD1->update();
}

// m_shown keeps FormShow to the first show; later shows, such as switching tabs, do nothing more.
void TfrmDent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmDent::closeEvent(QCloseEvent *event)
{
    // A line edit still in its row is written as a move to another row would write it; one
    // refused (the message says why) keeps the chart open.
    if (!cxGrid2->post() || !settleLineBoxes()) {
        event->ignore();
        return;
    }
    // They are the chart's children and would be deleted with it, typing and all, unasked;
    // one the user keeps open keeps the chart open too.
    for (TfrmAddToothInfo *records : findChildren<TfrmAddToothInfo *>()) {
        if (records->isVisible() && !records->close()) {
            event->ignore();
            return;
        }
    }
    QWidget::closeEvent(event);
}

// Gives four texts, or six when a line is loaded, adding the doctor and the shade. The two lists
// compare equal only when both have the same shape.
QStringList TfrmDent::lineBoxTexts() const
{
    QStringList texts{CmbMain->currentText(), CmbSub1->currentText(), CmbNote->currentText(),
                      CmbPrice->currentText()};
    // The doctor and the shade are those of new treatments too, until a line is loaded.
    if (m_controller->boxesLineId() > 0)
        texts << treatments->CmbPlan->currentText() << treatments->CmbMat->currentText();
    return texts;
}

// Returns true when closing may go on. Unchanged boxes need no question; typing with no line only
// offers to discard. A line with changes asks Save, Discard or Cancel; Save counts as done only if
// it brought the boxes back to the snapshot that showLine takes.
bool TfrmDent::settleLineBoxes()
{
    if (lineBoxTexts() == m_filledLineBoxes)
        return true;
    const QString title = QStringLiteral("Dental Chart");
    const ChartController::LineBoxes &line = m_controller->lineBoxes();
    if (m_controller->boxesLineId() <= 0) {
        return Prompts::instance().confirm(
            this, QStringLiteral("The text typed in the treatment boxes belongs to no treatment "
                                 "line and cannot be saved.\nDiscard it and close the chart? "
                                 "(No keeps it here.)"),
            title);
    }
    switch (Prompts::instance().askSave(
        this,
        QStringLiteral("The changes typed for the treatment \"%1 %2\" are not saved.\nSave them "
                       "before closing the chart?")
            .arg(line.main, line.sub1),
        title)) {
    case Prompts::SaveChoice::Save:
        // A successful save leads to showLine being run again, refreshing the snapshot; a failed
        // one leaves the texts differing, so the close is refused.
        CmdSaveClick();
        // A save that failed has said why; the chart stays with the typing.
        return lineBoxTexts() == m_filledLineBoxes;
    case Prompts::SaveChoice::Discard:
        return true;
    case Prompts::SaveChoice::Cancel:
        break;
    }
    return false;
}

// Watches mouse releases and double clicks on the grid's viewport, and the Space key on the view,
// because tick boxes toggle on those whatever the edit triggers say.
bool TfrmDent::eventFilter(QObject *watched, QEvent *event)
{
    QAbstractItemView *view = cxGrid2->view();
    const bool click = watched == view->viewport()
                       && (event->type() == QEvent::MouseButtonRelease
                           || event->type() == QEvent::MouseButtonDblClick);
    const bool space = watched == view && event->type() == QEvent::KeyPress
                       && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
    if (!click && !space)
        return QWidget::eventFilter(watched, event);
    const QModelIndex cell =
        click ? view->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint())
              : view->currentIndex();
    const GridColumn *column = cxGrid2->column(cell.column());
    const db::Dataset &lines = m_controller->FDQueryEdit;
    // Everything passes through unless it hits a check column in the current row of a stored line
    // that the controller says may not change. New rows and an empty grid are never locked.
    if (!column || column->editor != GridColumn::Editor::Check
        || cell.row() != cxGrid2->currentViewRow() || lines.state() == db::Dataset::State::Insert
        || lines.currentRow() < 0 || m_controller->mayChangeCurrentLine())
        return QWidget::eventFilter(watched, event);
    // A double click is swallowed without a message; other blocked events show why the line is
    // locked, from its date and today.
    if (event->type() != QEvent::MouseButtonDblClick) {
        const QVariant date = lines.value(QStringLiteral("Date"));
        Prompts::instance().message(this,
                                    TreatmentLines::lockRefusal(date, m_controller->today()),
                                    QStringLiteral("Dental Chart"), Prompts::Icon::Warning);
    }
    // Returning true consumes the event, so the tick box does not toggle.
    return true;
}

// Each resize refits the canvas to the new height.
void TfrmDent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitCanvas();
}

void TfrmDent::fitCanvas()
{
    // The height given to the controller is never below 1, even while the canvas is collapsed. The
    // Edit layer is hidden each time the canvas is fitted.
    m_controller->setViewHeight(std::max(1, MyCAD1->height()));
    m_controller->canvas().InVisibleLayerByName(QStringLiteral("Edit"));
    showZoom();
}

void TfrmDent::showZoom()
{
    // The blocker keeps this setValue from sending valueChanged, which would set the zoom again
    // from the rounded slider value.
    const QSignalBlocker quiet(zoom);
    zoom->setValue(ChartController::zoomBarValue(m_controller->canvas().zoom()));
}

// The balance texts come ready-made from the controller.
void TfrmDent::showBalances()
{
    const ChartController::Balances &b = m_controller->balances();
    Label1->setText(b.balnew);
    Label2->setText(b.balold);
    Label3->setText(b.balall);
}

void TfrmDent::showTeeth()
{
    // Shows the controller's last and previous tooth numbers.
    lblFirstDent->setText(QString::number(m_controller->inputs().LastTooth));
    lblLastDent->setText(QString::number(m_controller->inputs().PrevTooth));
}

// Refills the kinds and prices for a treatment name while keeping whatever was typed. The queries
// use LIKE, so wildcards in the name match several treatments. Prices are collected without
// duplicates and sorted, so stored prices 30, 20 and 30 list as 20 and 30. On a database error the
// lists stay empty.
void TfrmDent::fillSubs(const QString &main)
{
    const QString sub = CmbSub1->currentText();
    const QString price = CmbPrice->currentText();
    CmbSub1->clear();
    CmbPrice->clear();
    try {
        const db::Params params{{QStringLiteral("Main"), main}};
        db::Connection &conn = m_controller->connection();
        for (const QVariant &v : conn.column(
                 QStringLiteral("Select Sub1 From MainEdit  Where Main like :Main"), params))
            CmbSub1->addItem(db::SqlValue::isNull(v) ? QString() : v.toString());
        QList<Money> prices;
        for (const QVariant &v : conn.column(
                 QStringLiteral("Select Price From MainEdit  Where Main like :Main"), params)) {
            const Money m = Money::fromStored(v);
            if (!prices.contains(m))
                prices.append(m);
        }
        std::sort(prices.begin(), prices.end());
        for (const Money &m : std::as_const(prices))
            CmbPrice->addItem(m.toString());
    } catch (const db::DbError &) {
        // The boxes keep typed text.
    }
    // clear() also empties the edit text, so the saved texts are put back.
    CmbSub1->setEditText(sub);
    CmbPrice->setEditText(price);
}

void TfrmDent::showLine()
{
    // Order matters: fillSubs rebuilds the kind and price lists for the line's treatment, and only
    // then are the line's kind and price written, so the rebuild does not restore stale texts over
    // them.
    const ChartController::LineBoxes &boxes = m_controller->lineBoxes();
    // Emptied boxes leave the doctor and shade that new treatments take.
    const bool line = m_controller->boxesLineId() > 0;
    if (line)
        treatments->CmbPlan->setEditText(boxes.plan);
    CmbMain->setEditText(boxes.main);
    fillSubs(boxes.main);
    CmbSub1->setEditText(boxes.sub1);
    if (line)
        treatments->CmbMat->setEditText(boxes.shade);
    CmbPrice->setEditText(boxes.price);
    CmbNote->clear();
    // Note choices are reloaded for each line shown.
    for (const ChartController::NoteChoice &choice : m_controller->noteChoices())
        CmbNote->addItem(choice.text);
    // A choice counts as chosen only when the user picks it, not because the list was filled.
    CmbNote->setCurrentIndex(-1);
    CmbNote->setEditText(boxes.note);
    CmbNote->setToolTip(boxes.note);
    // The snapshot is taken after every box holds the line, so settleLineBoxes sees no change
    // until the user types.
    m_filledLineBoxes = lineBoxTexts();
}

void TfrmDent::lockRowEdits()
{
    const db::Dataset &lines = m_controller->FDQueryEdit;
    // Rows are open for editing while inserting, when there is no current row, or when the
    // controller allows changing the line; otherwise the grid gets no edit triggers.
    const bool open = lines.state() == db::Dataset::State::Insert
                      || lines.currentRow() < 0 || m_controller->mayChangeCurrentLine();
    cxGrid2->view()->setEditTriggers(open ? m_editTriggers : QAbstractItemView::NoEditTriggers);
}

void TfrmDent::newLineDefaults()
{
    // A line typed into the grid starts as one typed into the statement.
    db::Dataset &lines = m_controller->FDQueryEdit;
    if (lines.state() != db::Dataset::State::Insert)
        return;
    const ChartPatient &patient = m_controller->patient();
    // Fields of the new line that the dataset lacks are skipped, so Edit tables without some
    // column still accept the defaults.
    const QVariantMap line = TreatmentLines::newLine(
        {patient.PatID, patient.PatNo, patient.ChartPatName()},
        treatments->CmbPlan->currentText(), m_controller->today());
    for (auto it = line.cbegin(); it != line.cend(); ++it) {
        if (lines.hasField(it.key()))
            lines.setValue(it.key(), it.value());
    }
}

// Collects the boxes into LineBoxes and hands them to the controller; a true result means a line
// was written and other windows are told the balance changed.
void TfrmDent::CmdSaveClick()
{
    // A line typed in the grid is written first, as leaving its row would write it.
    if (!cxGrid2->post())
        return;
    ChartController::LineBoxes boxes;
    boxes.plan = treatments->CmbPlan->currentText();
    boxes.main = CmbMain->currentText();
    boxes.sub1 = CmbSub1->currentText();
    boxes.shade = treatments->CmbMat->currentText();
    boxes.price = CmbPrice->currentText();
    boxes.date = treatments->CmbDate->date();
    boxes.note = CmbNote->currentText();
    // A choice picked, and perhaps words typed after it: the choice replaced the box's text.
    const int index = CmbNote->currentIndex();
    const QString choice = index >= 0 ? CmbNote->itemText(index) : QString();
    // Picking "Root canal" and typing on to "Root canal, second visit" still counts as that
    // choice. A note not starting with the picked text sends no index.
    if (!choice.isEmpty() && boxes.note.startsWith(choice))
        boxes.noteIndex = index;
    if (m_controller->CmdSaveClick(boxes))
        noteBalanceChanged();
    // The canvas is repainted whatever the save's result.
    MyCAD1->update();
}

void TfrmDent::CmdDeleteClick()
{
    if (!cxGrid2->hasCurrentRow())
        return; // a line the find box hides is nobody's choice
    // Deleting a line (and, per the navigator comment, its orders) changes the balance, so other
    // windows are told.
    if (m_controller->CmdDeleteClick())
        noteBalanceChanged();
    MyCAD1->update();
}

// Broadcasts through the globals; when no globals instance exists, nothing is sent.
void TfrmDent::noteBalanceChanged()
{
    if (TfrmGlobals *globals = TfrmGlobals::instance())
        globals->noteBalanceChanged(m_controller->patient().PatID);
}

// The report file sits under Rep in the configured report root.
QString TfrmDent::reportPath() const
{
    return QDir(LoginContext::instance().ReportRoot).filePath(QStringLiteral("Rep/Dental.fr3"));
}

// Reopens the patient and accounts queries, so the report shows the data as it is now. A failed
// reopen leaves that dataset unbound rather than stopping the report. withChart false, used for
// designing, skips drawing the chart picture.
void TfrmDent::prepareReport(reports::Report &report, bool withChart)
{
    report.loadFromFile(reportPath());
    try {
        m_controller->FDQueryPatient.close();
        m_controller->FDQueryPatient.open();
        report.setDataset(QStringLiteral("frxDBDatasetPatients"), &m_controller->FDQueryPatient);
    } catch (const db::DbError &) {
        // Printed without the patient's row rather than with another patient's.
    }
    report.setDataset(QStringLiteral("frxDBDatasetEdit"), &m_controller->FDQueryEdit);
    try {
        m_controller->FDQueryAcc.close();
        m_controller->FDQueryAcc.open();
        report.setDataset(QStringLiteral("frxDBDatasetAccounts"), &m_controller->FDQueryAcc);
    } catch (const db::DbError &) {
    }
    if (TfrmGlobals *globals = TfrmGlobals::instance()) {
        db::Dataset &school = globals->FDQuerySchool;
        report.setDataset(QStringLiteral("frxDBDatasetClinic"), &school);
        // The clinic logo is set only when the school row has a non-empty value.
        const QVariant logo = school.value(QStringLiteral("SchoolLogo"));
        if (!db::SqlValue::isNull(logo) && !logo.toString().isEmpty())
            report.setPicture(QStringLiteral("Picture2"), logo.toString());
    }
    if (!withChart)
        return;
    CanvasModel &canvas = m_controller->canvas();
    // The picture is redrawn each time from the Dent and Treat layers into m_image1, which the
    // report then takes.
    m_image1 = QImage();
    canvas.PrintPreview({canvas.GetLayerIdByName(QStringLiteral("Dent")),
                         canvas.GetLayerIdByName(QStringLiteral("Treat"))},
                        0.7, m_image1);
    report.setPicture(QStringLiteral("Picture1"), m_image1);
}

void TfrmDent::CmdPrintClick()
{
    // Any std::exception while loading, binding or previewing ends the print quietly.
    try {
        reports::Report report;
        prepareReport(report, true);
        report.preview(this);
    } catch (const std::exception &) {
        // Printing leaves the chart as it is.
    }
}

void TfrmDent::CmdDesignClick()
{
    try {
        reports::Report report;
        prepareReport(report, false);
        report.design(this);
    } catch (const std::exception &) {
    }
}

void TfrmDent::CmdAccountsClick()
{
    WindowRequests::open({WindowRequest::Window::TfrmPatAcc, m_controller->patientRef()}, this);
}

// The shared NewRecordMode flag is raised only for the length of the payment window's open call
// and lowered right after. Balances are re-read only when the window was shown.
void TfrmDent::CmdAddPaymentsClick()
{
    LoginContext &context = LoginContext::instance();
    context.NewRecordMode = true;
    const bool shown = WindowRequests::open({WindowRequest::Window::TfrmAddPayment,
                                             m_controller->patientRef(), 0,
                                             WindowRequest::Display::Modal},
                                            this);
    context.NewRecordMode = false;
    if (shown)
        m_controller->readBalances();
}

void TfrmDent::CmdSettingClick()
{
    // Opens the treatment settings in a tab, with no patient and no permission gate.
    WindowRequests::open({WindowRequest::Window::TfrmMainEdt, {}, 0, WindowRequest::Display::Tab,
                          WindowRequest::Gate::None},
                         this);
}

void TfrmDent::CmdCloseClick()
{
    close();
}

// Returns null when there are no globals, the name is no marker, or the request fails. Permission
// failures are reported to the user through the Report failure mode. On success the marker's shape
// gets ColorEnd 255 and the canvas is repainted.
TfrmAddToothInfo *TfrmDent::openToothInfo(const QString &marker)
{
    if (!TfrmGlobals::instance() || !ToothInfoRecord::isMarkerName(marker))
        return nullptr;
    WindowRequest request;
    request.window = WindowRequest::Window::TfrmAddToothInfo;
    request.patient = m_controller->patientRef();
    request.marker = marker;
    request.display = WindowRequest::Display::Window;
    request.failure = PermissionGate::Failure::Report;
    QPointer<QWidget> shown;
    if (!WindowRequests::open(request, this, nullptr, &shown))
        return nullptr;
    auto *window = qobject_cast<TfrmAddToothInfo *>(shown.data());
    if (window) {
        if (TMyShape *shape = m_controller->canvas().GetShapeByName(marker))
            shape->ColorEnd = 255;
        MyCAD1->update();
    }
    return window;
}
