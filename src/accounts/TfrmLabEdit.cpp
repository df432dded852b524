/*
 * Runs the laboratory set-up window: a combo of laboratories, the chosen laboratory's price list
 * in an editable memory table, and a read-only catalogue beside it. Choosing a laboratory
 * (cmbLabClick) posts the row being typed, reopens the price-list query for that laboratory,
 * copies its rows into the memory table and keeps each row as read in m_asRead by ID. Posting a
 * row runs writePriceRow, which saves it over its as-read copy and then updates m_asRead and the
 * grid with what was stored. m_loading is raised around every change made by code so the
 * rowChanged handlers skip it, and m_postQueued keeps at most one deferred post pending.
 */
#include "TfrmLabEdit.h"

#include "LabCatalogueDelegate.h"

#include "widgets/RowNumberHeader.h"
#include "widgets/TitledBox.h"
#include "core/TfrmGlobals.h"
#include "db/DbError.h"
#include "db/GuardedUpdate.h"
#include "db/SqlValue.h"
#include "reports/Report.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/LayoutStore.h"
#include "widgets/LookupCombo.h"
#include "widgets/Prompts.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using db::Dataset;

namespace {

// A flat icon button that takes no focus, so clicking it leaves keyboard focus where it was.
QToolButton *toolButton(QWidget *parent, QStyle::StandardPixmap icon, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setIcon(button->style()->standardIcon(icon));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Collects a field's values as text in first-seen order, each once; a null value becomes an empty
// string and is kept once like any other. Example: Main values "A", "B", "A" give {"A", "B"}.
QStringList distinctTexts(const Dataset &rows, const QString &field)
{
    QStringList texts;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QString text = rows.value(row, field).toString();
        if (!texts.contains(text))
            texts.append(text);
    }
    return texts;
}

// Sets a field of a price-list row, named without regard to case.
void setField(LabPriceLists::Values &row, const QString &field, const QVariant &value)
{
    // The first key equal to field ignoring case is overwritten, so a key spelled "id" is replaced
    // by "ID" rather than duplicated; only when no key matches is the field inserted under the
    // spelling given.
    for (auto at = row.begin(); at != row.end(); ++at) {
        if (at.key().compare(field, Qt::CaseInsensitive) == 0) {
            at.value() = value;
            return;
        }
    }
    row.insert(field, value);
}

} // namespace

// Uses the shared window context for the connection and folders.
TfrmLabEdit::TfrmLabEdit(QWidget *parent) : TfrmLabEdit(TfrmGlobals::windowContext(), parent) {}

// The four queries run the price-list SQL on the context's connection; the two memory tables take
// their columns from MainEdit and LabEdit.
TfrmLabEdit::TfrmLabEdit(const Context &context, QWidget *parent)
    : QWidget(parent),
      FDQueryLab(context.conn, LabPriceLists::labsSql()),
      FDQueryEdit(context.conn, LabPriceLists::labItemsSql()),
      FDQueryMain(context.conn, LabPriceLists::labGroupsSql()),
      FDQueryLabEdit(context.conn, LabPriceLists::priceListSql()),
      m_context(context),
      m_lists(context.connection())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmLabEdit"));
    setWindowTitle(QStringLiteral("Lab Setup"));
    // Both memory tables start read-only; cmbLabClick opens the price list for typing only once a
    // laboratory is chosen.
    FDMemTableEdit = Dataset::makeMemoryTable(context.conn->columnsOf(QStringLiteral("MainEdit")));
    FDMemTableEdit->setReadOnly(true);
    FDMemTableLabEdit
        = Dataset::makeMemoryTable(context.conn->columnsOf(QStringLiteral("LabEdit")));
    FDMemTableLabEdit->setReadOnly(true);
    // The rows are copies of the stored price list; a posted row is written over the row as read.
    FDMemTableLabEdit->setCopyOf(context.conn, QStringLiteral("LabEdit"), QStringLiteral("ID"));
    // Posting a row calls writePriceRow; the as-read argument is not used because m_asRead holds
    // that copy, and an exception thrown there refuses the post.
    FDMemTableLabEdit->setRowWriter([this](const Dataset::AsRead &) { writePriceRow(); });
    FDQueryLab.setReadOnly(true);
    FDQueryEdit.setReadOnly(true);
    FDQueryLabEdit.setReadOnly(true);
    buildWindow();
    FormCreate();
}

