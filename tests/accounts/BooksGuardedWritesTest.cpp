// The laboratory and distributor books write a row's changed columns only, over what the window
// read: a row another window or another desk changed meanwhile is not written over; the user is
// told what it holds now and keeps the typing.
#include "AccountWindowFixture.h"

#include "accounts/CopyGrid.h"
#include "accounts/TfrmAddLab.h"
#include "accounts/TfrmLabAcc.h"
#include "accounts/TfrmLabEdit.h"
#include "accounts/TfrmMatAcc.h"
#include "treatment/WorkOrders.h"
#include "db/Connection.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/LookupCombo.h"

#include <QLineEdit>
#include <functional>
#include <memory>

#include <gmock/gmock.h>

using testing::HasSubstr;

namespace {

class BooksGuardedWritesTest : public AccountWindowFixture
{
public:
    void SetUp() override
    {
        AccountWindowFixture::SetUp();
        auto &c = db.conn();
        c.exec("Insert Into Works (ID, LabID, labName, PatID, name, WrkText, DentName, DentCount, "
               "UnitPrice, LabPrice, Date, GetDate, Note, Posted) Values (57, 7, 'Lab7', 8, "
               "'Bob Jones', 'Crown', '11', 1, 120, 120, '2024-03-10', '2024-03-08', 'shade A2', "
               "0)");
        c.exec("Insert Into Orders (ID, OrderName, FullName) Values (3, 'Dent Supply', "
               "'Dent Supply Co.')");
        c.exec("Insert Into Mat (id, OrdID, Date, MatNo, MatName, unit, UnitPrice, totIn, "
               "TotPrice, rem, Posted) Values (41, 3, '2024-02-01', 'GL-1', 'Glove M', 'box', 4, "
               "10, 40, 'shelf 2', 0)");
        c.exec("Insert Into LabEdit (ID, LabID, LabName, Main, sub1, Price, Days) Values "
               "(91, 7, 'Lab7', 'Crowns', 'Zirconia crown', 40, 5)");
        clinicRow.open();
    }

    QVariant stored(const QString &table, const QString &column, const QString &key, qlonglong id)
    {
        return db.conn().scalar(
            QStringLiteral("Select %1 From %2 Where %3=:ID").arg(column, table, key),
            {{"ID", id}});
    }

    // The program's own connection: what the windows of this desk read and write.
    db::Connection &desk() { return globals->FDMyCN; }

    // What a window shows of one row: its grid and the row's key.
    struct Shown
    {
        std::shared_ptr<QWidget> window;
        DbGrid *grid = nullptr;
        db::Dataset *rows = nullptr;
        CopyGrid *copy = nullptr; // null for a grid with no unsaved mark
    };

    Shown labAccount()
    {
        auto w = std::make_shared<TfrmLabAcc>();
        w->cmbLab->setValue(7);
        w->CmbFDate->setDate(QDate(2024, 1, 1));
        return {w, w->worksGrid(), w->FDMemTableEdit(), w->works()};
    }
    Shown distributorAccount()
    {
        auto w = std::make_shared<TfrmMatAcc>();
        w->cmbOrders->setValue(3);
        w->CmbFDate->setDate(QDate(2024, 1, 1));
        return {w, w->linesGrid(), w->FDMemTableEdit(), w->lines()};
    }
    Shown labPriceList()
    {
        TfrmLabEdit::Context context;
        context.conn = &desk();
        context.clinic = &clinicRow;
        context.appFolder = db.dir().path() + u'/';
        context.reportRoot = context.appFolder;
        auto w = std::make_shared<TfrmLabEdit>(context);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->chooseLab(7);
        return {w, w->cxGrid2, w->FDMemTableLabEdit.get(), nullptr};
    }

