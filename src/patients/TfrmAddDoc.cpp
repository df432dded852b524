/*
 * A window over the document entries of tblDoc, with a tree of entries on one side and a card of
 * boxes for one entry, with its attached files, on the other. The tree is built from each row's
 * pr_id and pr_parent codes. Choosing a tree node, moving the navigator or moving the search
 * dataset puts the entry's ID in the hidden txtID, and ReadRec fills the boxes from it; NewRec
 * empties them for a new entry. WriteRec hands the boxes to m_directory to insert or to update
 * over the entry as read, and reloadAfterWrite refreshes the datasets, rebuilds the tree and shows
 * the written entry. m_syncing keeps the tree and FDQuerytblAcc1 from echoing each other's moves
 * while either one is being set.
 */
#include "TfrmAddDoc.h"

#include "DocFolder.h"
#include "PatientSearch.h"
#include "widgets/StaleRecordPrompt.h"

#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "db/StaleRowError.h"
#include "widgets/DbNavigator.h"
#include "widgets/Prompts.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <map>

namespace {

const QString kTitle = QStringLiteral("دليل المستندات");
// The tree item's data role that holds the row's ID, which itemOf and the selection handler read
// back.
constexpr int kIdRole = Qt::UserRole + 1;

// Null SQL values become an empty string, so a box shows nothing for them.
QString textOf(const QVariant &value)
{
    return db::SqlValue::isNull(value) ? QString() : value.toString();
}

QLineEdit *makeBox(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// A column of tblDoc under the caption of its box.
QString docColumnCaption(const QString &column)
{
    // Used by the stale-record prompt to name changed columns. Column names match without regard
    // to case, and a column not listed keeps its own name.
    static const std::pair<const char *, const char *> captions[] = {
        {"pr_id", "الرمز"},       {"pr_parent", "رمز الرئيسي"}, {"pr_name", "الاسم"},
        {"Phone", "الهاتف"},      {"Mobile", "الموبايل"},       {"CoName", "الشركة"},
        {"Email", "الايميل"},     {"Work", "المهنة"},           {"Catogary", "المجموعة"},
        {"Address", "العنوان"}};
    for (const auto &[name, caption] : captions) {
        if (column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(caption);
    }
    return column;
}

} // namespace

// The four datasets share one connection. FDQuerytblAcc1 adds prname, the code, a space and the
// name, which the tree's first column and the search filter both use.
TfrmAddDoc::TfrmAddDoc(TfrmGlobals &globals, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      m_directory(globals.FDMyCN, LoginContext::instance().AppFolder),
      FDQuerytblAcc1(&globals.FDMyCN,
                     QStringLiteral("Select pr_id ||' '|| pr_name prname,* From tblDoc")),
      FDQueryAcc(&globals.FDMyCN, QStringLiteral("Select * From tblDoc")),
      FDQueryParent(&globals.FDMyCN, QStringLiteral("Select * From tblDoc")),
      FDQuerySrchAcc(&globals.FDMyCN, QStringLiteral("Select * From tblDoc"))
{
    setObjectName(QStringLiteral("frmAddDoc"));
    setWindowTitle(kTitle);
    setLayoutDirection(Qt::RightToLeft);
    resize(980, 620);
    // All four are read-only, so entries are written only through m_directory.
    for (db::Dataset *rows : {&FDQuerytblAcc1, &FDQueryAcc, &FDQueryParent, &FDQuerySrchAcc})
        rows->setReadOnly(true);

    // Several matches for a parent open this picker; a cancelled dialog gives nullopt, which
    // takeParent ignores.
    m_pickParent = [this](db::Dataset &rows, const QString &searchText)
        -> std::optional<DocParentLookup::Choice> {
        DocParentLookup dialog(rows, searchText, this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.choice();
    };
    // Opens a file with the desktop's default handler; false when it cannot be opened.
    m_openDocument = [](const QString &path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };

    // The tree side.
    txtSrch = makeBox(this, QStringLiteral("txtSrch"));
    cxDBTreeList1 = new QTreeWidget(this);
    cxDBTreeList1->setObjectName(QStringLiteral("cxDBTreeList1"));
    // The second column shows each row's Matbal value (see rebuildTree).
    cxDBTreeList1->setHeaderLabels({QStringLiteral("اسم المادة"), QStringLiteral("رصيد")});
    cxDBTreeList1->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The name column takes the spare width, while the balance column keeps its own.
    cxDBTreeList1->header()->setStretchLastSection(false);
    cxDBTreeList1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BitBtn1 = makeButton(this, QStringLiteral("BitBtn1"), QString());
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    BitBtn1->setToolTip(QStringLiteral("Collapse"));
    BitBtn2 = makeButton(this, QStringLiteral("BitBtn2"), QString());
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    BitBtn2->setToolTip(QStringLiteral("Expand"));
    // The navigator moves FDQuerytblAcc1's current row, and the currentChanged connection below
    // then selects that row's tree node.
    m_navigator = new DbNavigator(this);
    m_navigator->setButtons(DbNavigator::First | DbNavigator::Prior | DbNavigator::Next
                            | DbNavigator::Last);
    m_navigator->setDataset(&FDQuerytblAcc1);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("بحث"), this));
    searchRow->addWidget(txtSrch, 1);
    auto *treeButtons = new QHBoxLayout;
    treeButtons->addWidget(BitBtn1);
    treeButtons->addWidget(BitBtn2);
    treeButtons->addStretch(1);
    treeButtons->addWidget(m_navigator);
    auto *treeSide = new QVBoxLayout;
    treeSide->addLayout(searchRow);
    treeSide->addWidget(cxDBTreeList1, 1);
    treeSide->addLayout(treeButtons);

    // The hidden boxes.
    txtID = makeBox(this, QStringLiteral("txtID"));
    txtID1 = makeBox(this, QStringLiteral("txtID1"));
    txtpr_idold = makeBox(this, QStringLiteral("txtpr_idold"));
    // txtID holds the shown entry's ID, txtID1 follows the search dataset's current ID, and
    // txtpr_idold keeps the code as last read.
    for (QLineEdit *hidden : {txtID, txtID1, txtpr_idold})
        hidden->hide();
    // "0" means no saved entry is shown.
    txtID->setText(QStringLiteral("0"));

    auto *main = new QHBoxLayout(this);
    main->addLayout(treeSide, 2);
    // The card gets three parts of the width for the tree side's two.
    main->addWidget(buildCard(), 3);

    connect(txtSrch, &QLineEdit::textChanged, this, &TfrmAddDoc::txtSrchChange);
    connect(BitBtn1, &QPushButton::clicked, cxDBTreeList1, &QTreeWidget::collapseAll);
    connect(BitBtn2, &QPushButton::clicked, cxDBTreeList1, &QTreeWidget::expandAll);
    connect(cxDBTreeList1, &QTreeWidget::currentItemChanged, this,
            &TfrmAddDoc::cxDBTreeList1SelectionChanged);
    connect(&FDQuerytblAcc1, &db::Dataset::currentChanged, this,
            &TfrmAddDoc::selectTreeItemOfCurrentRow);
    // A move of the search dataset goes through txtID1, whose change handler then reads that
    // entry.
    connect(&FDQuerySrchAcc, &db::Dataset::currentChanged, this, [this] {
        txtID1->setText(textOf(FDQuerySrchAcc.value(QStringLiteral("ID"))));
    });
    connect(txtID1, &QLineEdit::textChanged, this, &TfrmAddDoc::txtID1Change);
    // Enter in the parent-name box searches entries by name.
    connect(cmbpr_parent, &QLineEdit::returnPressed, this, &TfrmAddDoc::cmbpr_parentKeyDown);
    // Double-clicks on either parent box are caught in eventFilter to open the picker.
    cmbpr_parent->installEventFilter(this);
    txtpr_parent->installEventFilter(this);
    connect(CmdNew, &QPushButton::clicked, this, &TfrmAddDoc::CmdNewClick);
    connect(CmdSave, &QPushButton::clicked, this, &TfrmAddDoc::CmdSaveClick);
    connect(cxButton1, &QPushButton::clicked, this, &TfrmAddDoc::cxButton1Click);
    connect(CmdDelete, &QPushButton::clicked, this, &TfrmAddDoc::CmdDeleteClick);
    connect(cxButton2, &QPushButton::clicked, this, &TfrmAddDoc::cxButton2Click);
    connect(lstFiles, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { lstFilesDblClick(item->text()); });
    // "Close" only hides the window; the object and its datasets stay.
    connect(CmdClose, &QPushButton::clicked, this, &QWidget::hide);

    // Runs after the connections are made, so the txtID1 text FormCreate sets fires txtID1Change
    // and reads the first entry, provided that text differs from the box's empty start.
    FormCreate();
}

// Detaches the navigator and the dataset signals, so that no slot reaches this window while its
// members are being destroyed.
TfrmAddDoc::~TfrmAddDoc()
{
    m_navigator->setDataset(nullptr);
    FDQuerytblAcc1.disconnect(this);
    FDQuerySrchAcc.disconnect(this);
}

QWidget *TfrmAddDoc::buildCard()
{
    auto *card = new QWidget(this);
    txtpr_id = makeBox(card, QStringLiteral("txtpr_id"));
    txtpr_name = makeBox(card, QStringLiteral("txtpr_name"));
    txtpr_parent = makeBox(card, QStringLiteral("txtpr_parent"));
    cmbpr_parent = makeBox(card, QStringLiteral("cmbpr_parent"));
    cmbpr_parent->setPlaceholderText(QStringLiteral("Enter للبحث"));
    txtAddress = makeBox(card, QStringLiteral("txtAddress"));
    txtPhone = makeBox(card, QStringLiteral("txtPhone"));
    txtMobile = makeBox(card, QStringLiteral("txtMobile"));
    txtCoName = makeBox(card, QStringLiteral("txtCoName"));
    txtEmail = makeBox(card, QStringLiteral("txtEmail"));
    txtWork = makeBox(card, QStringLiteral("txtWork"));
    txtCatogary = makeBox(card, QStringLiteral("txtCatogary"));
    for (QLineEdit *code : {txtpr_id, txtpr_parent})
        code->setMaximumWidth(120);

    auto *grid = new QGridLayout;
    // Each pair puts its label in grid column 2c and its box in 2c+1; for example, (2, 1) places
    // the label in column 2 and the box in column 3.
    const auto addPair = [card, grid](int row, int column, const QString &caption, QWidget *box) {
        grid->addWidget(new QLabel(caption, card), row, column * 2);
        grid->addWidget(box, row, column * 2 + 1);
    };
    addPair(0, 0, QStringLiteral("الرمز"), txtpr_id);
    addPair(0, 1, QStringLiteral("الاسم"), txtpr_name);
    addPair(1, 0, QStringLiteral("رمز الرئيسي"), txtpr_parent);
    addPair(1, 1, QStringLiteral("الاسم"), cmbpr_parent);
    addPair(2, 0, QStringLiteral("الهاتف"), txtPhone);
    addPair(2, 1, QStringLiteral("الموبايل"), txtMobile);
    addPair(3, 0, QStringLiteral("الشركة"), txtCoName);
    addPair(3, 1, QStringLiteral("الايميل"), txtEmail);
    addPair(4, 0, QStringLiteral("المهنة"), txtWork);
    addPair(4, 1, QStringLiteral("المجموعة"), txtCatogary);
    addPair(5, 0, QStringLiteral("العنوان"), txtAddress);
    // Address is put back so that it spans columns 1 to 3, the whole width of the row.
    grid->removeWidget(txtAddress);
    grid->addWidget(txtAddress, 5, 1, 1, 3);
    // Only the second box column stretches as the card widens.
    grid->setColumnStretch(3, 1);

    auto *filesBox = new QGroupBox(QStringLiteral("المرفقات"), card);
    lstFiles = new QListWidget(filesBox);
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    // Names run down in columns of 180x24 cells and wrap into a new column when the list's height
    // is used up.
    lstFiles->setFlow(QListView::TopToBottom);
    lstFiles->setWrapping(true);
    lstFiles->setResizeMode(QListView::Adjust);
    lstFiles->setGridSize(QSize(180, 24));
    cxButton2 = makeButton(filesBox, QStringLiteral("cxButton2"),
                           QStringLiteral("إضافة ملف المستند"));
    auto *filesLayout = new QVBoxLayout(filesBox);
    filesLayout->addWidget(lstFiles, 1);
    auto *attachRow = new QHBoxLayout;
    attachRow->addWidget(cxButton2);
    attachRow->addStretch(1);
    filesLayout->addLayout(attachRow);

    CmdNew = makeButton(card, QStringLiteral("CmdNew"), QStringLiteral("مستند جديد"));
    CmdSave = makeButton(card, QStringLiteral("CmdSave"), QStringLiteral("حفظ جديد"));
    cxButton1 = makeButton(card, QStringLiteral("cxButton1"), QStringLiteral("حفظ تعديل"));
    CmdDelete = makeButton(card, QStringLiteral("CmdDelete"), QStringLiteral("حذف"));
    cmdPrint = makeButton(card, QStringLiteral("cmdPrint"), QStringLiteral("طباعة"));
    cmdPrint->setEnabled(false); // nothing is printed from the directory
    CmdClose = makeButton(card, QStringLiteral("CmdClose"), QStringLiteral("اغلاق"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {CmdNew, CmdSave, cxButton1, CmdDelete, cmdPrint})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(CmdClose);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(grid);
    layout->addWidget(filesBox, 1);
    layout->addLayout(buttons);
    return card;
}

// Any database error shows one message and skips the remaining steps, so, for example, a failed
// FDQueryParent leaves the tree unbuilt.
void TfrmAddDoc::FormCreate()
{
    try {
        FDQueryAcc.open();
        // FDQueryAcc starts on its last row.
        FDQueryAcc.last();
        FDQueryParent.open();
        FDQuerytblAcc1.open();
        rebuildTree();
        // The search dataset's first row is the entry shown first.
        FDQuerySrchAcc.open();
        txtID1->setText(textOf(FDQuerySrchAcc.value(QStringLiteral("ID"))));
    } catch (const db::DbError &error) {
        Prompts::instance().message(this, error.displayText(), kTitle, Prompts::Icon::Critical);
    }
}

// Three passes build the tree: one node per row, then each row's parent row, then the placement of
// nodes. m_syncing is set so that the setCurrentItem calls inside make no reads, and its earlier
// value is restored, so callers that already set it keep it set.
void TfrmAddDoc::rebuildTree()
{
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    cxDBTreeList1->clear();
    // The tree follows the rows the dataset presents, so a search filter shrinks it.
    const int rows = FDQuerytblAcc1.rowCount();
    std::vector<QTreeWidgetItem *> items;
    std::vector<int> parents;
    // emplace keeps the first row of a code, so later rows that share the code never become
    // anyone's parent.
    std::map<qlonglong, int> byCode; // the first row of each code
    for (int row = 0; row < rows; ++row) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, textOf(FDQuerytblAcc1.value(row, QStringLiteral("prname"))));
        item->setText(1, textOf(FDQuerytblAcc1.value(row, QStringLiteral("Matbal"))));
        item->setData(0, kIdRole, FDQuerytblAcc1.value(row, QStringLiteral("ID")));
        items.push_back(item);
        byCode.emplace(db::SqlValue::toInt(FDQuerytblAcc1.value(row, QStringLiteral("pr_id"))),
                       row);
    }
    for (int row = 0; row < rows; ++row) {
        const qlonglong parent =
            db::SqlValue::toInt(FDQuerytblAcc1.value(row, QStringLiteral("pr_parent")));
        // Parent -1 marks a top-level entry, and a row whose parent code is its own code is
        // treated the same way. For example, rows A(10, -1), B(11, 10) and C(12, 99) give the
        // parents [-1, 0, -1]: A and C stand at the top and B goes under A.
        const auto found = parent == -1 ? byCode.end() : byCode.find(parent);
        parents.push_back(found == byCode.end() || found->second == row ? -1 : found->second);
    }
    // Entries whose parent is gone (or filtered out) stand at the top, as do entries in a
    // circle of parents, so that every shown row has a node.
    std::vector<bool> placed(std::size_t(rows), false);
    // Depth-first placement. placed stops a node from being added twice, and every node scans all
    // rows for its children.
    std::function<void(int)> placeChildren = [&](int row) {
        for (int child = 0; child < rows; ++child) {
            if (!placed[std::size_t(child)] && parents[std::size_t(child)] == row) {
                placed[std::size_t(child)] = true;
                items[std::size_t(row)]->addChild(items[std::size_t(child)]);
                placeChildren(child);
            }
        }
    };
    for (int row = 0; row < rows; ++row) {
        if (parents[std::size_t(row)] == -1) {
            placed[std::size_t(row)] = true;
            cxDBTreeList1->addTopLevelItem(items[std::size_t(row)]);
            placeChildren(row);
        }
    }
    // Rows still unplaced sit in a circle of parents, for example X under Y and Y under X. The
    // first of them becomes a top node and the rest of the circle hangs below it.
    for (int row = 0; row < rows; ++row) {
        if (!placed[std::size_t(row)]) {
            placed[std::size_t(row)] = true;
            cxDBTreeList1->addTopLevelItem(items[std::size_t(row)]);
            placeChildren(row);
        }
    }
    cxDBTreeList1->expandAll();
    // Reselects the node of the entry in txtID, if that entry is still shown.
    if (QTreeWidgetItem *shown = itemOf(db::SqlValue::toInt(txtID->text())))
        cxDBTreeList1->setCurrentItem(shown);
    m_syncing = wasSyncing;
}

// Walks every node at every depth and returns the first whose ID matches; null when that entry is
// filtered out or gone.
QTreeWidgetItem *TfrmAddDoc::itemOf(qlonglong id) const
{
    for (QTreeWidgetItemIterator it(cxDBTreeList1); *it; ++it) {
        if (db::SqlValue::toInt((*it)->data(0, kIdRole)) == id)
            return *it;
    }
    return nullptr;
}

void TfrmAddDoc::selectTreeItemOfCurrentRow()
{
    // Skipped while the tree itself drives the dataset, so that a locate does not loop back into
    // the tree.
    if (m_syncing)
        return;
    const qlonglong id = db::SqlValue::toInt(FDQuerytblAcc1.value(QStringLiteral("ID")));
    if (QTreeWidgetItem *item = itemOf(id))
        cxDBTreeList1->setCurrentItem(item);
}

// Moves the dataset to the chosen node, then reads the entry into the boxes.
void TfrmAddDoc::cxDBTreeList1SelectionChanged()
{
    if (m_syncing)
        return;
    QTreeWidgetItem *item = cxDBTreeList1->currentItem();
    if (!item)
        return;
    const qlonglong id = db::SqlValue::toInt(item->data(0, kIdRole));
    // The locate runs under m_syncing, so selectTreeItemOfCurrentRow ignores the currentChanged it
    // causes.
    m_syncing = true;
    FDQuerytblAcc1.locate(QStringLiteral("ID"), id);
    m_syncing = false;
    txtID->setText(QString::number(id));
    ReadRec();
}

// Selecting a node that is not current reads the entry through the selection handler. When the
// node is already current or is not shown, no signal would come, so the entry is read here.
void TfrmAddDoc::showEntry(qlonglong id)
{
    if (QTreeWidgetItem *item = itemOf(id)) {
        if (cxDBTreeList1->currentItem() != item) {
            cxDBTreeList1->setCurrentItem(item);
            return;
        }
    }
    txtID->setText(QString::number(id));
    ReadRec();
}

void TfrmAddDoc::txtID1Change()
{
    // The ID comes from the search dataset's current row, not from the text of txtID1.
    txtID->setText(textOf(FDQuerySrchAcc.value(QStringLiteral("ID"))));
    LoginContext::instance().NewRecordMode = false;
    ReadRec();
}

// Reads the entry whose ID is in txtID. Any failure leaves the boxes with what was set so far, and
// the file list is refilled in every case.
void TfrmAddDoc::ReadRec()
{
    LoginContext::instance().NewRecordMode = false;
    try {
        FDQueryAcc.setSql(QStringLiteral(" Select * From tblDoc Where ID= :ID "));
        // toCode throws ConversionError for an ID that is not a number; it is caught below.
        FDQueryAcc.setParam(QStringLiteral("ID"), DocDirectory::toCode(txtID->text()));
        FDQueryAcc.open();
        DocDirectory::Entry entry;
        entry.code = db::SqlValue::toInt(FDQueryAcc.value(QStringLiteral("pr_id")));
        entry.parentCode = db::SqlValue::toInt(FDQueryAcc.value(QStringLiteral("pr_parent")));
        entry.name = textOf(FDQueryAcc.value(QStringLiteral("pr_name")));
        // An ID with no stored row leaves no current row. The code and parent boxes then empty,
        // and no record is held as read.
        const bool found = FDQueryAcc.currentRow() >= 0;
        m_asRead.reset();
        if (found)
            m_asRead = m_directory.entry(
                db::SqlValue::toInt(FDQueryAcc.value(QStringLiteral("ID"))));
        txtpr_id->setText(found ? QString::number(entry.code) : QString());
        // Keeps the code shown, which the stale-record message falls back to when nothing is held
        // as read.
        txtpr_idold->setText(txtpr_id->text());
        txtpr_parent->setText(found ? QString::number(entry.parentCode) : QString());
        cmbpr_parent->setText(found ? m_directory.parentNameOf(entry) : QString());
        const std::pair<QLineEdit *, const char *> boxes[] = {
            {txtpr_name, "pr_name"}, {txtPhone, "Phone"},   {txtMobile, "Mobile"},
            {txtAddress, "Address"}, {txtCoName, "CoName"}, {txtEmail, "Email"},
            {txtWork, "Work"},       {txtCatogary, "Catogary"}};
        for (const auto &[box, field] : boxes)
            box->setText(textOf(FDQueryAcc.value(QString::fromLatin1(field))));
    } catch (const db::DbError &) {
        // The boxes keep what they could show.
    } catch (const DocDirectory::ConversionError &) {
    }
    fillFiles();
}

// The files are those in the folder chosen by the parent code and the code. An empty code box, or
// a box that is not a number, gives an empty list.
void TfrmAddDoc::fillFiles()
{
    lstFiles->clear();
    try {
        const qlonglong parentCode = DocDirectory::toCode(txtpr_parent->text());
        const qlonglong code = DocDirectory::toCode(txtpr_id->text());
        if (txtpr_id->text().isEmpty())
            return;
        const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
        for (const QString &name : DocFolder::of(parentCode, code).fileNames())
            lstFiles->addItem(new QListWidgetItem(icon, name));
    } catch (const DocDirectory::ConversionError &) {
        // Boxes being typed into name no folder.
    }
}

// Prepares a new top-level entry with ID 0. Its code is "10" when txtID is empty or the database
// lookup fails; otherwise it is the value topLevelMaxCode returns.
void TfrmAddDoc::NewRec()
{
    LoginContext::instance().NewRecordMode = true;
    m_asRead.reset();
    QString code = QStringLiteral("10");
    if (!txtID->text().isEmpty()) {
        try {
            code = textOf(m_directory.topLevelMaxCode());
        } catch (const db::DbError &) {
            code = QStringLiteral("10");
        }
    }
    txtpr_id->setText(code);
    txtID->setText(QStringLiteral("0"));
    txtpr_parent->setText(QStringLiteral("-1"));
    for (QLineEdit *box : {txtpr_name, cmbpr_parent, txtpr_idold, txtCoName, txtAddress,
                           txtPhone, txtEmail, txtMobile, txtWork})
        box->clear();
    lstFiles->clear();
    // A new entry starts from the empty boxes, not from the entry the hidden box follows.
    const QSignalBlocker quiet(txtID1);
    txtID1->setText(QStringLiteral("0"));
}

// With newEntry it inserts; otherwise it updates the entry in txtID. It returns true only when
// something was written.
bool TfrmAddDoc::WriteRec(bool newEntry)
{
    LoginContext::instance().NewRecordMode = newEntry;
    Prompts &prompts = Prompts::instance();
    DocDirectory::Entry entry;
    // All three codes are parsed before anything is written, so a box that is not a number stops
    // the save with a message.
    try {
        entry.id = DocDirectory::toCode(txtID->text());
        entry.parentCode = DocDirectory::toCode(txtpr_parent->text());
        entry.code = DocDirectory::toCode(txtpr_id->text());
    } catch (const DocDirectory::ConversionError &error) {
        prompts.message(this, error.text(), kTitle, Prompts::Icon::Critical);
        return false;
    }
    entry.name = txtpr_name->text();
    entry.company = txtCoName->text();
    entry.address = txtAddress->text();
    entry.phone = txtPhone->text();
    entry.mobile = txtMobile->text();
    entry.work = txtWork->text();
    entry.email = txtEmail->text();
    entry.category = txtCatogary->text();

    // An update shows the same entry afterwards; an insert replaces this with the new key.
    qlonglong shown = entry.id;
    try {
        if (newEntry) {
            // The insert returns the new row's key and may change entry.code through the pointer.
            shown = m_directory.insert(entry, &entry.code);
            prompts.message(this, QStringLiteral("   تم اضافة المستند   ") + entry.name, kTitle);
        } else if (m_directory.update(entry, m_asRead && m_asRead->id == entry.id
                                                 ? m_asRead
                                                 : std::nullopt)) {
            prompts.message(this, QStringLiteral(" تم حفظ التعديلات  ") + entry.name, kTitle);
        } else {
            // An update that returns false found no entry with that ID.
            prompts.message(this, QStringLiteral("لم يتم حفظ التعديلات: لا يوجد مستند بهذا الرقم ")
                                      + txtID->text(),
                            kTitle, Prompts::Icon::Warning);
            return false;
        }
    } catch (const DocDirectory::ConversionError &error) {
        prompts.message(this, error.text(), kTitle, Prompts::Icon::Critical);
        return false;
    } catch (const DocDirectory::Refusal &error) {
        prompts.message(this, error.text(), kTitle, Prompts::Icon::Warning);
        return false;
    } catch (const db::StaleRowError &error) {
        // The entry's name and code come from the record as read, or from the boxes when there is
        // none. The typing stays unless the user asks to read the entry again.
        const QString name = m_asRead ? m_asRead->name : entry.name;
        const QString record = QStringLiteral("The entry %1 (code %2)").arg(
            name, m_asRead ? QString::number(m_asRead->code) : txtpr_idold->text());
        if (StaleRecordPrompt::readAgain(this, kTitle, record, error, [](const QString &column) {
                return docColumnCaption(column);
            }))
            reloadAfterWrite(entry.id);
        return false;
    } catch (const db::DbError &error) {
        prompts.message(this, error.displayText() + QStringLiteral("   error = ")
                                  + QString::number(entry.code),
                        kTitle, Prompts::Icon::Critical);
        return false;
    }
    reloadAfterWrite(shown);
    return true;
}

// Refreshes everything after a write and shows showId, even after a database error.
void TfrmAddDoc::reloadAfterWrite(qlonglong showId)
{
    try {
        // m_syncing covers the refresh and the rebuild, so neither reads an entry midway. txtID is
        // set before rebuildTree so that the rebuild selects showId.
        m_syncing = true;
        FDQuerytblAcc1.refresh();
        txtID->setText(QString::number(showId));
        rebuildTree();
        m_syncing = false;
        FDQueryParent.refresh();
        {
            // The search dataset's new current row is copied to txtID1 with the blocker on, so it
            // does not replace the entry about to be shown.
            const QSignalBlocker quiet(txtID1);
            FDQuerySrchAcc.refresh();
            txtID1->setText(textOf(FDQuerySrchAcc.value(QStringLiteral("ID"))));
        }
    } catch (const db::DbError &) {
        m_syncing = false;
    }
    showEntry(showId);
}

// Deletes the entry in txtID once the user confirms. ID 0 does nothing, and every failure path
// clears m_syncing.
void TfrmAddDoc::CmdDeleteClick()
{
    Prompts &prompts = Prompts::instance();
    qlonglong id = 0;
    try {
        id = DocDirectory::toCode(txtID->text());
    } catch (const DocDirectory::ConversionError &error) {
        prompts.message(this, error.text(), kTitle, Prompts::Icon::Critical);
        return;
    }
    if (id == 0)
        return;
    try {
        // Said before the question: the entries under it would lose their place in the tree.
        const int children = m_directory.childCount(id);
        if (children > 0) {
            prompts.message(this, DocDirectory::hasChildrenText(children), kTitle,
                            Prompts::Icon::Warning);
            return;
        }
    } catch (const db::DbError &error) {
        prompts.message(this, error.displayText(), kTitle, Prompts::Icon::Critical);
        return;
    }
    if (!prompts.confirm(this, QStringLiteral("  سيتم حذف هذا الحساب   "),
                         QStringLiteral("حذف حساب "), Prompts::Icon::Critical))
        return;
    try {
        m_directory.remove(id);
        m_syncing = true;
        FDQuerytblAcc1.refresh();
        // txtID is set to "0" before the rebuild, so no node is reselected. Clearing the current
        // item and calling NewRec then leaves an empty card.
        txtID->setText(QStringLiteral("0"));
        rebuildTree();
        m_syncing = false;
        FDQueryAcc.refresh();
    } catch (const DocDirectory::Refusal &refusal) {
        m_syncing = false;
        prompts.message(this, refusal.text(), kTitle, Prompts::Icon::Warning);
        return;
    } catch (const db::DbError &error) {
        m_syncing = false;
        prompts.message(this, error.displayText(), kTitle, Prompts::Icon::Critical);
        return;
    }
    cxDBTreeList1->setCurrentItem(nullptr);
    NewRec();
}

// Copies the chosen files into the entry's folder, asking before each file that would replace one
// of the same name.
void TfrmAddDoc::cxButton2Click()
{
    Prompts &prompts = Prompts::instance();
    qlonglong parentCode = 0;
    qlonglong code = 0;
    try {
        // Files belong to a saved entry; a new one has no folder of its own yet.
        if (DocDirectory::toCode(txtID->text()) <= 0) {
            prompts.message(this, QStringLiteral("احفظ المستند قبل إضافة الملفات"), kTitle,
                            Prompts::Icon::Warning);
            return;
        }
        parentCode = DocDirectory::toCode(txtpr_parent->text());
        code = DocDirectory::toCode(txtpr_id->text());
    } catch (const DocDirectory::ConversionError &error) {
        prompts.message(this, error.text(), kTitle, Prompts::Icon::Critical);
        return;
    }
    const QStringList chosen = prompts.openFileNames(this, QStringLiteral("إضافة ملف المستند"));
    if (chosen.isEmpty())
        return;
    const QStringList failed =
        DocFolder::of(parentCode, code).attach(chosen, [this, &prompts](const QString &name) {
            return prompts.confirm(this,
                                   QStringLiteral("يوجد في مرفقات المستند ملف بالاسم %1\n"
                                                  "هل تريد استبداله؟").arg(name),
                                   kTitle, Prompts::Icon::Question);
        });
    // The list is refilled even when some copies failed, and the files that failed are then named.
    fillFiles();
    if (!failed.isEmpty())
        prompts.message(this, QStringLiteral("لم يتم نسخ هذه الملفات:\n") + failed.join(u'\n'),
                        kTitle, Prompts::Icon::Warning);
}

// Opens the file from the folder of the codes now in the boxes; a file that cannot be opened is
// named in a message, in native path form.
void TfrmAddDoc::lstFilesDblClick(const QString &fileName)
{
    try {
        const DocFolder folder = DocFolder::of(DocDirectory::toCode(txtpr_parent->text()),
                                               DocDirectory::toCode(txtpr_id->text()));
        const QString path = folder.filePath(fileName);
        if (!m_openDocument(path))
            Prompts::instance().message(this, QStringLiteral("Cannot open ")
                                                  + QDir::toNativeSeparators(path),
                                        kTitle, Prompts::Icon::Warning);
    } catch (const DocDirectory::ConversionError &error) {
        Prompts::instance().message(this, error.text(), kTitle, Prompts::Icon::Critical);
    }
}

void TfrmAddDoc::takeParent(const std::optional<DocParentLookup::Choice> &choice)
{
    // A cancelled pick leaves both parent boxes as they were.
    if (!choice)
        return;
    cmbpr_parent->setText(choice->name);
    txtpr_parent->setText(QString::number(choice->code));
}

// Searches entries whose name contains the box's text, using a LIKE pattern with backslash as its
// escape. One match is taken directly, several open the picker seeded with the text, and none
// changes nothing.
void TfrmAddDoc::cmbpr_parentKeyDown()
{
    try {
        FDQueryParent.setSql(
            QStringLiteral("Select * From tblDoc Where pr_name Like :P Escape '\\'"));
        FDQueryParent.setParam(QStringLiteral("P"),
                               PatientSearch::likeContaining(cmbpr_parent->text()));
        FDQueryParent.open();
        FDQueryParent.first();
    } catch (const db::DbError &error) {
        Prompts::instance().message(this, error.displayText(), kTitle, Prompts::Icon::Critical);
        return;
    }
    if (FDQueryParent.rowCount() == 1) {
        takeParent(DocParentLookup::Choice{
            db::SqlValue::toInt(FDQueryParent.value(QStringLiteral("pr_id"))),
            textOf(FDQueryParent.value(QStringLiteral("pr_name")))});
    } else if (FDQueryParent.rowCount() > 1) {
        takeParent(m_pickParent(FDQueryParent, cmbpr_parent->text()));
    }
}

// The picker lists FDQueryParent's rows as they are: every entry until the first Enter search,
// then the rows of the last search.
void TfrmAddDoc::cmbpr_parentDblClick()
{
    try {
        if (!FDQueryParent.isActive())
            FDQueryParent.open();
    } catch (const db::DbError &error) {
        Prompts::instance().message(this, error.displayText(), kTitle, Prompts::Icon::Critical);
        return;
    }
    takeParent(m_pickParent(FDQueryParent, QString()));
}

// Keeps only the rows whose prname contains the text, without regard to case, and an empty text
// shows all rows. The rebuilt tree sets a shown row whose parent is hidden at the top.
void TfrmAddDoc::txtSrchChange(const QString &text)
{
    if (text.isEmpty()) {
        FDQuerytblAcc1.clearFilter();
    } else {
        FDQuerytblAcc1.setFilter([text](const db::Dataset::RowView &row) {
            return row.value(QStringLiteral("prname")).toString().contains(text,
                                                                           Qt::CaseInsensitive);
        });
    }
    rebuildTree();
}

bool TfrmAddDoc::eventFilter(QObject *watched, QEvent *event)
{
    // A double-click on either parent box opens the picker and is consumed, so the box does not
    // also handle it.
    if (event->type() == QEvent::MouseButtonDblClick
        && (watched == cmbpr_parent || watched == txtpr_parent)) {
        cmbpr_parentDblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
