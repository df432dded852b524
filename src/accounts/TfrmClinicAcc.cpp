/*
 * Shows the clinic's ledger rows for a picked day or date range, lets the user type new ones, and
 * keeps three more pages: every ledger row, account balances and the list of account names. The
 * calendar and the two date pickers feed DoSum, which reloads the journal, while the doctor box
 * only rereads it and names the new rows. The summary and balance pages are read the first time
 * they are shown. Enter or Tab in the account or note cell runs a look-up against the stored
 * names, which may open chooseFromList and then writes the choice back through setRowValues, found
 * again by its ID.
 */
#include "TfrmClinicAcc.h"

#include "ClinicAccountNames.h"
#include "ClinicSummary.h"
#include "Ledger.h"
#include "LedgerJournal.h"

#include "core/ErrorReporter.h"
#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/LayoutStore.h"
#include "widgets/Prompts.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The look-up dialog: a list to search by typing, OK and Cancel.
std::optional<QString> chooseFromList(QWidget *parent, const QStringList &items)
{
    // A modal dialog is used, so the function returns only once the user has picked or cancelled;
    // the widgets are children of the dialog and go with it.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Search"));
    auto *search = new QLineEdit(&dialog);
    auto *list = new QListWidget(&dialog);
    list->addItems(items);
    // The first item starts current, so OK without any click returns it; typing only hides rows
    // and does not move the current item, so OK can still return a hidden item.
    list->setCurrentRow(0);
    QObject::connect(search, &QLineEdit::textChanged, list, [list](const QString &text) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setHidden(!list->item(i)->text().contains(text, Qt::CaseInsensitive));
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(search);
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    // Cancel, closing the window, or an empty list (no current item) all give nullopt, which the
    // look-ups treat as "nothing chosen".
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return std::nullopt;
    return list->currentItem()->text();
}

// Field names used both in the grid columns and in the look-ups, so the two always agree.
const QString kAccName = QStringLiteral("AccName");
const QString kNote = QStringLiteral("Note");
const QString kId = QStringLiteral("ID");

} // namespace

// chooseFrom is kept as a member, not called directly, so the look-ups go through whatever chooser
// the member holds; all three database members share the global connection.
TfrmClinicAcc::TfrmClinicAcc(QWidget *parent)
    : AccountFrame(QStringLiteral("frmClinicAcc"), QStringLiteral("Clinic Account"), parent),
      chooseFrom(chooseFromList),
      FDQueryBalance(&TfrmGlobals::required().FDMyCN),
      FDQueryAccounts(&TfrmGlobals::required().FDMyCN),
      m_conn(TfrmGlobals::required().FDMyCN)
{
    buildWindow();

    // The balance page is only shown, never written; the accounts page writes its edits back to
    // table Acc keyed by ID.
    ClinicAccountNames::balanceQuery().applyTo(FDQueryBalance);
    FDQueryBalance.setReadOnly(true);
    ClinicAccountNames::listQuery().applyTo(FDQueryAccounts);
    FDQueryAccounts.setUpdateTable(QStringLiteral("Acc"), QStringLiteral("ID"));
    FDQueryAccounts.open();
    // The pages over the whole ledger are read when first shown, as the ledger is then.
    connect(pages, &QTabWidget::currentChanged, this,
            [this](int page) { ErrorReporter::guard(this, [this, page] { showPage(page); }); });
    // The doctor list is filled first and the edit text then cleared, so the window opens with no
    // doctor picked and new rows get an empty DrNo.
    CmbPlan->addItems(ClinicSummary(m_conn).doctors());
    CmbPlan->setEditText(QString());

    const QDate today = QDate::currentDate();
    {
        // The blocker keeps the calendar from signalling while it is moved to today; the range and
        // the first load are set right after, explicitly.
        const QSignalBlocker blockCalendar(MonthCalendar1);
        MonthCalendar1->setSelectedDate(today);
    }
    setPickedRange({today, today});
    DoSum();
    // The note a row held when its edit began, for a look-up the user cancels.
    db::Dataset *rows = m_journal->rows();
    // m_noteAtEdit is taken once, on the first change into Edit or Insert, and kept through later
    // state changes of the same edit, so a look-up can put back the note from before the user
    // typed.
    connect(rows, &db::Dataset::stateChanged, this, [this, rows] {
        const bool editing = rows->state() == db::Dataset::State::Edit
                             || rows->state() == db::Dataset::State::Insert;
        if (!editing)
            m_noteAtEdit.reset();
        else if (!m_noteAtEdit)
            // A row appended is told of before it is the current row: it starts empty.
            m_noteAtEdit = rows->state() == db::Dataset::State::Insert ? QVariant()
                                                                       : rows->value(kNote);
    });
    // A missing or damaged layout file leaves the defined layout.
    ErrorReporter::guard(this, [this] { m_layouts->restore(); });
}