TfrmLabEdit::~TfrmLabEdit()
{
    // The grids go before the datasets they show.
    delete m_body;
    // cmbLab reads FDQueryLab, a member destroyed before the QWidget base deletes the children, so
    // it goes here too.
    delete cmbLab;
}

void TfrmLabEdit::buildWindow()
{
    // Keyed by ID and showing LabName, both from FDQueryLab.
    cmbLab = new LookupCombo(&FDQueryLab, QStringLiteral("ID"), QStringLiteral("LabName"), this);
    cmbLab->setObjectName(QStringLiteral("cmbLab"));
    cmbLab->setMinimumWidth(200);
    CmdNewPriceList = new QPushButton(QStringLiteral("Add New Lab"), this);
    cmdDeltePriceList = new QPushButton(QStringLiteral("Delete Lab"), this);
    CmdPrint = new QPushButton(QStringLiteral("Print"), this);
    CmdDesign = new QPushButton(QStringLiteral("Design"), this);
    CmdClose = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton *button : {CmdNewPriceList, cmdDeltePriceList, CmdPrint, CmdDesign, CmdClose})
        button->setAutoDefault(false);

    // The chosen laboratory's price list; its drop-downs are filled with the catalogue.
    cxGrid2 = new DbGrid;
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setDataset(FDMemTableLabEdit.get());
    // Each row is named by its Main and sub1 joined by a space: Main "A" with sub1 "B" gives "A
    // B".
    cxGrid2->setRowName([this](int row) {
        const Dataset &rows = *FDMemTableLabEdit;
        return QStringLiteral("%1 %2").arg(rows.value(row, QStringLiteral("Main")).toString(),
                                           rows.value(row, QStringLiteral("sub1")).toString());
    });
    navLabEdit = new DbNavigator;
    navLabEdit->setGrid(cxGrid2);
    // Rows are deleted and re-read by the window: the database row goes first.
    navLabEdit->setButtons(DbNavigator::Insert | DbNavigator::Edit | DbNavigator::Post
                           | DbNavigator::Cancel);
    // Deleting runs deletePriceRow, and Refresh re-runs cmbLabClick, which posts the pending row
    // before reading again.
    cmdDeleteRow = toolButton(this, QStyle::SP_TrashIcon, QStringLiteral("Delete"));
    cmdReloadRows = toolButton(this, QStyle::SP_BrowserReload, QStringLiteral("Refresh"));
    auto *priceBar = new QWidget;
    auto *priceButtons = new QHBoxLayout(priceBar);
    priceButtons->setContentsMargins(0, 0, 0, 0);
    priceButtons->addWidget(navLabEdit);
    priceButtons->addWidget(cmdDeleteRow);
    priceButtons->addWidget(cmdReloadRows);
    priceButtons->addStretch();

    // The catalogue items marked for the laboratory, read-only.
    grdNumbers = new DbGrid;
    grdNumbers->setObjectName(QStringLiteral("grdNumbers"));
    // Every column is locked; ID is kept but hidden.
    grdNumbers->setColumns({
        GridColumn::of(QStringLiteral("Main"), QStringLiteral("Main"), 110).locked(),
        GridColumn::of(QStringLiteral("sub1"), QStringLiteral("Work"), 200).locked(),
        GridColumn::of(QStringLiteral("Price"), QStringLiteral("Price"), 64).price().locked(),
        GridColumn::of(QStringLiteral("Code"), QStringLiteral("Code"), 56).locked(),
        GridColumn::of(QStringLiteral("Posted"), QStringLiteral("Lab"), 40).check().locked(),
        GridColumn::of(QStringLiteral("ID")).hidden().locked(),
    });
    grdNumbers->setEmptyText(QStringLiteral("لايوجد سجلات للعرض"));
    grdNumbers->view()->verticalHeader()->setDefaultSectionSize(30);
    // Numbers the catalogue's rows in its vertical header.
    new RowNumberHeader(grdNumbers->view());
    auto *shapes = new LabCatalogueDelegate(grdNumbers, QStringLiteral("Main"));
    shapes->setPictureField(QStringLiteral("Code"), PictureDelegate::Editing::ByValue);
    grdNumbers->setDataset(FDMemTableEdit.get());

    QGroupBox *prices = new TitledBox(QStringLiteral("Labrotary Price List"),
                                      QStringLiteral("grpPriceList"), cxGrid2, priceBar);
    QGroupBox *catalogue = new TitledBox(QStringLiteral("Treatments"),
                                         QStringLiteral("grpCatalogue"), grdNumbers);
    m_body = new QSplitter(Qt::Horizontal);
    m_body->setObjectName(QStringLiteral("grpBody"));
    m_body->addWidget(prices);
    m_body->addWidget(catalogue);
    m_body->setStretchFactor(0, 1);
    m_body->setStretchFactor(1, 1);
    // The catalogue's columns side by side without scrolling.
    m_body->setSizes({560, 580});

    // Keeps the layout of the catalogue grid, the two group boxes and the splitter under this
    // window's FormID; restore runs last in FormCreate, after the price-list columns are set.
    m_layouts = new LayoutStore(m_context.appFolder, FormID, this);
    m_layouts->setGrid(grdNumbers);
    m_layouts->setContainer(m_body);
    m_layouts->addGroup(prices);
    m_layouts->addGroup(catalogue);
    m_layouts->addSplitter(m_body);

    auto *caption = new QToolButton(this);
    caption->setObjectName(QStringLiteral("lblLabsSetup"));
    caption->setText(QStringLiteral("Labrotaies Setup"));
    caption->setAutoRaise(true);
    caption->setStyleSheet(QStringLiteral("font-weight: bold"));

    auto *top = new QHBoxLayout;
    top->addWidget(caption);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("Lab Name"), this));
    top->addWidget(cmbLab);
    top->addWidget(CmdNewPriceList);
    top->addWidget(cmdDeltePriceList);
    top->addStretch();
    top->addWidget(m_layouts->makeButtons(this));
    top->addWidget(CmdPrint);
    top->addWidget(CmdDesign);
    top->addWidget(CmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_body, 1);

    // The bold caption opens the layout's customizing.
    connect(caption, &QToolButton::clicked, m_layouts, [this] { m_layouts->customizeForm(); });
    // activated fires only on a choice made by the user, so the setValue calls in reloadLabs and
    // chooseLab do not reload the price list by themselves.
    connect(cmbLab, &QComboBox::activated, this, [this] { cmbLabClick(); });
    // A row appended in the grid gets the laboratory's defaults.
    connect(cxGrid2, &DbGrid::rowAppended, this, [this] { FDMemTableLabEditAfterInsert(); });
    // Records the Checked flag as the row enters edit or insert, so priceRowChanged can tell a
    // change of the flag from other edits.
    connect(FDMemTableLabEdit.get(), &Dataset::stateChanged, this, [this] {
        const Dataset::State state = FDMemTableLabEdit->state();
        if (state == Dataset::State::Edit || state == Dataset::State::Insert)
            m_checkedAtEdit
                = db::SqlValue::toFlag(FDMemTableLabEdit->value(QStringLiteral("Checked")));
    });
    // Only a change of Checked while typing leads to an immediate post.
    connect(FDMemTableLabEdit.get(), &Dataset::rowChanged, this, [this] { priceRowChanged(); });
    // Read again as stored (the grid's answer to a refused write): later writes go over that.
    connect(FDMemTableLabEdit.get(), &Dataset::rowChanged, this, [this](int row) {
        // Rows copied in by code and rows still being typed are skipped; a new row has no stored
        // copy to keep.
        if (m_loading || FDMemTableLabEdit->state() != Dataset::State::Browse || row < 0
            || row >= FDMemTableLabEdit->rowCount())
            return;
        const QVariant key = FDMemTableLabEdit->value(row, QStringLiteral("ID"));
        if (!LabPriceLists::isNew(key))
            m_asRead[key.toLongLong()] = priceRow(row);
    });
    // A double click on a catalogue item adds it to the chosen laboratory's price list.
    connect(grdNumbers->view(), &QAbstractItemView::doubleClicked, this,
            [this] { grdNumbersDBTableView1CellDblClick(); });
    connect(cmdDeleteRow, &QToolButton::clicked, this, [this] { deletePriceRow(); });
    connect(cmdReloadRows, &QToolButton::clicked, this, [this] { cmbLabClick(); });
    connect(CmdNewPriceList, &QPushButton::clicked, this, &TfrmLabEdit::CmdNewPriceListClick);
    connect(cmdDeltePriceList, &QPushButton::clicked, this,
            &TfrmLabEdit::cmdDeltePriceListClick);
    connect(CmdPrint, &QPushButton::clicked, this, &TfrmLabEdit::CmdPrintClick);
    connect(CmdDesign, &QPushButton::clicked, this, &TfrmLabEdit::CmdDesignClick);
    connect(CmdClose, &QPushButton::clicked, this, &TfrmLabEdit::CmdCloseClick);
}

