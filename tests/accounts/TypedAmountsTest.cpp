// Amounts typed into the cells and boxes of the windows that take them: one that a stored REAL
// cannot give back to the cent is refused with a message naming the cell or box, and the row as
// stored stays as it was; the largest amount kept is stored exactly.
#include "AccountWindowFixture.h"
#include "support/CellEditor.h"

#include "accounts/TfrmAddLab.h"
#include "accounts/TfrmAddPayment.h"
#include "accounts/TfrmLabAcc.h"
#include "accounts/TfrmMatAcc.h"
#include "accounts/TfrmPatAcc.h"
#include "catalogue/TfrmMainEdt.h"
#include "db/Money.h"
#include "widgets/DbGrid.h"
#include "widgets/LookupCombo.h"

#include <QLineEdit>
#include <QTableView>

#include <functional>

namespace {

// Three typed amounts that each test case expects a cell or box to refuse. Worked number: with
// cents, 1000000000000 needs 16 significant digits (1000000000000.00), one more than the 15 of
// 999999999999.99, the largest amount the tests expect to be kept exactly.
const char *const kTooLarge[] = {"99999999999999999", "123456789012345.678",
                                 "1000000000000"};

// Adds a material row and a dataset over TableSchool to the account-window fixture, with helpers
// to type into a grid cell and read the stored value directly from the database.
class TypedAmountsTest : public AccountWindowFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first because the insert below and the clinic dataset both use its
        // connection.
        AccountWindowFixture::SetUp();
        // Puts one material row on the file for the distributor window; the first test reaches it
        // through Max(id) From Mat.
        db.conn().exec("Insert Into Mat (OrdID, OrderName, Date, MatNo, MatName, UnitPrice, "
                       "totIn, TotPrice, Posted) Values (7, 'Dist7', '2024-03-07', 'IM-1', "
                       "'Implant', 12.5, 2, 25, 0)");
        // Opened after the base SetUp has set up the connection; the catalogue window is given
        // this dataset as its clinic.
        clinic.open();
    }

    // One editable cell of a window: the grid, the field and the row of the key.
    struct Cell
    {
        DbGrid *grid;
        const char *field;
        const char *keyField;
        // Value of keyField that picks the row to type into.
        qlonglong key;
    };

    // Types the text into the cell and presses Enter; true when the cell refused it.
    static bool typeIsRefused(const Cell &cell, const QString &text)
    {
        // Moves the dataset to the keyed row before the index is built, because the index uses the
        // grid's current view row. A row that cannot be found fails the test, but typing still
        // goes ahead.
        db::Dataset *rows = cell.grid->dataset();
        EXPECT_TRUE(rows->moveTo(rows->find(QLatin1String(cell.keyField), cell.key)));
        QTableView *view = cell.grid->view();
        // The leading :: calls the namespace-scope helper of the same name, which this member
        // would otherwise hide. The cell is addressed by the current row and the column of the
        // field.
        return ::typeIsRefused(view, view->model()->index(cell.grid->currentViewRow(),
                                                          cell.grid->columnOf(
                                                              QLatin1String(cell.field))),
                               text);
    }

    // Reads one value straight from the table, apart from any window dataset. Table, column and
    // key names are spliced into the SQL, and the key is bound as :K. It is used to compare the
    // stored value before and after each try.
    QVariant stored(const char *table, const char *column, const char *keyField, qlonglong key)
    {
        return db.conn().scalar(QStringLiteral("Select %1 From %2 Where %3=:K")
                                    .arg(QLatin1String(column), QLatin1String(table),
                                         QLatin1String(keyField)),
                                {{"K", key}});
    }

    // Builds the catalogue window on the test database and the clinic dataset. The app folder is
    // the database folder with a trailing slash, and reports are read from the same place.
    std::unique_ptr<TfrmMainEdt> catalogue()
    {
        TfrmMainEdt::Context context;
        context.conn = &db.conn();
        context.clinic = &clinic;
        context.appFolder = db.dir().path() + u'/';
        context.reportRoot = context.appFolder;
        return std::make_unique<TfrmMainEdt>(context);
    }

    db::Dataset clinic{&db.conn(), QStringLiteral("Select * From TableSchool")};
};