// Runs while the journal and its grids still exist, before the members and child widgets are
// destroyed.
TfrmClinicAcc::~TfrmClinicAcc()
{
    postTyping();
}

// The clinic journal's rows, the same dataset the look-ups and onRowAppended write to.
db::Dataset *TfrmClinicAcc::FDMemTableAcc() const
{
    return m_journal->rows();
}

void TfrmClinicAcc::buildWindow()
{
    MonthCalendar1 = new QCalendarWidget(this);
    MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
    MonthCalendar1->setGridVisible(true);
    MonthCalendar1->setMaximumSize(320, 220);
    connect(MonthCalendar1, &QCalendarWidget::clicked, this, &TfrmClinicAcc::MonthCalendar1Click);

    CmbPlan = new QComboBox(this);
    CmbPlan->setObjectName(QStringLiteral("CmbPlan"));
    CmbPlan->setEditable(true);
    // NoInsert keeps a typed name out of the list: the box names a doctor for new rows but does
    // not add doctors.
    CmbPlan->setInsertPolicy(QComboBox::NoInsert);
    // Creates the CmbFDate and CmbLDate pickers connected right after; this must come before they
    // are used below.
    makeRangePickers(this);
    for (DateEdit *picker : {CmbFDate, CmbLDate})
        connect(picker, &QDateEdit::dateChanged, this,
                [this] { ErrorReporter::guard(this, [this] { DoSum(); }); });
    // The doctor names new rows; the journal lists every doctor's rows. A change reads the
    // journal again, keeping the rows being typed.
    connect(CmbPlan, &QComboBox::currentTextChanged, this, [this] {
        ErrorReporter::guard(this, [this] { m_journal->ledgerGrid()->reread(); });
    });

    auto *range = new QVBoxLayout;
    const std::pair<const char *, QWidget *> fields[] = {
        {"Dr.", CmbPlan}, {"From Date", CmbFDate}, {"To Date", CmbLDate}};
    for (const auto &[caption, field] : fields) {
        range->addWidget(new QLabel(QString::fromLatin1(caption), this));
        range->addWidget(field);
    }
    range->addStretch();
    range->addWidget(makeCloseButton(this));

    auto *top = new QHBoxLayout;
    top->addWidget(MonthCalendar1);
    top->addLayout(range);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("cxPageControl1"));
    pages->addTab(buildJournalPage(), QStringLiteral("Clinic Account"));
    // The summary and balance pages are kept as members so showPage can tell them by widget,
    // whatever their tab index.
    m_summaryPage = buildSummaryPage();
    m_balancePage = buildBalancePage();
    pages->addTab(m_summaryPage, QStringLiteral("Summary Accounts"));
    pages->addTab(m_balancePage, QStringLiteral("Balance"));
    pages->addTab(buildAccountsPage(), QStringLiteral("Accounts"));
    // Both editable ledger grids are checked when the window closes; the balance and accounts
    // grids are not in this list.
    checkOnClose({m_journal->ledgerGrid(), m_allRows->ledgerGrid()});

    auto *layout = new QHBoxLayout(this);
    auto *side = new QVBoxLayout;
    side->addLayout(top);
    side->addStretch();
    layout->addLayout(side);
    layout->addWidget(pages, 1);

    // Only the journal grid's layout is saved and restored here; the other grids keep the layout
    // set in code.
    m_layouts = new LayoutStore(LoginContext::instance().AppFolder, FormID, this);
    m_layouts->setGrid(m_journalGrid, LayoutStore::GridFileName::Bare);
}