void TfrmLabEdit::FormCreate()
{
    // A database error stops the remaining opens but the window still gets its columns and layout;
    // fillDropDowns tests each query with isActive.
    try {
        reloadLabs();
        FDQueryEdit.open();
        // The catalogue is copied under m_loading, so no handler reacts to it.
        copyRows(FDQueryEdit, *FDMemTableEdit);
        FDQueryMain.open();
        // Until a laboratory is chosen the printed price list is the first laboratory's.
        FDQueryLabEdit.setParam(QStringLiteral("LabID"),
                                FDQueryLab.isEmpty() ? QVariant()
                                                     : FDQueryLab.value(0, QStringLiteral("ID")));
        FDQueryLabEdit.open();
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
    fillDropDowns();
    m_layouts->restore();
}

void TfrmLabEdit::fillDropDowns()
{
    // The drop-downs list the distinct groups and items, each empty when its query did not open.
    const QStringList groups = FDQueryMain.isActive()
                                   ? distinctTexts(FDQueryMain, QStringLiteral("Main"))
                                   : QStringList();
    const QStringList items = FDQueryEdit.isActive()
                                  ? distinctTexts(FDQueryEdit, QStringLiteral("sub1"))
                                  : QStringList();
    std::vector<GridColumn> columns{
        GridColumn::of(QStringLiteral("Main"), QStringLiteral("Main "), 120).combo(groups, true),
        GridColumn::of(QStringLiteral("sub1"), QStringLiteral("Work"), 200).combo(items, true),
        GridColumn::of(QStringLiteral("Price"), QStringLiteral("Price"), 80).price(),
        GridColumn::of(QStringLiteral("Days"), QStringLiteral("Work Days"), 70).integer(),
        GridColumn::of(QStringLiteral("Checked"), QStringLiteral("Defoalt"), 60).check(),
    };
    // Every other LabEdit column is kept in the grid but hidden.
    for (const char *hidden :
         {"ID", "LabID", "LabName", "MnuCode", "sub2", "DentName", "DrNo", "Code", "No", "VerNo",
          "VerFlg", "Color", "Clr", "TFclr", "THclr", "Hach", "Units", "Posted"})
        columns.push_back(GridColumn::of(QString::fromLatin1(hidden)).hidden());
    cxGrid2->setColumns(columns);
}

// ---------------------------------------------------------------- laboratories

QVariant TfrmLabEdit::chosenLab() const
{
    // A current index below zero means nothing is chosen, returned as a null QVariant that callers
    // test with SqlValue::isNull.
    return cmbLab->currentIndex() < 0 ? QVariant() : cmbLab->value();
}

QString TfrmLabEdit::chosenLabName() const
{
    return cmbLab->currentIndex() < 0 ? QString() : cmbLab->currentText();
}

bool TfrmLabEdit::chooseLab(qlonglong labId)
{
    // When the combo holds no laboratory after setValue, false is returned and the price list is
    // left as it was; otherwise it reloads as a user's choice does.
    cmbLab->setValue(labId);
    if (db::SqlValue::isNull(chosenLab()))
        return false;
    cmbLabClick();
    return true;
}

void TfrmLabEdit::reloadLabs()
{
    // The choice is kept by ID, not by position, so a change in the list's order does not move it;
    // with none chosen the combo stays empty.
    const QVariant chosen = chosenLab();
    FDQueryLab.close();
    FDQueryLab.open();
    if (db::SqlValue::isNull(chosen))
        cmbLab->setCurrentIndex(-1);
    else
        cmbLab->setValue(chosen);
}

void TfrmLabEdit::cmbLabClick()
{
    // The row being typed is posted first, so it is written under the laboratory it was typed for
    // before the rows are replaced.
    cxGrid2->post();
    const QVariant lab = chosenLab();
    try {
        FDQueryLabEdit.close();
        FDQueryLabEdit.setParam(QStringLiteral("LabID"), lab);
        FDQueryLabEdit.open();
        copyRows(FDQueryLabEdit, *FDMemTableLabEdit);
        // The as-read copies are rebuilt from the rows just copied, replacing those of the
        // previous laboratory.
        m_asRead.clear();
        for (int row = 0; row < FDMemTableLabEdit->rowCount(); ++row)
            m_asRead[FDMemTableLabEdit->value(row, QStringLiteral("ID")).toLongLong()]
                = priceRow(row);
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
    // Rows belong to a laboratory: without one there is nothing to add them to.
    FDMemTableLabEdit->setReadOnly(db::SqlValue::isNull(lab));
    // The navigator's buttons follow the read-only change.
    navLabEdit->updateButtons();
}

void TfrmLabEdit::copyRows(Dataset &from, Dataset &to)
{
    // The rollback restores m_loading even when the copy throws.
    const QScopedValueRollback guard(m_loading, true);
    to.copyRowsFrom(from);
}

void TfrmLabEdit::CmdNewPriceListClick()
{
    Prompts &prompts = Prompts::instance();
    const std::optional<QString> name
        = prompts.inputText(this, QStringLiteral("Add New Labrotary "),
                            QStringLiteral("Add Labrotary"), QStringLiteral("Labrotary2"));
    // An answer that is cancelled, empty or only spaces adds nothing; the name is passed on
    // untrimmed.
    if (!name || name->trimmed().isEmpty())
        return;
    try {
        m_lists.addLab(*name);
        prompts.message(this, QStringLiteral("  Done    :"));
        reloadLabs();
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
}

void TfrmLabEdit::cmdDeltePriceListClick()
{
    const QVariant lab = chosenLab();
    if (db::SqlValue::isNull(lab))
        return;
    Prompts &prompts = Prompts::instance();
    const std::optional<QString> answer
        = prompts.inputText(this, QStringLiteral("Delete Labrotary Name "),
                            QStringLiteral(" Delete Labrotary "), chosenLabName());
    // Any non-empty answer deletes the laboratory, the prefilled name included; cancelling or
    // clearing the box keeps it.
    if (!answer || answer->isEmpty())
        return;
    try {
        m_lists.deleteLab(db::SqlValue::toInt(lab));
        prompts.message(this, QStringLiteral("    - Done -   :"));
        // The choice is cleared before reloadLabs so the deleted ID is not looked for; cmbLabClick
        // then loads a price list for no laboratory and makes it read-only.
        cmbLab->setCurrentIndex(-1);
        reloadLabs();
        cmbLabClick();
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
}

// ---------------------------------------------------------------- price list

void TfrmLabEdit::FDMemTableLabEditAfterInsert()
{
    // The defaults are set under m_loading, so setting Checked to 0 does not count as a change of
    // the flag; the row is tied to the laboratory chosen when it was added.
    const QScopedValueRollback guard(m_loading, true);
    Dataset &rows = *FDMemTableLabEdit;
    rows.setValue(QStringLiteral("Days"), LabPriceLists::DefaultDays);
    rows.setValue(QStringLiteral("DrNo"), m_context.drNo);
    rows.setValue(QStringLiteral("Checked"), 0);
    rows.setValue(QStringLiteral("LabName"), chosenLabName());
    rows.setValue(QStringLiteral("LabID"), chosenLab());
    rows.setValue(QStringLiteral("Price"), 0);
}

LabPriceLists::Values TfrmLabEdit::priceRow(int row) const
{
    const Dataset &rows = *FDMemTableLabEdit;
    LabPriceLists::Values values;
    // One entry per memory-table column, keyed by the field name as spelled there; setField later
    // matches those keys ignoring case.
    for (int col = 0; col < rows.fieldCount(); ++col)
        values.insert(rows.fieldName(col), rows.valueAt(row, col));
    return values;
}

void TfrmLabEdit::writePriceRow()
{
    Dataset &rows = *FDMemTableLabEdit;
    const LabPriceLists::Values values = priceRow(rows.currentRow());
    const QVariant key = LabPriceLists::value(values, QStringLiteral("ID"));
    const bool isNew = LabPriceLists::isNew(key);
    LabPriceLists::Values asRead;
    // A new row has no as-read copy; an existing row missing from m_asRead is saved over an empty
    // one.
    if (!isNew) {
        const auto found = m_asRead.find(key.toLongLong());
        if (found != m_asRead.end())
            asRead = found->second;
    }
    // A row changed or deleted elsewhere since it was read is refused here: the grid keeps it
    // in edit and offers to read it again.
    const qlonglong id = m_lists.saveRow(values, asRead);
    // What the row was written over from now on: the columns changed as written, the others as
    // they were read.
    const LabPriceLists::Values stored = LabPriceLists::storedRow(values);
    const LabPriceLists::Values storedBefore = LabPriceLists::storedRow(asRead);
    LabPriceLists::Values written = isNew ? LabPriceLists::Values() : asRead;
    // Example: a row read with Price 10 and Days 3 and posted with Price 12 leaves written as the
    // as-read row with Price 12; columns this row did not change keep their as-read values, so the
    // next save is still checked against what this window read.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (isNew || !db::GuardedUpdate::sameValue(it.value(), storedBefore.value(it.key())))
            setField(written, it.key(), it.value());
    }
    // The ID saveRow returned becomes the key, so a new row is found in m_asRead under its real ID
    // next time.
    setField(written, QStringLiteral("ID"), id);
    m_asRead[id] = written;
    // The grid shows what was stored: the new ID, a cleared turnaround as 3 days.
    const QScopedValueRollback guard(m_loading, true);
    // Cells are set only where they are null or differ as text, under m_loading so the rowChanged
    // handlers do not treat the update as typing.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        const QVariant now = rows.value(it.key());
        if (db::SqlValue::isNull(now) || now.toString() != it.value().toString())
            rows.setValue(it.key(), it.value());
    }
    // Makes the row show the ID saveRow returned whether or not stored holds it.
    if (rows.value(QStringLiteral("ID")).toLongLong() != id)
        rows.setValue(QStringLiteral("ID"), id);
}

void TfrmLabEdit::priceRowChanged()
{
    // Rows copied in by code, a post already queued, rows in browse and edits to other columns all
    // return early.
    if (m_loading || m_postQueued)
        return;
    const Dataset::State state = FDMemTableLabEdit->state();
    if (state != Dataset::State::Edit && state != Dataset::State::Insert)
        return;
    if (db::SqlValue::toFlag(FDMemTableLabEdit->value(QStringLiteral("Checked")))
        == m_checkedAtEdit)
        return;
    // "Defoalt" takes effect at once, after the grid has finished writing the cell.
    m_postQueued = true;
    // The zero timer runs the post from the event loop after the grid's cell write has returned,
    // not inside the dataset's change notice.
    QTimer::singleShot(0, this, &TfrmLabEdit::postPriceRowAtOnce);
}

void TfrmLabEdit::postPriceRowAtOnce()
{
    // The flag is cleared first; if the row was posted or cancelled meanwhile, nothing is done.
    m_postQueued = false;
    const Dataset::State state = FDMemTableLabEdit->state();
    if (state == Dataset::State::Edit || state == Dataset::State::Insert)
        cxGrid2->post();
}

bool TfrmLabEdit::deletePriceRow()
{
    Dataset &rows = *FDMemTableLabEdit;
    // Returns false when the list is read-only, has no current row, the user declines or the
    // database delete fails; true otherwise.
    if (rows.isReadOnly() || rows.currentRow() < 0)
        return false;
    if (!Prompts::instance().confirm(this, QStringLiteral("Delete the record?")))
        return false;
    const bool unsaved = rows.state() == Dataset::State::Insert;
    // The cancel ends any edit first; an insert never saved disappears with it and is not sent to
    // the database.
    cxGrid2->cancel();
    if (unsaved)
        return true; // a row never saved goes with the cancel
    try {
        m_lists.deleteRow(rows.value(QStringLiteral("ID")));
        const QScopedValueRollback guard(m_loading, true);
        // The row leaves the memory table only after the database delete succeeded, under
        // m_loading so no handler reacts.
        rows.remove();
    } catch (const db::DbError &e) {
        showError(e.displayText());
        return false;
    }
    return true;
}

void TfrmLabEdit::grdNumbersDBTableView1CellDblClick()
{
    const QVariant lab = chosenLab();
    if (db::SqlValue::isNull(lab)) {
        Prompts::instance().message(this, QStringLiteral("يجب اختيار مخبر  "));
        return;
    }
    const Dataset &items = *FDMemTableEdit;
    if (items.currentRow() < 0)
        return;
    const QVariant main = items.value(QStringLiteral("Main"));
    const QVariant sub1 = items.value(QStringLiteral("sub1"));
    // When the grid refuses a new row nothing is added.
    if (!cxGrid2->appendRow())
        return;
    {
        // The catalogue item's Main and sub1 are copied in, and the row is posted at once so
        // writePriceRow saves it.
        const QScopedValueRollback guard(m_loading, true);
        Dataset &rows = *FDMemTableLabEdit;
        rows.setValue(QStringLiteral("Main"), main);
        rows.setValue(QStringLiteral("sub1"), sub1);
        rows.setValue(QStringLiteral("Posted"), 0);
    }
    cxGrid2->post();
}

// ---------------------------------------------------------------- printing

QString TfrmLabEdit::reportPath() const
{
    // The template lies under the report folder, at Rep/MainEdit.fr3.
    return QDir(m_context.reportRoot).filePath(QStringLiteral("Rep/MainEdit.fr3"));
}

void TfrmLabEdit::prepareReport(reports::Report &report)
{
    // The pending row is posted and FDQueryLabEdit refreshed, so the print holds what was just
    // written.
    cxGrid2->post();
    report.loadFromFile(reportPath());
    FDQueryLabEdit.refresh();
    report.setDataset(QStringLiteral("frxDBDatasetEdit"), FDMemTableEdit.get());
    report.setDataset(QStringLiteral("frxDBDatasetSubEdit"), &FDQueryLabEdit);
    // The shared template lists its price list from this one.
    report.setDataset(QStringLiteral("frxDBDatasetPriceList"), &FDQueryLabEdit);
    if (m_context.clinic)
        report.setDataset(QStringLiteral("frxDBDatasetClinic"), m_context.clinic);
    // FDQueryLabEdit stays at the laboratory chosen last, or the first one from FormCreate, so the
    // memo takes its name from that query's LabID rather than from the combo.
    const QVariant printed = FDQueryLabEdit.param(QStringLiteral("LabID"));
    report.setMemoText(QStringLiteral("MemoPriceList"),
                       LookupCombo::textOf(&FDQueryLab, QStringLiteral("ID"),
                                           QStringLiteral("LabName"), printed));
}

void TfrmLabEdit::CmdPrintClick()
{
    try {
        reports::Report report;
        prepareReport(report);
        report.preview(this);
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
}

void TfrmLabEdit::CmdDesignClick()
{
    try {
        reports::Report report;
        prepareReport(report);
        report.design(this);
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
}

void TfrmLabEdit::CmdCloseClick()
{
    close();
}

void TfrmLabEdit::closeEvent(QCloseEvent *event)
{
    // postAll posts the rows still being typed in this window's grids; if one is refused the close
    // is ignored.
    if (!DbGrid::postAll(this)) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TfrmLabEdit::showError(const QString &text)
{
    // Database errors are shown in a critical message box, parented to this window.
    Prompts::instance().message(this, text, {}, Prompts::Icon::Critical);
}
