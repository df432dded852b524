/*
 * Treatments set-up window with three parts: a combo box of price lists, a grid of the chosen
 * list's groups, and editable grids of the current group's items and notes. Choosing a list
 * reopens the read-only groups query. Moving to a group reads its items and notes and copies them
 * into memory tables, which the grids edit. A posted memory row is written by writeRow through
 * CatalogueRows and then refreshed from its table. m_loading marks changes the window makes
 * itself, so that noteCellChanged ignores them.
 */
#include "TfrmMainEdt.h"

#include "CatalogueDelegate.h"
#include "treatment/CataloguePictures.h"
#include "widgets/RowNumberHeader.h"
#include "widgets/TitledBox.h"

#include "reports/Report.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/LayoutStore.h"
#include "widgets/Prompts.h"

#include "core/TfrmGlobals.h"
#include "db/DbError.h"
#include "db/PackedRow.h"
#include "db/SqlValue.h"

#include <QComboBox>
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

// A flat trash button that never takes focus, so clicking it does not move focus out of the grid.
QToolButton *deleteButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(button->style()->standardIcon(QStyle::SP_TrashIcon));
    button->setToolTip(QStringLiteral("Delete"));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QWidget *navigatorBar(DbNavigator *navigator, QToolButton *remove)
{
    // The window deletes rows itself: the database row goes first, then the grid's. Its button
    // takes the place of the navigator's own.
    navigator->setButtons(DbNavigator::AllButtons & ~DbNavigator::Buttons(DbNavigator::Delete));
    // When the navigator lays out its buttons in a box, the window's button goes just after the
    // hidden Delete button. Otherwise the two are set side by side in a new bar.
    auto *buttons = qobject_cast<QBoxLayout *>(navigator->layout());
    const int place = buttons ? buttons->indexOf(navigator->button(DbNavigator::Delete)) : -1;
    if (place >= 0) {
        buttons->insertWidget(place + 1, remove);
        return navigator;
    }
    auto *bar = new QWidget;
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator, 1);
    layout->addWidget(remove);
    return bar;
}

} // namespace

// Uses the shared window context's connection and folders.
TfrmMainEdt::TfrmMainEdt(QWidget *parent) : TfrmMainEdt(TfrmGlobals::windowContext(), parent) {}

TfrmMainEdt::TfrmMainEdt(const Context &context, QWidget *parent)
    : QWidget(parent),
      FDQueryPriceList(context.conn, PriceLists::listsSql()),
      FDQueryMainEdit(context.conn, PriceLists::groupsSql()),
      FDQueryEdit(context.conn, PriceLists::itemsSql()),
      FDQuerySubEdit(context.conn, PriceLists::notesSql()),
      FDQueryPriceItems(context.conn, PriceLists::listItemsSql()),
      m_context(context),
      m_lists(context.connection()),
      m_rows(context.connection())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Treatments Setup"));
    // The memory tables take the stored tables' columns, so every column, hidden ones included,
    // travels with a row.
    FDMemTableEdit = Dataset::makeMemoryTable(context.conn->columnsOf(QStringLiteral("MainEdit")));
    FDMemTableSubEdit
        = Dataset::makeMemoryTable(context.conn->columnsOf(QStringLiteral("SubEdit")));
    // The grids show copies of the stored rows; a posted row is written through CatalogueRows,
    // over the row as read, and can be read again from its table.
    FDMemTableEdit->setCopyOf(context.conn, QStringLiteral("MainEdit"), QStringLiteral("ID"));
    FDMemTableEdit->setRowWriter([this](const Dataset::AsRead &asRead) {
        writeRow(*FDMemTableEdit, QStringLiteral("MainEdit"), asRead);
    });
    FDMemTableSubEdit->setCopyOf(context.conn, QStringLiteral("SubEdit"), QStringLiteral("ID"));
    FDMemTableSubEdit->setRowWriter([this](const Dataset::AsRead &asRead) {
        writeRow(*FDMemTableSubEdit, QStringLiteral("SubEdit"), asRead);
    });
    // The groups grid only selects; groups change through renames and through their items.
    FDQueryMainEdit.setReadOnly(true);
    buildWindow();
    // FormCreate runs last because loading the lists fills the combo box and grids built above.
    FormCreate();
}