QWidget *TfrmClinicAcc::buildJournalPage()
{
    auto *page = new QWidget(this);
    m_journalGrid = new DbGrid(page);
    m_journalGrid->setObjectName(QStringLiteral("cxGrid1"));
    m_journalGrid->setColumns({
        GridColumn::of(QStringLiteral("Date"), QStringLiteral("Date"), 95).date(),
        GridColumn::of(QStringLiteral("Dep"), QStringLiteral("Deposit"), 90).money().sum(),
        GridColumn::of(QStringLiteral("Wit"), QStringLiteral("Withdraw"), 90).money().sum(),
        GridColumn::of(kAccName, QStringLiteral("Account Name"), 150),
        GridColumn::of(kNote, QStringLiteral("Note"), 180),
        GridColumn::of(QStringLiteral("No"), QStringLiteral("Reciept"), 70),
        GridColumn::of(QStringLiteral("DrNo"), QStringLiteral("Dr."), 90),
        // Periods are closed in the owners' own windows: a tick here would move any owner's
        // payment into the closed period.
        GridColumn::of(QStringLiteral("Posted"), QStringLiteral("Posted"), 55).check().locked(),
        GridColumn::of(QStringLiteral("Del"), QStringLiteral("الحسم"), 80).money().sum().hidden(),
        GridColumn::of(QStringLiteral("ID")).hidden().locked(),
        GridColumn::of(QStringLiteral("MainID")).hidden().locked(),
        GridColumn::of(QStringLiteral("PatID")).hidden().locked(),
        GridColumn::of(QStringLiteral("PatName")).hidden(),
        GridColumn::of(QStringLiteral("Checked")).check().hidden(),
        GridColumn::of(QStringLiteral("ClrIndx")).integer().hidden(),
        GridColumn::of(QStringLiteral("Date1")).date().hidden(),
    });
    // The journal owns the rows shown in cxGrid1 and is what DoSum reloads; the navigator is
    // attached so its buttons act on those rows.
    m_journal = new LedgerJournal(m_conn, m_journalGrid, this);
    m_journalNavigator = makeNavigator(page);
    m_journal->attachNavigator(m_journalNavigator);
    // Called for each appended row with the new row's index; onRowAppended fills it only while
    // PatID is still null.
    m_journal->ledgerGrid()->setDefaults(
        [this](db::Dataset &rows) { onRowAppended(rows.currentRow()); });
    // Enter or Tab in the account and note editors looks the typed text up.
    connect(m_journalGrid, &DbGrid::cellCommitted, this, &TfrmClinicAcc::onCellCommitted);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_journalGrid, 1);
    layout->addWidget(m_journal->ledgerGrid()->makeUnsavedLabel(page));
    layout->addWidget(m_journalNavigator);
    return page;
}

QWidget *TfrmClinicAcc::buildSummaryPage()
{
    auto *grid = new DbGrid(this);
    grid->setObjectName(QStringLiteral("cxGrid2"));
    grid->setColumns({
        GridColumn::of(QStringLiteral("Date"), QStringLiteral("Date"), 95).date(),
        GridColumn::of(QStringLiteral("PatName"), QStringLiteral("Name"), 150),
        GridColumn::of(kAccName, QStringLiteral("Account Name"), 130),
        GridColumn::of(QStringLiteral("Dep"), QStringLiteral("Deposit"), 90).money().sum(),
        GridColumn::of(QStringLiteral("Wit"), QStringLiteral("Withdraw"), 90).money().sum(),
        GridColumn::of(QStringLiteral("Del"), QStringLiteral("Descount"), 90).money().sum(),
        GridColumn::of(kNote, QStringLiteral("Note"), 160),
        GridColumn::of(QStringLiteral("No"), QStringLiteral("Reciept"), 70),
        GridColumn::of(QStringLiteral("DrNo"), QStringLiteral("Dr."), 90),
        GridColumn::of(QStringLiteral("Posted"), QStringLiteral("Posted"), 55).check().locked(),
        GridColumn::of(QStringLiteral("ID")).hidden().locked(),
        GridColumn::of(QStringLiteral("MainID")).hidden().locked(),
        GridColumn::of(QStringLiteral("PatID")).hidden().locked(),
    });
    // A second journal over the same connection, so edits here and in the clinic journal are
    // written separately.
    m_allRows = new LedgerJournal(m_conn, grid, this);
    // Every ledger row is edited in place here; new rows are typed in the journal.
    grid->setAppendOnLastRow(false);
    grid->setFilterRowVisible(true);
    grid->setGroupingEnabled(true);
    // The rows listed here may be any patient's.
    for (LedgerJournal *rows : {m_journal, m_allRows}) {
        // Any write in either journal reports a balance change with 0, as the rows are not tied to
        // one patient.
        connect(rows, &LedgerJournal::written, this,
                [] { TfrmGlobals::required().noteBalanceChanged(0); });
        // Rows other windows write are shown as written.
        rows->ledgerGrid()->followWrites(QStringLiteral("Accounts"));
    }
    return grid;
}