    db::Dataset clinicRow{&db.conn(), QStringLiteral("Select * From TableSchool")};
};

// A grid row typed while another desk changed the same cell: nothing is written over the other
// desk's value, the user is asked with what the row holds now, and the typing stays.
TEST_F(BooksGuardedWritesTest, GridRowChangedAtAnotherDesk_IsNotWrittenOverAndTheTypingStays)
{
    struct Case
    {
        const char *name;
        std::function<Shown(BooksGuardedWritesTest &)> open;
        const char *table;
        const char *key;
        qlonglong id;
        const char *column;
        QVariant typed;
        QVariant otherDesk;
        const char *which;
        const char *shownNow;
    };
    const Case cases[] = {
        {"LabAccountWork", &BooksGuardedWritesTest::labAccount, "Works", "ID", 57, "LabPrice",
         200, 150, "Bob Jones Crown", "Cost 150"},
        {"DistributorLine", &BooksGuardedWritesTest::distributorAccount, "Mat", "id", 41, "rem",
         QStringLiteral("shelf 3"), QStringLiteral("returned"), "Glove M", "Note returned"},
        {"LabPriceList", &BooksGuardedWritesTest::labPriceList, "LabEdit", "ID", 91, "Price", 55,
         45, "Crowns Zirconia crown", "Price 45"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompts.questions.clear();
        const Shown shown = c.open(*this);
        db::Dataset *rows = shown.rows;
        ASSERT_TRUE(rows->moveTo(rows->find(QString::fromLatin1(c.key), c.id)));
        rows->setValue(QString::fromLatin1(c.column), c.typed);
        db.conn().exec(QStringLiteral("Update %1 Set %2=:v Where %3=:ID")
                           .arg(QString::fromLatin1(c.table), QString::fromLatin1(c.column),
                                QString::fromLatin1(c.key)),
                       {{"v", c.otherDesk}, {"ID", c.id}});

        shown.grid->post();

        EXPECT_EQ(stored(c.table, c.column, c.key, c.id).toString(), c.otherDesk.toString());
        ASSERT_EQ(prompts.questions.size(), 1);
        EXPECT_THAT(prompts.questions.front().toStdString(),
                    HasSubstr("changed in another window or at another desk"));
        EXPECT_THAT(prompts.questions.front().toStdString(), HasSubstr(c.which));
        EXPECT_THAT(prompts.questions.front().toStdString(), HasSubstr(c.shownNow));
        const int row = rows->find(QString::fromLatin1(c.key), c.id);
        ASSERT_GE(row, 0);
        EXPECT_EQ(rows->value(row, QString::fromLatin1(c.column)).toString(), c.typed.toString());
        if (shown.copy)
            EXPECT_TRUE(shown.copy->hasUnsaved());
    }
}

// A grid row deleted at another desk while it was typed: said to be gone, never stored again.
TEST_F(BooksGuardedWritesTest, GridRowDeletedAtAnotherDesk_IsSaidToBeGoneAndNotStoredAgain)
{
    struct Case
    {
        const char *name;
        std::function<Shown(BooksGuardedWritesTest &)> open;
        const char *table;
        const char *key;
        qlonglong id;
        const char *column;
        QVariant typed;
    };
    const Case cases[] = {
        {"LabAccountWork", &BooksGuardedWritesTest::labAccount, "Works", "ID", 57, "LabPrice",
         200},
        {"DistributorLine", &BooksGuardedWritesTest::distributorAccount, "Mat", "id", 41, "rem",
         QStringLiteral("shelf 3")},
        {"LabPriceList", &BooksGuardedWritesTest::labPriceList, "LabEdit", "ID", 91, "Price", 55},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompts.questions.clear();
        const Shown shown = c.open(*this);
        db::Dataset *rows = shown.rows;
        ASSERT_TRUE(rows->moveTo(rows->find(QString::fromLatin1(c.key), c.id)));
        rows->setValue(QString::fromLatin1(c.column), c.typed);
        const QString table = QString::fromLatin1(c.table);
        const QString count = QStringLiteral("Select Count(*) From %1").arg(table);
        const int left = db.conn().scalar(count).toInt() - 1;
        db.conn().exec(QStringLiteral("Delete From %1 Where %2=:ID")
                           .arg(table, QString::fromLatin1(c.key)),
                       {{"ID", c.id}});

        prompts.confirmAnswers = {true}; // take it out of the list
        shown.grid->post();

        ASSERT_EQ(prompts.questions.size(), 1);
        EXPECT_THAT(prompts.questions.front().toStdString(), HasSubstr("was deleted"));
        EXPECT_EQ(db.conn().scalar(count).toInt(), left);
        EXPECT_EQ(rows->find(QString::fromLatin1(c.key), c.id), -1);
        if (shown.copy)
            EXPECT_FALSE(shown.copy->hasUnsaved());
    }
}

// A price-list row whose other cells another desk changed: only the cell typed is written.
TEST_F(BooksGuardedWritesTest, PriceListRow_WritesOnlyTheCellTyped)
{
    const Shown shown = labPriceList();
    db::Dataset *rows = shown.rows;
    ASSERT_TRUE(rows->moveTo(rows->find("ID", 91)));
    rows->setValue("Days", 7);
    db.conn().exec("Update LabEdit Set Price=45, sub1='Zirconia crown HT' Where ID=91");
    ASSERT_TRUE(shown.grid->post());

    EXPECT_EQ(stored("LabEdit", "Days", "ID", 91).toInt(), 7);
    EXPECT_EQ(stored("LabEdit", "Price", "ID", 91).toInt(), 45);
    EXPECT_EQ(stored("LabEdit", "sub1", "ID", 91).toString(), QStringLiteral("Zirconia crown HT"));
    EXPECT_TRUE(prompts.questions.isEmpty());
}

// The work-order editor and the laboratory account show one order. Each writes only what its
// user changed; the same cell changed in both is not written over, and the user is told.
TEST_F(BooksGuardedWritesTest, WorkOrderEditorAndLabAccount_WriteOnlyWhatEachChanged)
{
    TfrmLabAcc account;
    account.cmbLab->setValue(7);
    account.CmbFDate->setDate(QDate(2024, 1, 1));
    db::Dataset *works = account.FDMemTableEdit();
    TfrmAddLab editor;
    editor.TxtID->setText(QStringLiteral("57"));

    // The account changes the cost; the editor, opened before, saves a note only.
    ASSERT_TRUE(works->moveTo(works->find("ID", 57)));
    works->setValue("LabPrice", 200);
    ASSERT_TRUE(account.worksGrid()->post());
    editor.txtNote->setText(QStringLiteral("rush"));
    ASSERT_TRUE(editor.SaveRecord());
    EXPECT_EQ(stored("Works", "LabPrice", "ID", 57).toDouble(), 200.0);
    EXPECT_EQ(stored("Works", "Note", "ID", 57).toString(), QStringLiteral("rush"));

    // The editor changes the cost the account changed since it read the order: refused, with
    // what the order holds now; the boxes keep the typing.
    ASSERT_TRUE(works->moveTo(works->find("ID", 57)));
    works->setValue("LabPrice", 210);
    ASSERT_TRUE(account.worksGrid()->post());
    editor.txtLabprice->setText(QStringLiteral("175"));
    prompts.questions.clear();
    EXPECT_FALSE(editor.SaveRecord());
    EXPECT_EQ(stored("Works", "LabPrice", "ID", 57).toDouble(), 210.0);
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_THAT(prompts.questions.front().toStdString(), HasSubstr("Cost 210"));
    EXPECT_EQ(editor.txtLabprice->text(), QStringLiteral("175"));

    // Read again on the user's word: the boxes show what is stored, and a save goes ahead.
    prompts.confirmAnswers = {true};
    EXPECT_FALSE(editor.SaveRecord());
    EXPECT_EQ(editor.txtLabprice->text(), QStringLiteral("210"));
    editor.txtLabprice->setText(QStringLiteral("175"));
    ASSERT_TRUE(editor.SaveRecord());
    EXPECT_EQ(stored("Works", "LabPrice", "ID", 57).toDouble(), 175.0);
    EXPECT_EQ(stored("Works", "Note", "ID", 57).toString(), QStringLiteral("rush"));
}

// The editor's order deleted at another desk: it says the order is gone and stores nothing,
// never a new order in its place.
TEST_F(BooksGuardedWritesTest, WorkOrderDeletedAtAnotherDesk_IsSaidToBeGone)
{
    TfrmAddLab editor;
    editor.TxtID->setText(QStringLiteral("57"));
    editor.txtNote->setText(QStringLiteral("rush"));
    db.conn().exec("Delete From Works Where ID=57");
    EXPECT_FALSE(editor.SaveRecord());
    EXPECT_EQ(db.conn().scalar("Select Count(*) From Works").toInt(), 0);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_THAT(prompts.messages.front().toStdString(), HasSubstr("no longer exists"));
}

} // namespace