TfrmMainEdt::~TfrmMainEdt()
{
    // The grids go before the datasets they show.
    delete m_body;
}

void TfrmMainEdt::buildWindow()
{
    cmbPriceList = new QComboBox(this);
    cmbPriceList->setObjectName(QStringLiteral("cmbPriceList"));
    cmbPriceList->setMinimumWidth(160);
    CmdNewPriceList = new QPushButton(QStringLiteral("Add New List Price"), this);
    cmdDeltePriceList = new QPushButton(QStringLiteral("Delete List Price"), this);
    CmdPrint = new QPushButton(QStringLiteral("Report Print"), this);
    CmdDesign = new QPushButton(QStringLiteral("Report Design"), this);
    CmdClose = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton *button : {CmdNewPriceList, cmdDeltePriceList, CmdPrint, CmdDesign, CmdClose})
        button->setAutoDefault(false);

    // Groups.
    cxGrid1 = new DbGrid;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns({
        GridColumn::of(QStringLiteral("Main"), QStringLiteral("Treatment Name"), 150).locked(),
        GridColumn::of(QStringLiteral("MnuCode"), QStringLiteral("Code"), 64).locked(),
        GridColumn::of(QStringLiteral("Sub2"), QStringLiteral("Price List")).hidden(),
    });
    cxGrid1->view()->verticalHeader()->setDefaultSectionSize(34);
    // Room for both columns beside the scroll bar, so the menu code is never cut off.
    cxGrid1->setMinimumWidth(150 + 64 + 30);
    auto *groupsDelegate = new CatalogueDelegate(cxGrid1);
    groupsDelegate->setKind(QStringLiteral("MnuCode"), CatalogueDelegate::Kind::MenuCode);
    cxGrid1->setDataset(&FDQueryMainEdit);

    // Items.
    QStringList patterns;
    // Pattern names in pattern-number order, so an entry's position in the combo box is its
    // pattern number.
    for (int i = 0; i < CataloguePictures::patternCount; ++i)
        patterns.append(CataloguePictures::patternName(i));
    grdNumbers = new DbGrid;
    grdNumbers->setObjectName(QStringLiteral("grdNumbers"));
    grdNumbers->setColumns({
        GridColumn::of(QStringLiteral("sub1"), QStringLiteral("Kind"), 230),
        GridColumn::of(QStringLiteral("Clr"), QStringLiteral("Color"), 58).integer(),
        GridColumn::of(QStringLiteral("VerNo"), QStringLiteral("Index"), 48).integer(),
        GridColumn::of(QStringLiteral("Hach"), QStringLiteral("Back"), 58).combo(patterns),
        GridColumn::of(QStringLiteral("Price"), QStringLiteral("Price"), 80).price(),
        GridColumn::of(QStringLiteral("No"), QStringLiteral("Code"), 60),
        GridColumn::of(QStringLiteral("Units"), QStringLiteral("Units"), 52).price(),
        GridColumn::of(QStringLiteral("Code"), QStringLiteral("Shape"), 70)
            .combo(CataloguePictures::shapeCodes(), true),
        GridColumn::of(QStringLiteral("Posted"), QStringLiteral("Lab"), 40).check(),
        GridColumn::of(QStringLiteral("ID")).hidden().locked(),
        GridColumn::of(QStringLiteral("MnuCode")).hidden(),
        GridColumn::of(QStringLiteral("Main"), QStringLiteral("Treatment Name")).hidden(),
        GridColumn::of(QStringLiteral("sub2"), QStringLiteral("Price List")).hidden(),
        GridColumn::of(QStringLiteral("VerFlg")).hidden().integer(),
        GridColumn::of(QStringLiteral("Color")).hidden().integer(),
        GridColumn::of(QStringLiteral("TFclr")).hidden().integer(),
        GridColumn::of(QStringLiteral("THclr")).hidden().integer(),
        GridColumn::of(QStringLiteral("DrNo")).hidden(),
        GridColumn::of(QStringLiteral("Checked")).hidden().check(),
    });
    grdNumbers->view()->verticalHeader()->setDefaultSectionSize(34);
    new RowNumberHeader(grdNumbers->view());
    m_itemsDelegate = new CatalogueDelegate(grdNumbers);
    m_itemsDelegate->setKind(QStringLiteral("Clr"), CatalogueDelegate::Kind::Color);
    m_itemsDelegate->setKind(QStringLiteral("Hach"), CatalogueDelegate::Kind::Pattern);
    m_itemsDelegate->setKind(QStringLiteral("Code"), CatalogueDelegate::Kind::Shape);
    // The items and notes grids edit the memory tables, never the queries themselves.
    grdNumbers->setDataset(FDMemTableEdit.get());
    navEdit = new DbNavigator;
    navEdit->setGrid(grdNumbers);
    cmdDeleteItem = deleteButton(this);

    // Notes.
    cxGrid2 = new DbGrid;
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setColumns({
        GridColumn::of(QStringLiteral("Notes"), QStringLiteral("Note"), 300),
        GridColumn::of(QStringLiteral("Clr"), QStringLiteral("Color"), 58).integer(),
        GridColumn::of(QStringLiteral("Hach"), QStringLiteral("Back"), 58).combo(patterns),
        GridColumn::of(QStringLiteral("VerNo"), QStringLiteral("Index"), 48).integer(),
        GridColumn::of(QStringLiteral("ID")).hidden().locked(),
        GridColumn::of(QStringLiteral("Code")).hidden(),
        GridColumn::of(QStringLiteral("MainEditName")).hidden(),
        GridColumn::of(QStringLiteral("SubEditName")).hidden(),
        GridColumn::of(QStringLiteral("VerFlg")).hidden().integer(),
        GridColumn::of(QStringLiteral("DrNo")).hidden(),
        GridColumn::of(QStringLiteral("Posted")).hidden().check(),
        GridColumn::of(QStringLiteral("Checked")).hidden().check(),
        GridColumn::of(QStringLiteral("MainId")).hidden().integer(),
    });
    cxGrid2->view()->verticalHeader()->setDefaultSectionSize(26);
    m_notesDelegate = new CatalogueDelegate(cxGrid2);
    m_notesDelegate->setKind(QStringLiteral("Clr"), CatalogueDelegate::Kind::Color);
    m_notesDelegate->setKind(QStringLiteral("Hach"), CatalogueDelegate::Kind::Pattern);
    cxGrid2->setDataset(FDMemTableSubEdit.get());
    navSubEdit = new DbNavigator;
    navSubEdit->setGrid(cxGrid2);
    cmdDeleteNote = deleteButton(this);

    // The layout group: the groups beside the items over the notes.
    m_details = new QSplitter(Qt::Vertical);
    m_details->setObjectName(QStringLiteral("grpDetails"));
    m_details->addWidget(new TitledBox(QStringLiteral("Treatments"), QStringLiteral("grpItems"),
                                       grdNumbers, navigatorBar(navEdit, cmdDeleteItem)));
    m_details->addWidget(new TitledBox(QStringLiteral("Notes"), QStringLiteral("grpNotes"),
                                       cxGrid2, navigatorBar(navSubEdit, cmdDeleteNote)));
    m_details->setStretchFactor(0, 3);
    m_details->setStretchFactor(1, 1);
    QGroupBox *groups
        = new TitledBox(QStringLiteral("Groups"), QStringLiteral("grpGroups"), cxGrid1);
    m_body = new QSplitter(Qt::Horizontal);
    m_body->setObjectName(QStringLiteral("grpBody"));
    m_body->addWidget(groups);
    m_body->addWidget(m_details);
    m_body->setStretchFactor(0, 1);
    m_body->setStretchFactor(1, 4);
    m_body->setSizes({250, 1000});

    // Layouts are stored under FormID in the app folder and restored in FormCreate, after the
    // first data is loaded.
    m_layouts = new LayoutStore(m_context.appFolder, FormID, this);
    m_layouts->setGrid(grdNumbers);
    m_layouts->setContainer(m_body);
    m_layouts->addGroup(groups);
    m_layouts->addGroup(m_details);
    m_layouts->addSplitter(m_details);

    auto *caption = new QToolButton(this);
    caption->setObjectName(QStringLiteral("lblTreatmentsSetup"));
    caption->setText(QStringLiteral("Treatments Setup"));
    caption->setAutoRaise(true);
    QFont captionFont = caption->font();
    captionFont.setBold(true);
    caption->setFont(captionFont);
    // Clicking the caption opens the layout customizing.
    connect(caption, &QToolButton::clicked, m_layouts, &LayoutStore::customizeForm);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Price List"), this));
    bar->addWidget(cmbPriceList);
    bar->addWidget(CmdNewPriceList);
    bar->addWidget(cmdDeltePriceList);
    bar->addStretch();
    bar->addWidget(CmdPrint);
    bar->addWidget(CmdDesign);
    bar->addWidget(m_layouts->makeButtons(this));
    bar->addWidget(CmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(caption, 0, Qt::AlignLeft);
    layout->addWidget(m_body, 1);

    // activated fires only on the user's choice. reloadPriceLists and choosePriceList call
    // cmbPriceListClick themselves.
    connect(cmbPriceList, &QComboBox::activated, this, [this] { cmbPriceListClick(); });
    // Moving to another group loads that group's items and notes.
    connect(&FDQueryMainEdit, &Dataset::currentChanged, this,
            [this] { DataSourceMainEditDataChange(); });
    connect(cxGrid1->view(), &QTableView::doubleClicked, this,
            [this] { cxGrid1DBTableView1DblClick(); });
    connect(grdNumbers, &DbGrid::rowAppended, this, [this] { FDMemTableEditAfterInsert(); });
    connect(cxGrid2, &DbGrid::rowAppended, this, [this] { FDMemTableSubEditAfterInsert(); });
    // Every change to a note cell queues an immediate post of the note.
    connect(FDMemTableSubEdit.get(), &Dataset::rowChanged, this, [this] { noteCellChanged(); });
    connect(cmdDeleteItem, &QToolButton::clicked, this, [this] { deleteItemRow(); });
    connect(cmdDeleteNote, &QToolButton::clicked, this, [this] { deleteNoteRow(); });
    connect(CmdNewPriceList, &QPushButton::clicked, this, &TfrmMainEdt::CmdNewPriceListClick);
    connect(cmdDeltePriceList, &QPushButton::clicked, this, &TfrmMainEdt::cmdDeltePriceListClick);
    connect(CmdPrint, &QPushButton::clicked, this, &TfrmMainEdt::CmdPrintClick);
    connect(CmdDesign, &QPushButton::clicked, this, &TfrmMainEdt::CmdDesignClick);
    connect(CmdClose, &QPushButton::clicked, this, &TfrmMainEdt::CmdCloseClick);
}