QWidget *TfrmClinicAcc::buildBalancePage()
{
    // All balance columns are locked: the figures come from the read-only balance query and are
    // not edited here.
    auto *grid = new DbGrid(this);
    grid->setObjectName(QStringLiteral("cxGrid3"));
    grid->setColumns({
        GridColumn::of(QStringLiteral("Account_Name"), QStringLiteral("Account_Name"), 180)
            .locked(),
        GridColumn::of(QStringLiteral("Deposit"), QStringLiteral("Deposit"), 110).money().sum()
            .locked(),
        GridColumn::of(QStringLiteral("Withdraw"), QStringLiteral("Withdraw"), 110).money().sum()
            .locked(),
        GridColumn::of(QStringLiteral("Balance"), QStringLiteral("Balance"), 110).money().sum()
            .locked(),
    });
    grid->setDataset(&FDQueryBalance);
    return grid;
}

QWidget *TfrmClinicAcc::buildAccountsPage()
{
    auto *page = new QWidget(this);
    auto *grid = new DbGrid(page);
    grid->setObjectName(QStringLiteral("cxGrid4"));
    grid->setColumns({
        GridColumn::of(QStringLiteral("Date"), QStringLiteral("Date"), 95).date(),
        GridColumn::of(kAccName, QStringLiteral("AccountName"), 200),
        GridColumn::of(QStringLiteral("Checked"), QStringLiteral("View Balance"), 90).check(),
        GridColumn::of(QStringLiteral("flg"), QStringLiteral("Execlude From Statistics"), 150)
            .check(),
        GridColumn::of(QStringLiteral("ID")).hidden().locked(),
    });
    // Grid and navigator share FDQueryAccounts, the dataset opened in the constructor and
    // refreshed after a name is added.
    grid->setDataset(&FDQueryAccounts);
    DbNavigator *navigator = makeNavigator(page);
    navigator->setDataset(&FDQueryAccounts);
    navigator->setGrid(grid);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(grid, 1);
    layout->addWidget(navigator);
    return page;
}

void TfrmClinicAcc::showPage(int page)
{
    // Each page is read at most once: the summary loads the unfiltered window query once and is
    // not reloaded on later visits, and the balance query opens only while inactive.
    if (pages->widget(page) == m_summaryPage && !m_summaryLoaded) {
        m_allRows->load(Ledger::windowQuery({}), LedgerOwner::clinic());
        m_summaryLoaded = true;
    } else if (pages->widget(page) == m_balancePage && !FDQueryBalance.isActive()) {
        FDQueryBalance.open();
    }
}

void TfrmClinicAcc::MonthCalendar1Click(const QDate &day)
{
    // A click on a day narrows the range to that one day, e.g. clicking the 5th gives 5th to 5th,
    // then reloads.
    setPickedRange({day, day});
    ErrorReporter::guard(this, [this] { DoSum(); });
}

void TfrmClinicAcc::DoSum()
{
    const DateRange range = pickedRange();
    // The two empty filters leave the query unrestricted except for the picked range, so every row
    // in the range is listed, whoever it belongs to.
    m_journal->load(Ledger::listQuery({std::nullopt, std::nullopt, range}),
                    LedgerOwner::clinic(), [](LedgerEntry &row) {
                        // A clinic entry carries its account name as its name.
                        if (row.owner == LedgerOwner::clinic() && row.ownerName.isEmpty())
                            row.ownerName = row.accountName;
                    });
}

void TfrmClinicAcc::onRowAppended(int row)
{
    db::Dataset *rows = m_journal->rows();
    // PatID is null only on a row just appended and not yet filled; setting it to 0 below means
    // the defaults are applied once per row.
    if (!rows || row < 0 || !db::SqlValue::isNull(rows->value(row, QStringLiteral("PatID"))))
        return;
    // A new row takes the day selected in the calendar, not the From or To date, while Date1
    // records today.
    const QDate day = MonthCalendar1->selectedDate();
    rows->setValue(QStringLiteral("Date"), db::SqlValue::dateText(day));
    rows->setValue(QStringLiteral("Date1"), db::SqlValue::dateText(QDate::currentDate()));
    rows->setValue(QStringLiteral("Checked"), 0);
    rows->setValue(QStringLiteral("Posted"), 0);
    rows->setValue(QStringLiteral("DrNo"), CmbPlan->currentText());
    rows->setValue(QStringLiteral("MainID"), 0);
    rows->setValue(QStringLiteral("PatID"), 0);
}