// For each of five grids, each too-large text must be refused with one message naming the column
// caption. The stored value must stay as it was, and 999999999999.99 must then be stored and read
// back unchanged.
TEST_F(TypedAmountsTest, AmountTooLargeForTheCent_IsRefusedInEveryGridNamingTheColumn)
{
    const qlonglong line =
        db.conn().scalar("Select Min(ID) From Edit Where PatID=7 And ClrNDX=0").toLongLong();
    const qlonglong material = db.conn().scalar("Select Max(id) From Mat").toLongLong();
    // Only checks that the catalogue table has rows; the catalogue case keys on shownItem, the row
    // the window actually shows first.
    const qlonglong item = db.conn().scalar("Select Min(ID) From MainEdit").toLongLong();
    ASSERT_GT(item, 0);

    TfrmPatAcc statement;
    TfrmLabAcc laboratory;
    TfrmMatAcc distributor;
    distributor.cmbOrders->setValue(Owner);
    std::unique_ptr<TfrmMainEdt> treatments = catalogue();
    // Moves the catalogue's dataset to its first row so that shownItem is a row the grid holds.
    ASSERT_TRUE(treatments->FDMemTableEdit->moveTo(0));
    const qlonglong shownItem =
        treatments->FDMemTableEdit->value(QStringLiteral("ID")).toLongLong();
    ASSERT_GT(shownItem, 0);
    for (QWidget *w : std::initializer_list<QWidget *>{&statement, &laboratory, &distributor,
                                                       treatments.get()})
        w->show();

    // Each case names the window for the trace, the cell to type into, and the caption expected in
    // the message. It also gives the table, column and key used to read the stored value, whose
    // case can differ from the grid field (id against ID).
    const struct
    {
        const char *window;
        Cell cell;
        const char *caption;
        const char *table;
        const char *column;
        const char *keyColumn;
    } cases[] = {
        {"statement payment", {statement.paymentsGrid(), "Dep", "ID", p1}, "Deposit",
         "Accounts", "Dep", "ID"},
        {"statement line", {statement.linesGrid(), "Price", "ID", line}, "Price", "Edit",
         "Price", "ID"},
        {"laboratory payment", {laboratory.paymentsGrid(), "Wit", "ID", lab}, "Payment",
         "Accounts", "Wit", "ID"},
        {"distributor material", {distributor.linesGrid(), "UnitPrice", "id", material},
         "Unit Price", "Mat", "UnitPrice", "id"},
        {"catalogue item", {treatments->grdNumbers, "Price", "ID", shownItem}, "Price",
         "MainEdit", "Price", "ID"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        // Read once per window: every refused try that follows must leave exactly this value in
        // place.
        const QVariant before = stored(c.table, c.column, c.keyColumn, c.cell.key);
        for (const char *typed : kTooLarge) {
            SCOPED_TRACE(typed);
            // Cleared so that each typed text must produce exactly one message of its own.
            prompts.messages.clear();
            EXPECT_TRUE(typeIsRefused(c.cell, QString::fromLatin1(typed)));
            ASSERT_EQ(prompts.messages.size(), 1);
            // Example: the statement payment cell must give a message beginning "Deposit": (the
            // caption in double quotes, a colon and a space).
            EXPECT_TRUE(prompts.messages[0].startsWith(QStringLiteral("\"%1\": ")
                                                           .arg(QLatin1String(c.caption))))
                << prompts.messages[0].toStdString();
            EXPECT_TRUE(prompts.messages[0].contains(QLatin1String("too large")));
            // Posting after the refusal must not write anything new: the stored value must still
            // equal before.
            c.cell.grid->post();
            EXPECT_EQ(stored(c.table, c.column, c.keyColumn, c.cell.key), before);
        }
        // The largest amount kept goes in, and comes back from the file as typed.
        prompts.messages.clear();
        EXPECT_FALSE(typeIsRefused(c.cell, QStringLiteral("999999999999.99")));
        ASSERT_TRUE(c.cell.grid->post());
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
        // Read back through Money and formatted in the C locale, so the decimal point is '.'
        // whatever the system locale is.
        EXPECT_EQ(Money::fromStored(stored(c.table, c.column, c.keyColumn, c.cell.key))
                      .toString(QLocale::c()),
                  QStringLiteral("999999999999.99"));
    }
}

TEST_F(TypedAmountsTest, AmountTooLargeForTheCent_IsRefusedInTheBoxesNamingTheBox)
{
    // Work 57 with a laboratory price of 120 gives the lab order form a row to edit; the last
    // check expects 120 still there.
    db.conn().exec("Insert Into Works (ID, LabID, labName, PatID, name, DentName, WrkText, "
                   "DentCount, UnitPrice, LabPrice, Date) Values (57, 7, 'Lab7', 7, 'Ann Smith', "
                   "'11', 'Crown', 1, 120, 120, '2024-04-05')");
    // The number of ledger rows before the loop, from the fixture; no refused payment may add one.
    const qlonglong payments = rowCount();
    for (const char *typed : kTooLarge) {
        SCOPED_TRACE(typed);
        prompts.messages.clear();
        TfrmAddPayment payment(nullptr, true);
        payment.txtDep->setText(QString::fromLatin1(typed));
        EXPECT_FALSE(payment.SaveRecord());
        TfrmAddLab order;
        // Points the lab order form at work 57 before the cost box is filled.
        order.TxtID->setText(QStringLiteral("57"));
        order.txtLabprice->setText(QString::fromLatin1(typed));
        EXPECT_FALSE(order.SaveRecord());
        // Two messages, in the order of the SaveRecord calls: the payment box first, then the cost
        // box.
        ASSERT_EQ(prompts.messages.size(), 2);
        EXPECT_TRUE(prompts.messages[0].startsWith(QStringLiteral("\"Payments\": ")))
            << prompts.messages[0].toStdString();
        EXPECT_TRUE(prompts.messages[1].startsWith(QStringLiteral("\"Cost\": ")))
            << prompts.messages[1].toStdString();
        for (const QString &message : prompts.messages)
            EXPECT_TRUE(message.contains(QLatin1String("too large")));
    }
    EXPECT_EQ(rowCount(), payments);
    // The refused costs left the stored laboratory price at 120.
    EXPECT_EQ(db.conn().scalar("Select LabPrice From Works Where ID=57").toDouble(), 120.0);
}

} // namespace