void TfrmMainEdt::FormCreate()
{
    // A database failure leaves the lists empty, but the window still opens with its layout
    // restored.
    try {
        reloadPriceLists();
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
    m_layouts->restore();
}

// ---------------------------------------------------------------- lists and groups

QString TfrmMainEdt::currentList() const
{
    return cmbPriceList->currentText();
}

void TfrmMainEdt::reloadPriceLists()
{
    // Closing first makes open read the lists afresh.
    FDQueryPriceList.close();
    FDQueryPriceList.open();
    cmbPriceList->clear();
    for (int row = 0; row < FDQueryPriceList.rowCount(); ++row)
        cmbPriceList->addItem(FDQueryPriceList.value(row, QStringLiteral("Sub2")).toString());
    // Chooses the first list, or none when there are no lists.
    cmbPriceList->setCurrentIndex(cmbPriceList->count() > 0 ? 0 : -1);
    // Called directly, because setCurrentIndex does not emit activated.
    cmbPriceListClick();
}

bool TfrmMainEdt::choosePriceList(const QString &name)
{
    // An exact, case-sensitive match, as list names are compared elsewhere.
    const int index = cmbPriceList->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    cmbPriceList->setCurrentIndex(index);
    cmbPriceListClick();
    return true;
}

bool TfrmMainEdt::chooseGroup(const QString &main, const QString &mnuCode)
{
    // Linear search of the groups. moveTo fires currentChanged, which loads the group; its result
    // says whether the move happened.
    for (int row = 0; row < FDQueryMainEdit.rowCount(); ++row) {
        if (FDQueryMainEdit.value(row, QStringLiteral("Main")).toString() == main
            && FDQueryMainEdit.value(row, QStringLiteral("MnuCode")).toString() == mnuCode)
            return FDQueryMainEdit.moveTo(row);
    }
    return false;
}

void TfrmMainEdt::cmbPriceListClick()
{
    // A row that could not be written keeps its typing, and the list it belongs to stays.
    if (FDQueryMainEdit.isActive() && (!grdNumbers->post() || !cxGrid2->post())) {
        // Example: if a typed item fails to post while switching from list A to B, the combo box
        // goes back to A, the list the groups query still holds as :List.
        const QString shown = FDQueryMainEdit.param(QStringLiteral("List")).toString();
        cmbPriceList->setCurrentIndex(
            cmbPriceList->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive));
        return;
    }
    try {
        // Forgetting the loaded group makes the new list's first group load, even when it has the
        // same name and code as the old one.
        m_loadedGroup.reset();
        FDQueryMainEdit.close();
        FDQueryMainEdit.setParam(QStringLiteral("List"), currentList());
        FDQueryMainEdit.open(); // its first group loads the items and notes
        // With no group, nothing moves to trigger a load. Forcing one empties the items and notes
        // and makes them read-only.
        if (FDQueryMainEdit.isEmpty())
            DataSourceMainEditDataChange(true);
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
}

void TfrmMainEdt::DataSourceMainEditDataChange(bool force)
{
    const bool hasGroup = FDQueryMainEdit.isActive() && FDQueryMainEdit.currentRow() >= 0;
    const QPair<QString, QString> group(
        FDQueryMainEdit.value(QStringLiteral("Main")).toString(),
        FDQueryMainEdit.value(QStringLiteral("MnuCode")).toString());
    // Returns early when the same group is already loaded, so repeated currentChanged signals do
    // not reread it. force rereads anyway.
    if (!force && hasGroup && m_loadedGroup == group)
        return;
    // Edits of the group being left are written first; a row that could not be written keeps
    // its typing, and its group stays the current one.
    if (!grdNumbers->post() || !cxGrid2->post()) {
        // Moving back fires this method again, which returns early because m_loadedGroup now
        // equals the current group.
        if (m_loadedGroup && m_loadedGroup != group)
            chooseGroup(m_loadedGroup->first, m_loadedGroup->second);
        return;
    }
    // Set before reading, so a read that fails still counts this group as loaded.
    m_loadedGroup = group;
    // Without a group, MnuCode binds Null. MnuCode = Null matches no row, so both queries return
    // nothing.
    const QVariant mnuCode = hasGroup ? FDQueryMainEdit.value(QStringLiteral("MnuCode"))
                                      : QVariant();
    try {
        FDQueryEdit.close();
        FDQueryEdit.setParam(QStringLiteral("List"), currentList());
        FDQueryEdit.setParam(QStringLiteral("MnuCode"), mnuCode);
        FDQueryEdit.open();
        copyRows(FDQueryEdit, *FDMemTableEdit);
        FDQuerySubEdit.close();
        FDQuerySubEdit.setParam(QStringLiteral("MnuCode"), mnuCode);
        FDQuerySubEdit.open();
        copyRows(FDQuerySubEdit, *FDMemTableSubEdit);
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
    // Items and notes belong to a group; without one there is nothing to add them to.
    FDMemTableEdit->setReadOnly(!hasGroup);
    FDMemTableSubEdit->setReadOnly(!hasGroup);
    navEdit->updateButtons();
    navSubEdit->updateButtons();
}

void TfrmMainEdt::copyRows(Dataset &from, Dataset &to)
{
    // m_loading is true only while copying, so rows filled in by the copy are not taken as note
    // edits. The rollback restores it even when the copy throws.
    const QScopedValueRollback guard(m_loading, true);
    to.copyRowsFrom(from);
}

// ---------------------------------------------------------------- items

CatalogueRows::Values TfrmMainEdt::rowValues(const Dataset &rows, int row) const
{
    // Every field of the dataset by name, in the form CatalogueRows takes.
    CatalogueRows::Values values;
    for (int col = 0; col < rows.fieldCount(); ++col)
        values.insert(rows.fieldName(col), rows.valueAt(row, col));
    return values;
}

void TfrmMainEdt::writeRow(Dataset &rows, const QString &table, const Dataset::AsRead &asRead)
{
    const CatalogueRows::Values values = rowValues(rows, rows.currentRow());
    CatalogueRows::Values read;
    // With no asRead the read map stays empty; CatalogueRows uses it only for saved rows.
    if (asRead) {
        for (const QString &field : rows.fieldNames())
            read.insert(field, asRead(field));
    }
    // Any table other than MainEdit is saved as a note. Errors from the save are not caught here,
    // so a failed save skips the refresh below.
    const qlonglong id = table == QLatin1String("MainEdit") ? m_rows.saveItem(values, read)
                                                            : m_rows.saveNote(values, read);
    // The row shows what its table holds now: its key, the blanks stored for Nulls and what
    // another desk changed in its other columns. Its next change is made over that.
    const Dataset::ReadRows now
        = Dataset::readRows(m_context.connection(),
                            QStringLiteral("Select * From %1 Where ID = :ID").arg(table),
                            {{QStringLiteral("ID"), id}});
    // If the row has already been deleted from its table, the grid keeps what was typed.
    if (now.rows.empty())
        return;
    const QScopedValueRollback guard(m_loading, true);
    for (int col = 0; col < now.fields.size(); ++col) {
        const QString &field = now.fields[col];
        const QVariant value = db::PackedRow::value(now.rows.front(), col);
        const QVariant shown = rows.value(field);
        // Only differing cells are set. Nullness is compared first, so Null and empty text count
        // as different. Example: a Hach shown as Null and stored as 255 is set to 255.
        if (rows.hasField(field)
            && (db::SqlValue::isNull(shown) != db::SqlValue::isNull(value) || shown != value))
            rows.setValue(field, value);
    }
}

void TfrmMainEdt::FDMemTableEditAfterInsert()
{
    try {
        // Defaults for a new item: the group's name and code, the shown list, the code again as
        // Code, and the login's doctor number. m_loading keeps these from counting as edits.
        const QScopedValueRollback guard(m_loading, true);
        Dataset &items = *FDMemTableEdit;
        const QVariant mnuCode = FDQueryMainEdit.value(QStringLiteral("MnuCode"));
        items.setValue(QStringLiteral("Main"), FDQueryMainEdit.value(QStringLiteral("Main")));
        items.setValue(QStringLiteral("MnuCode"), mnuCode);
        // The base list is named by empty text, which storedItem keeps as empty text.
        items.setValue(QStringLiteral("sub2"), currentList());
        items.setValue(QStringLiteral("Code"), mnuCode);
        items.setValue(QStringLiteral("DrNo"), m_context.drNo);
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
}

bool TfrmMainEdt::deleteItemRow()
{
    Dataset &items = *FDMemTableEdit;
    // The items are read-only while no group is loaded.
    if (items.isReadOnly() || items.currentRow() < 0)
        return false;
    if (!Prompts::instance().confirm(this, QStringLiteral("Delete the record?")))
        return false;
    // The state is read before cancel, because cancel ends the insert.
    const bool unsaved = items.state() == Dataset::State::Insert;
    // Cancelling drops any typing, so it is never posted before the delete.
    grdNumbers->cancel();
    if (unsaved)
        return true; // a row never saved goes with the cancel
    try {
        // If the database delete throws, the grid's row stays as it is.
        m_rows.deleteItem(items.value(QStringLiteral("ID")));
        const QScopedValueRollback guard(m_loading, true);
        items.remove();
    } catch (const db::DbError &e) {
        showError(e.displayText());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- notes

void TfrmMainEdt::FDMemTableSubEditAfterInsert()
{
    // The guard is set outside the try, so it covers every default.
    const QScopedValueRollback guard(m_loading, true);
    try {
        Dataset &notes = *FDMemTableSubEdit;
        notes.setValue(QStringLiteral("Code"), FDQueryMainEdit.value(QStringLiteral("MnuCode")));
        notes.setValue(QStringLiteral("MainEditName"),
                       FDQueryMainEdit.value(QStringLiteral("Main")));
        notes.setValue(QStringLiteral("DrNo"), m_context.drNo);
        // A new note starts with pattern 0 and colour 255.
        notes.setValue(QStringLiteral("Hach"), 0);
        notes.setValue(QStringLiteral("Clr"), 255);
    } catch (const db::DbError &) {
        // A default that cannot be set leaves the cell blank; saving fills it.
    }
}

void TfrmMainEdt::noteCellChanged()
{
    // Ignores changes the window makes itself and changes made while a post is already queued, so
    // one burst of changes posts once.
    if (m_loading || m_notePostQueued)
        return;
    const Dataset::State state = FDMemTableSubEdit->state();
    if (state != Dataset::State::Edit && state != Dataset::State::Insert)
        return;
    // After the grid has finished writing the cell.
    m_notePostQueued = true;
    // With zero delay, the post runs from the event loop once the current event has returned.
    QTimer::singleShot(0, this, &TfrmMainEdt::postNoteAtOnce);
}

void TfrmMainEdt::postNoteAtOnce()
{
    // Cleared first, so later changes can queue another post.
    m_notePostQueued = false;
    Dataset &notes = *FDMemTableSubEdit;
    // The row may have been posted or cancelled before the timer fired.
    if (notes.state() != Dataset::State::Edit && notes.state() != Dataset::State::Insert)
        return;
    {
        const QScopedValueRollback guard(m_loading, true);
        // The group and doctor are filled on every post, so the note carries the current group's
        // name and code.
        notes.setValue(QStringLiteral("MainEditName"),
                       FDQueryMainEdit.value(QStringLiteral("Main")));
        notes.setValue(QStringLiteral("Code"), FDQueryMainEdit.value(QStringLiteral("MnuCode")));
        notes.setValue(QStringLiteral("DrNo"), m_context.drNo);
    }
    // The note is written at once, through its table's row writer.
    cxGrid2->post();
}

bool TfrmMainEdt::deleteNoteRow()
{
    Dataset &notes = *FDMemTableSubEdit;
    if (notes.isReadOnly() || notes.currentRow() < 0)
        return false;
    if (!Prompts::instance().confirm(this, QStringLiteral("Delete the record?")))
        return false;
    // Unlike deleteItemRow, the guard covers the cancel too, so noteCellChanged ignores what the
    // cancel changes.
    const QScopedValueRollback guard(m_loading, true);
    const bool unsaved = notes.state() == Dataset::State::Insert;
    cxGrid2->cancel();
    if (unsaved)
        return true;
    try {
        m_rows.deleteNote(notes.value(QStringLiteral("ID")));
        notes.remove();
    } catch (const db::DbError &e) {
        showError(e.displayText());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- commands

void TfrmMainEdt::CmdNewPriceListClick()
{
    Prompts &prompts = Prompts::instance();
    // The rate is checked before the name is asked for, and copyBaseList checks it again from the
    // same text.
    const std::optional<QString> rate = prompts.inputText(
        this, QStringLiteral("Input Price Add Rate"), QStringLiteral("%"), QStringLiteral("1"));
    if (!rate)
        return;
    try {
        PriceLists::parseRate(*rate);
    } catch (const PriceLists::Refused &e) {
        showError(e.message());
        return;
    }
    const std::optional<QString> name
        = prompts.inputText(this, QStringLiteral("listprice number "),
                            QStringLiteral(" listprice"), QStringLiteral("3"));
    if (!name)
        return;
    try {
        // Refused covers an empty or already used name; nothing is written in that case.
        m_lists.copyBaseList(*rate, *name);
    } catch (const PriceLists::Refused &e) {
        showError(e.message());
        return;
    } catch (const db::DbError &e) {
        showError(e.displayText());
        return;
    }
    // The reload comes only after success. It puts the new list in the combo box and goes back to
    // the first list.
    prompts.message(this, QStringLiteral("    - Done - :") + *name);
    try {
        reloadPriceLists();
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
}

void TfrmMainEdt::cmdDeltePriceListClick()
{
    Prompts &prompts = Prompts::instance();
    const std::optional<QString> name
        = prompts.inputText(this, QStringLiteral("listprice number "),
                            QStringLiteral(" listprice"), QStringLiteral("3"));
    // Empty text would mean the base list, which this command never deletes.
    if (!name || name->isEmpty())
        return;
    try {
        // A name with no items is not a list, so the command stops before asking anything.
        const int items = m_lists.itemCount(*name);
        if (items == 0) {
            prompts.message(this,
                            QStringLiteral("There is no price list named \"%1\".").arg(*name));
            return;
        }
        // Example: Delete the price list "3" and its 40 items?
        QString question = QStringLiteral("Delete the price list \"%1\" and its %2 items?")
                               .arg(*name)
                               .arg(items);
        // Those patients keep the list's name, and their chart then offers no treatments.
        if (const int patients = m_lists.patientCount(*name); patients > 0)
            question += QStringLiteral("\n%1 patient(s) still use this list; their charts will "
                                       "offer no treatments until they are given another.")
                            .arg(patients);
        if (!prompts.confirm(this, question))
            return;
        m_lists.deleteList(*name);
        prompts.message(this, QStringLiteral("    - Done :") + *name);
        // Reloaded so the deleted name leaves the combo box.
        reloadPriceLists();
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
}

void TfrmMainEdt::cxGrid1DBTableView1DblClick()
{
    // The group's rows are read again after the rename: what is typed in them is written first.
    if (FDQueryMainEdit.currentRow() < 0 || !grdNumbers->post() || !cxGrid2->post())
        return;
    const QString oldName = FDQueryMainEdit.value(QStringLiteral("Main")).toString();
    // The menu code is kept so the group can be found again after the rename.
    const QString mnuCode = FDQueryMainEdit.value(QStringLiteral("MnuCode")).toString();
    Prompts &prompts = Prompts::instance();
    const std::optional<QString> newName = prompts.inputText(
        this, QStringLiteral("Rename Treatmet  "), QStringLiteral(" Rename "), oldName);
    if (!newName || newName->trimmed().isEmpty())
        return;
    if (!prompts.confirm(this, QStringLiteral("Rename treatment to ") + *newName))
        return;
    try {
        // Only the rows still named as this window read them are renamed.
        const int renamed = m_lists.renameGroup(oldName, *newName);
        // Cleared so the reread group loads afresh, even with the same name and code.
        m_loadedGroup.reset();
        // Rereads the groups, so the new name appears.
        FDQueryMainEdit.refresh();
        if (renamed == 0)
            prompts.message(this,
                            QStringLiteral("No treatment is stored as \"%1\" any more: it was "
                                           "renamed or deleted in another window or at another "
                                           "desk, so nothing was renamed. The list shows the "
                                           "treatments as they are stored now.")
                                .arg(oldName),
                            {}, Prompts::Icon::Warning);
        // Example: renaming Crown (code C1) to Crowns moves to Crowns/C1. When nothing was
        // renamed, it goes back to Crown/C1 if that group is still stored. Failing both, a forced
        // load shows the current row's group, or none.
        if (!chooseGroup(renamed == 0 ? oldName : *newName, mnuCode))
            DataSourceMainEditDataChange(true);
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
}

QString TfrmMainEdt::reportPath() const
{
    // Example: a report root of Reports gives Reports/Rep/MainEdit.fr3.
    return QDir(m_context.reportRoot).filePath(QStringLiteral("Rep/MainEdit.fr3"));
}

void TfrmMainEdt::prepareReport(reports::Report &report)
{
    // Pending edits are posted first, so the memory tables hold what is typed.
    grdNumbers->post();
    cxGrid2->post();
    report.loadFromFile(reportPath());
    // Reopened for the shown list each time. It holds every item of the list, not only the current
    // group's.
    FDQueryPriceItems.close();
    FDQueryPriceItems.setParam(QStringLiteral("List"), currentList());
    FDQueryPriceItems.open();
    report.setDataset(QStringLiteral("frxDBDatasetMainEdit"), &FDQueryMainEdit);
    report.setDataset(QStringLiteral("frxDBDatasetEdit"), FDMemTableEdit.get());
    report.setDataset(QStringLiteral("frxDBDatasetSubEdit"), FDMemTableSubEdit.get());
    report.setDataset(QStringLiteral("frxDBDatasetPriceList"), &FDQueryPriceItems);
    // The clinic dataset is bound only when the context has one.
    if (m_context.clinic)
        report.setDataset(QStringLiteral("frxDBDatasetClinic"), m_context.clinic);
}

void TfrmMainEdt::CmdPrintClick()
{
    try {
        reports::Report report;
        prepareReport(report);
        report.preview(this);
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
}

void TfrmMainEdt::CmdDesignClick()
{
    try {
        reports::Report report;
        prepareReport(report);
        report.design(this);
    } catch (const db::DbError &e) {
        showError(e.displayText());
    }
}

void TfrmMainEdt::CmdCloseClick()
{
    close();
}

void TfrmMainEdt::closeEvent(QCloseEvent *event)
{
    // Closing is refused while a grid in the window holds a row that cannot be posted.
    if (!DbGrid::postAll(this)) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TfrmMainEdt::showError(const QString &text)
{
    // Every error of this window is shown with the critical icon.
    Prompts::instance().message(this, text, {}, Prompts::Icon::Critical);
}