void TfrmClinicAcc::onCellCommitted(int row, const QString &field)
{
    // While a look-up runs, its own writes and the chooser dialog can commit cells again; this
    // keeps those from starting a second look-up.
    if (m_lookingUp)
        return;
    if (field == kAccName)
        lookupAccountName(row);
    else if (field == kNote)
        lookupNote(row);
}

bool TfrmClinicAcc::setRowValues(const QVariant &key, const QVariantMap &values)
{
    db::Dataset *rows = m_journal->rows();
    // The row is found by ID rather than by index, since the index can shift while the chooser is
    // open or after a post.
    if (rows->find(kId, key) != rows->currentRow()) {
        // The row left is written as any row the user leaves.
        if (!m_journalGrid->post())
            return false;
        // Searched again after the post, since writing the row left can move rows; returns false
        // if the row is gone or cannot be made current.
        const int row = rows->find(kId, key);
        if (row < 0 || !rows->moveTo(row))
            return false;
    }
    // Only a browsing row is put into edit; a row already in Edit or Insert is changed in place.
    if (rows->state() == db::Dataset::State::Browse)
        rows->edit();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        rows->setValue(it.key(), it.value());
    return true;
}

void TfrmClinicAcc::lookupAccountName(int row)
{
    db::Dataset *rows = m_journal->rows();
    if (!rows || row < 0 || row >= rows->rowCount())
        return;
    // The rollback lowers m_lookingUp again on every return path, including one by exception
    // inside the guard.
    const QScopedValueRollback guard(m_lookingUp, true);
    // The key and the owner are read before any dialog, while the row index still points at the
    // row that was committed.
    const QVariant key = rows->value(row, kId);
    // Only a clinic entry is named after its account; any other row keeps its owner's name.
    const bool clinicEntry =
        LedgerJournal::ownerOf(*rows, row, LedgerOwner::clinic()) == LedgerOwner::clinic();
    ErrorReporter::guard(this, [&] {
        const QString typed = rows->value(row, kAccName).toString();
        if (typed.isEmpty())
            return;
        const ClinicAccountNames names(m_conn);
        const QStringList matches = names.matching(typed);
        std::optional<QString> chosen;
        // A single match is taken without asking; several open the chooser; none leads to the
        // offer to add the name.
        if (matches.size() == 1)
            chosen = matches.first();
        else if (matches.size() > 1)
            chosen = chooseFrom(this, matches);
        if (chosen) {
            QVariantMap values{{kAccName, *chosen}};
            if (clinicEntry)
                values.insert(QStringLiteral("PatName"), *chosen);
            setRowValues(key, values);
            return;
        }
        // Matches shown but none chosen: the row keeps the text as typed.
        if (!matches.isEmpty())
            return;
        if (!Prompts::instance().confirm(
                this, QStringLiteral("هذا الحساب غير موجود هل تريد أضافة هذه الحساب "),
                QStringLiteral("إضافة حساب "), Prompts::Icon::Critical))
            return;
        // The typed text is added as a new name and the accounts page refreshed; the row itself
        // keeps the typed text unchanged.
        names.add(typed);
        FDQueryAccounts.refresh();
    });
}

void TfrmClinicAcc::lookupNote(int row)
{
    db::Dataset *rows = m_journal->rows();
    if (!rows || row < 0 || row >= rows->rowCount())
        return;
    const QScopedValueRollback guard(m_lookingUp, true);
    const QVariant key = rows->value(row, kId);
    ErrorReporter::guard(this, [&] {
        const QString typed = rows->value(row, kNote).toString();
        if (typed.isEmpty())
            return;
        // Notes are matched against stored notes the same way as account names, but an unmatched
        // note is kept with no offer to add it.
        const QStringList matches = ClinicAccountNames(m_conn).notesMatching(typed);
        std::optional<QString> chosen;
        if (matches.size() == 1)
            chosen = matches.first();
        else if (matches.size() > 1)
            chosen = chooseFrom(this, matches);
        if (chosen) {
            // Only the note is written; the account name and PatName are left as they are.
            setRowValues(key, {{kNote, *chosen}});
        } else if (matches.size() > 1 && rows->currentRow() == row && m_noteAtEdit) {
            // The choice cancelled: the row keeps the note it had, and a new row nobody typed
            // in otherwise is dropped when left, as any such row.
            rows->setValue(kNote, *m_noteAtEdit);
        }
    });
}
