// The patient statement window: its views and boxes, the payments written through to the
// ledger, and the printed statement and label, on a ledger where a laboratory and a distributor
// share the patient's number.
#include "AccountWindowFixture.h"

#include "accounts/LedgerGrid.h"
#include "accounts/TfrmPatAcc.h"
#include "core/DatabaseBackup.h"
#include "patients/TfrmPatientCard.h"
#include "reports/Report.h"
#include "db/SqlValue.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

#include <gmock/gmock.h>

using testing::Contains;
using testing::UnorderedElementsAreArray;

namespace {

class TfrmPatAccTest : public AccountWindowFixture
{
protected:
    static QStringList boxes(const TfrmPatAcc &w)
    {
        QStringList texts;
        for (QLineEdit *box : {w.txtTotEditNew, w.txtTotDep, w.txtTotDel, w.txtBalance,
                               w.txtTotEditOld, w.txtTotDepOld, w.txtTotDelOld, w.txtOldBalance})
            texts << box->text();
        return texts;
    }

    static std::vector<qlonglong> ids(const db::Dataset &rows)
    {
        std::vector<qlonglong> result;
        for (int row = 0; row < rows.rowCount(); ++row)
            result.push_back(rows.value(row, QStringLiteral("ID")).toLongLong());
        return result;
    }

    static void setRange(TfrmPatAcc &w, const QDate &from, const QDate &to)
    {
        w.CmbFDate->setDate(from);
        w.CmbLDate->setDate(to);
    }

    // Types into the payment row with this key and posts it as leaving the row does.
    static void typeInto(TfrmPatAcc &w, qlonglong id, const QString &field, const QVariant &value)
    {
        db::Dataset *rows = w.FDMemTableAcc();
        ASSERT_TRUE(rows->moveTo(rows->find(QStringLiteral("ID"), id)));
        rows->setValue(field, value);
        w.paymentsGrid()->post();
    }
};

TEST_F(TfrmPatAccTest, Loader_ShowsThePatientsOwnRowsAndTheFullViewTotals)
{
    const QString before = othersSnapshot();
    TfrmPatAcc w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("حساب المريض:Ann Smith"));
    // The full view is listed, and its button says so; it has no range or doctor to change.
    EXPECT_TRUE(w.OptAll->isChecked());
    EXPECT_FALSE(w.CmbFDate->isEnabled());
    EXPECT_FALSE(w.CmbPlan->isEnabled());
    EXPECT_THAT(ids(*w.FDMemTableAcc()),
                UnorderedElementsAreArray({p1, p2, p3, p4, p5, p6, p7}));
    EXPECT_EQ(w.FDMemTableEdit()->rowCount(), 10);
    // The balances of the patient card's row.
    EXPECT_EQ(boxes(w), QStringList({"83.3", "48.8", "1.5", "33", "200", "100", "10", "90"}));
    EXPECT_EQ(w.CmbFDate->date(), QDate(2023, 12, 1));
    EXPECT_EQ(w.CmbLDate->date(), QDate::currentDate());
    EXPECT_THAT(w.CmbPlan->count(), 2); // "Dr Adel", "Dr Sara"
    EXPECT_EQ(othersSnapshot(), before);

    // A patient without rows: empty lists, every box "0".
    db.conn().exec("Insert Into Patients (PatID, FirstName, LastName) Values (9, 'No', 'Rows')");
    globals->FDQueryPatients.refresh();
    selectPatient(9);
    EXPECT_EQ(w.FDMemTableAcc()->rowCount(), 0);
    EXPECT_EQ(w.FDMemTableEdit()->rowCount(), 0);
    EXPECT_EQ(boxes(w), QStringList(8, QStringLiteral("0")));
    EXPECT_EQ(w.CmbFDate->date(), QDate::currentDate());
}

TEST_F(TfrmPatAccTest, StateButtons_ListTheirRowsAndTotalTheFilteredView)
{
    TfrmPatAcc w;
    setRange(w, QDate(2024, 1, 1), QDate(2024, 3, 31));
    w.Opt0->click();
    // Open-period payments of the range, every doctor (Null and empty too).
    EXPECT_THAT(ids(*w.FDMemTableAcc()), UnorderedElementsAreArray({p1, p2, p3, p6, p7}));
    EXPECT_EQ(w.FDMemTableEdit()->rowCount(), 4);
    EXPECT_EQ(boxes(w), QStringList({"50", "41.8", "1.5", "6.7", "200", "100", "10", "90"}));

    // "Old": the posted payment and the state-3 line; the boxes still show both periods.
    w.Opt3->click();
    EXPECT_THAT(ids(*w.FDMemTableAcc()), UnorderedElementsAreArray({p4}));
    EXPECT_EQ(w.FDMemTableEdit()->rowCount(), 1);
    EXPECT_EQ(boxes(w), QStringList({"50", "41.8", "1.5", "6.7", "200", "100", "10", "90"}));

    // The doctor box takes effect at the next view; one letter matches every doctor with it.
    w.CmbPlan->setEditText(QStringLiteral("sara"));
    EXPECT_EQ(w.txtTotDep->text(), QStringLiteral("41.8"));
    w.Opt0->click();
    EXPECT_THAT(ids(*w.FDMemTableAcc()), UnorderedElementsAreArray({p6}));
    EXPECT_EQ(w.txtTotDep->text(), QStringLiteral("2.5"));

    // A new patient brings back the full view.
    w.CmbPlan->setEditText(QString());
    w.Opt1->click();
    selectPatient(8);
    EXPECT_TRUE(w.OptAll->isChecked());
    EXPECT_THAT(ids(*w.FDMemTableAcc()), UnorderedElementsAreArray({other}));
    EXPECT_EQ(w.txtTotDepOld->text(), QStringLiteral("0"));
}

TEST_F(TfrmPatAccTest, WriteThrough_UpdatesAndInsertsOnlyThePatientsRows)
{
    const QString before = othersSnapshot();
    TfrmPatAcc w;
    typeInto(w, p1, QStringLiteral("Dep"), 12.5);
    EXPECT_EQ(column("Dep", p1).toDouble(), 12.5);
    EXPECT_EQ(column("PatID", p1).toLongLong(), Owner);
    EXPECT_EQ(column("MainID", p1).toInt(), 0);
    EXPECT_EQ(column("AccName", p1).toString(), QStringLiteral("Ann Smith"));
    EXPECT_EQ(column("DrID", p1).toInt(), adminId);
    // The boxes follow the write: 48.8 - 10.1 + 12.5.
    EXPECT_EQ(w.txtTotDep->text(), QStringLiteral("51.2"));

    // A new row takes the engine's key; its next post updates it.
    const qlonglong rows = rowCount();
    ASSERT_TRUE(w.paymentsGrid()->appendRow());
    db::Dataset *memory = w.FDMemTableAcc();
    EXPECT_LT(memory->value(QStringLiteral("ID")).toLongLong(), 1);
    memory->setValue(QStringLiteral("Dep"), 30);
    ASSERT_TRUE(w.paymentsGrid()->post());
    const qlonglong key = memory->value(QStringLiteral("ID")).toLongLong();
    EXPECT_EQ(key, db.conn().scalar("Select Max(ID) From Accounts").toLongLong());
    EXPECT_EQ(rowCount(), rows + 1);
    EXPECT_EQ(column("Date", key).toString(), db::SqlValue::dateText(QDate::currentDate()));
    EXPECT_EQ(column("Del", key).toDouble(), 0.0);
    memory->setValue(QStringLiteral("No"), QStringLiteral("R-30"));
    ASSERT_TRUE(w.paymentsGrid()->post());
    EXPECT_EQ(rowCount(), rows + 1);
    EXPECT_EQ(column("No", key).toString(), QStringLiteral("R-30"));

    // Deleting removes the patient's row only.
    prompts.confirmAnswers = {true};
    ASSERT_TRUE(memory->moveTo(memory->find(QStringLiteral("ID"), p7)));
    EXPECT_TRUE(w.payments()->removeCurrent(&w));
    EXPECT_EQ(rowCount("ID=" + QString::number(p7)), 0);
    EXPECT_EQ(othersSnapshot(), before);
}

TEST_F(TfrmPatAccTest, WriteThrough_NeverTouchesAnotherOwnersRowWithTheSameKey)
{
    // A stale copy whose key is now a laboratory's row: the write is refused and shown, and the
    // laboratory's payment keeps its amount.
    const QString before = othersSnapshot();
    TfrmPatAcc w;
    db::Dataset *memory = w.FDMemTableAcc();
    ASSERT_TRUE(memory->moveTo(memory->find(QStringLiteral("ID"), p5)));
    memory->setValue(QStringLiteral("ID"), lab);
    memory->setValue(QStringLiteral("Dep"), 0);
    w.paymentsGrid()->post();
    EXPECT_EQ(othersSnapshot(), before);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_THAT(prompts.messages.first().toStdString(), testing::HasSubstr("not saved"));
    EXPECT_TRUE(w.payments()->hasUnsaved());
    EXPECT_TRUE(w.lblUnsaved->isVisibleTo(&w));
}

TEST_F(TfrmPatAccTest, FailedWrite_StaysUnsavedAndIsNotDroppedByAReloadWithoutAsking)
{
    db.conn().exec("Create Trigger refuse Before Update On Accounts When new.Note='boom' "
                   "Begin Select raise(ABORT, 'the disk is full'); End");
    TfrmPatAcc w;
    typeInto(w, p2, QStringLiteral("Note"), QStringLiteral("boom"));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_THAT(prompts.messages.first().toStdString(), testing::HasSubstr("the disk is full"));
    EXPECT_EQ(w.payments()->unsavedKeys(), QList<qlonglong>({p2}));
    EXPECT_EQ(w.FDMemTableAcc()->value(QStringLiteral("Note")).toString(), "boom");

    // Another patient: the user is asked; "No" keeps the statement on Ann with the row.
    prompts.confirmAnswers = {false};
    selectPatient(8);
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(w.patientId(), Owner);
    EXPECT_TRUE(w.payments()->hasUnsaved());

    // Once the ledger takes it, the next reload writes it for Ann and moves on.
    db.conn().exec("Drop Trigger refuse");
    selectPatient(7);
    selectPatient(8);
    EXPECT_EQ(w.patientId(), 8);
    EXPECT_EQ(column("Note", p2).toString(), QStringLiteral("boom"));
    EXPECT_EQ(column("PatID", p2).toLongLong(), Owner);
    EXPECT_FALSE(w.payments()->hasUnsaved());
}

TEST_F(TfrmPatAccTest, PendingEdit_IsWrittenForThePatientItWasTypedFor)
{
    TfrmPatAcc w;
    db::Dataset *memory = w.FDMemTableAcc();
    ASSERT_TRUE(memory->moveTo(memory->find(QStringLiteral("ID"), p3)));
    memory->setValue(QStringLiteral("Dep"), 6);   // typed, not yet posted
    ASSERT_TRUE(w.paymentsGrid()->appendRow());     // posts p3, starts a new row
    memory->setValue(QStringLiteral("Dep"), 44);  // typed, not yet posted
    selectPatient(8);
    EXPECT_EQ(w.patientId(), 8);
    EXPECT_EQ(column("Dep", p3).toDouble(), 6.0);
    EXPECT_EQ(rowCount("PatID=7 And Dep=44 And AccName='Ann Smith'"), 1);
    EXPECT_EQ(rowCount("PatID=8 And Dep=44"), 0);
}

// Rows typed in an open statement were written with the name read when it loaded the patient,
// though the patient had been renamed on the card (or at another desk) since.
TEST_F(TfrmPatAccTest, RowsTypedAfterARename_CarryTheNameAsStoredThen)
{
    db.conn().exec("Update Patients Set PatNo=107 Where PatID=7");
    globals->FDQueryPatients.refresh();
    TfrmPatientCard card(*globals);
    TfrmPatAcc w;
    const auto typeRows = [&w](int amount) {
        ASSERT_TRUE(w.paymentsGrid()->appendRow());
        w.FDMemTableAcc()->setValue(QStringLiteral("Dep"), amount);
        ASSERT_TRUE(w.paymentsGrid()->post());
        ASSERT_TRUE(w.linesGrid()->appendRow());
        db::Dataset *lines = w.FDMemTableEdit();
        lines->setValue(QStringLiteral("Main"), QStringLiteral("Cleaning"));
        lines->setValue(QStringLiteral("Price"), amount);
        w.lineCellLeft(QStringLiteral("Price"));
        ASSERT_TRUE(w.linesGrid()->post());
    };
    const auto named = [this](int amount) {
        return db.conn()
            .scalar("Select (Select AccName From Accounts Where PatID=7 And Dep=:A) || '|' || "
                    "(Select patname From Edit Where PatID=7 And TotalPrice=:A)",
                    {{"A", amount}})
            .toString();
    };

    card.findChild<QLineEdit *>(QStringLiteral("txtFirstName"))->setText(QStringLiteral("Anne"));
    prompts.confirmAnswers = {true};
    card.button(QStringLiteral("CmdSave"))->click();
    typeRows(31);
    EXPECT_EQ(named(31), QStringLiteral("Anne Smith|Anne Smith"));

    db.conn().exec("Update Patients Set LastName='Smyth' Where PatID=7");
    typeRows(32);
    EXPECT_EQ(named(32), QStringLiteral("Anne Smyth|Anne Smyth"));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();

    // Deleted at another desk meanwhile: the row is not written for nobody, and stays typed.
    db.conn().exec("Delete From Patients Where PatID=7");
    ASSERT_TRUE(w.paymentsGrid()->appendRow());
    w.FDMemTableAcc()->setValue(QStringLiteral("Dep"), 33);
    w.paymentsGrid()->post();
    EXPECT_EQ(rowCount("Dep=33"), 0);
    EXPECT_TRUE(w.payments()->hasUnsaved());
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_TRUE(prompts.messages.last().contains(QStringLiteral("no longer exists")));
}

// The card moves on: the statement takes the next patient afresh. Ann's doctor stayed in the
// box and hid Bob's payments from his "Owner" view; after the user kept Ann's unsaved row, the
// printed statement carried Bob's name over Ann's rows.
TEST_F(TfrmPatAccTest, CardMovesOn_NothingOfThePatientBeforeStays)
{
    TfrmPatAcc w;
    w.CmbPlan->setEditText(QStringLiteral("sara"));
    w.Opt0->click();
    ASSERT_THAT(ids(*w.FDMemTableAcc()), UnorderedElementsAreArray({p6}));

    selectPatient(8);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("حساب المريض:Bob Jones"));
    EXPECT_TRUE(w.CmbPlan->currentText().isEmpty());
    w.Opt0->click();
    EXPECT_THAT(ids(*w.FDMemTableAcc()), UnorderedElementsAreArray({other}));
    ASSERT_TRUE(w.linesGrid()->appendRow());
    EXPECT_EQ(w.FDMemTableEdit()->value(QStringLiteral("Plan")).toString(), QString());
    EXPECT_EQ(w.FDMemTableEdit()->value(QStringLiteral("PatName")).toString(),
              QStringLiteral("Bob Jones"));
    w.FDMemTableEdit()->cancel();

    db.conn().exec("Create Trigger refuse Before Update On Accounts When new.Note='boom' "
                   "Begin Select raise(ABORT, 'the disk is full'); End");
    typeInto(w, other, QStringLiteral("Note"), QStringLiteral("boom"));
    prompts.confirmAnswers = {false};
    selectPatient(Owner);
    ASSERT_EQ(w.patientId(), 8);
    reports::Report report;
    w.prepareReport(report, TfrmPatAcc::FormID);
    EXPECT_EQ(w.FDQueryPatient.value(QStringLiteral("PatID")).toLongLong(), 8);
}

// "Set Data Location" to another file while the statement is open: the patient list is closed
// for a moment, and the payments' copy, left read-only while no patient was current, refused
// the new file's rows with "The data cannot be changed here.".
TEST_F(TfrmPatAccTest, DataLocationChange_ReadsTheSamePatientsListsFromTheNewFile)
{
    TfrmPatAcc w;
    const QString copy = db.filePath(QStringLiteral("other/Data.db"));
    DatabaseBackup::copy(db.path(), copy);
    {
        db::Connection other;
        other.open(copy);
        other.exec(QStringLiteral("Update Accounts Set Dep=999 Where ID=:ID"), {{"ID", p1}});
        other.exec(QStringLiteral("Delete From Accounts Where ID=:ID"), {{"ID", p2}});
        other.exec(QStringLiteral("Delete From Patients Where PatID<>:P"), {{"P", Owner}});
    }
    prompts.fileAnswers.push_back(copy);
    ASSERT_TRUE(globals->SetDataLocation(nullptr));
    ASSERT_EQ(globals->FDQueryPatients.value(QStringLiteral("PatID")).toLongLong(), Owner);

    const db::Dataset &rows = *w.FDMemTableAcc();
    EXPECT_EQ(rows.find(QStringLiteral("ID"), p2), -1);
    EXPECT_TRUE(prompts.messages.isEmpty());
    ASSERT_GE(rows.find(QStringLiteral("ID"), p1), 0);
    EXPECT_EQ(rows.value(rows.find(QStringLiteral("ID"), p1), QStringLiteral("Dep")).toDouble(),
              999.0);
}

TEST_F(TfrmPatAccTest, Print_FillsTheTotalMemosWithoutALogoAndTheLabelCarriesABarcode)
{
    TfrmPatAcc w;
    reports::Report statement;
    w.prepareReport(statement, TfrmPatAcc::FormID);
    const reports::PreparedReport pages = statement.prepare();
    ASSERT_FALSE(pages.isEmpty());
    QStringList texts;
    for (int i = 0; i < pages.pageCount(); ++i)
        texts << pages.pageTexts(i);
    EXPECT_THAT(texts, Contains(QStringLiteral("Smile Clinic")));
    EXPECT_THAT(texts, Contains(QStringLiteral("Ann Smith")));
    // The totals of the rows printed: the full view lists every line and payment.
    for (const char *total : {"533.3", "148.8", "11.5", "373"})
        EXPECT_THAT(texts, Contains(QString::fromLatin1(total)));
    EXPECT_THAT(texts, Contains(QStringLiteral("20.2")));    // a payment row, no float noise
    EXPECT_THAT(texts, Contains(QStringLiteral("33.3")));    // a treatment line
    EXPECT_THAT(texts, testing::Not(Contains(QStringLiteral("999")))); // the lab's payment

    reports::Report label;
    w.prepareReport(label, TfrmPatAcc::BarcodeLabelID);
    const QStringList labelTexts = label.prepare().pageTexts(0);
    EXPECT_THAT(labelTexts, Contains(QStringLiteral("Ann Smith")));
    EXPECT_THAT(labelTexts, Contains(QStringLiteral("7")));
}

TEST_F(TfrmPatAccTest, Post_AfterYesMovesTheListedRowsToTheOldPeriod)
{
    const QString before = othersSnapshot();
    TfrmPatAcc w;
    w.Opt0->click();
    setRange(w, QDate(2024, 1, 1), QDate(2024, 3, 31));
    EXPECT_EQ(w.CmdPost->text(), QStringLiteral("Post "));

    w.CmdPost->click(); // No: nothing happens
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions.first(),
              QStringLiteral(" Change new Payment And Treatments To Old ...\r\n"
                             "5 payment(s): Payments 41.8, Descount 1.5\n"
                             "4 treatment line(s): Treatments 50"));
    EXPECT_EQ(w.FDMemTableEdit()->rowCount(), 4);

    prompts.confirmAnswers = {true};
    w.CmdPost->click();
    EXPECT_EQ(w.FDMemTableAcc()->rowCount(), 0);
    EXPECT_EQ(w.FDMemTableEdit()->rowCount(), 0);
    EXPECT_EQ(boxes(w), QStringList({"0", "0", "0", "0", "250", "141.8", "11.5", "96.7"}));
    EXPECT_EQ(othersSnapshot(), before);
    // The payment after the range stays open.
    EXPECT_EQ(value("Select Posted From Accounts Where ID=:ID", p5).toInt(), 0);

    // Nothing left to close: said, and nothing asked.
    w.CmdPost->click();
    EXPECT_EQ(prompts.questions.size(), 2);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_THAT(prompts.messages.first().toStdString(), testing::HasSubstr("Nothing to close"));
}

// While "Post " reads and closes the rows the window keeps painting, but a click on "Post " or a
// key typed into the lists meanwhile is dropped: the rows asked about are the rows closed, once.
TEST_F(TfrmPatAccTest, Post_TakesNoClickOrKeyWhileItRuns)
{
    TfrmPatAcc w;
    w.show();
    w.Opt0->click();
    setRange(w, QDate(2024, 1, 1), QDate(2024, 3, 31));
    prompts.confirmAnswers = {true};
    db::Connection &conn = globals->FDMyCN;
    int pumped = 0;
    conn.setPump(
        [&] {
            ++pumped;
            QTest::mouseClick(w.CmdPost, Qt::LeftButton);
            w.paymentsGrid()->setFocus();
            QTest::keyClicks(w.paymentsGrid(), QStringLiteral("9"));
            QTest::keyClick(w.paymentsGrid(), Qt::Key_Delete);
            QTest::keyClick(w.linesGrid(), Qt::Key_Insert);
        },
        0);
    w.CmdPost->click();
    conn.setPump({}, 100);

    EXPECT_GT(pumped, 0);
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.messages.isEmpty())
        << prompts.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w.FDMemTableAcc()->rowCount(), 0);
    EXPECT_EQ(w.FDMemTableEdit()->rowCount(), 0);
    EXPECT_EQ(boxes(w), QStringList({"0", "0", "0", "0", "250", "141.8", "11.5", "96.7"}));

    // Done: the window takes clicks again.
    QTest::mouseClick(w.CmdPost, Qt::LeftButton);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_THAT(prompts.messages.first().toStdString(), testing::HasSubstr("Nothing to close"));
}

// The lists always hold the view the buttons and boxes show, and "Post " closes what that view's
// query returns when it is pressed: its open payments and its lines of state Owner. A line of
// "Other" or of a future plan never becomes old debt, and a row stored meanwhile by another
// workstation is counted in the question and closed with the others.
struct PostCase
{
    const char *name;
    std::function<void(TfrmPatAcc &)> choose;
    int listedLines;
    const char *question;
    const char *lineStates; // ClrNDX of every line of the patient after Post, by ID
    const char *posted;     // Posted of every payment of the patient after Post, by ID
};

void PrintTo(const PostCase &c, std::ostream *os)
{
    *os << c.name;
}

class TfrmPatAccPostTest : public TfrmPatAccTest, public testing::WithParamInterface<PostCase>
{
};

TEST_P(TfrmPatAccPostTest, ClosesTheOpenRowsOfTheViewShownAndNothingElse)
{
    const PostCase &c = GetParam();
    TfrmPatAcc w;
    c.choose(w);
    db.conn().exec("Insert Into Edit (PatID, Date, TotalPrice, ClrNDX, Plan) "
                   "Values (7, '2024-03-10', 6, 0, 'Dr Adel')");
    db.conn().exec("Insert Into Accounts (Date, Dep, Del, PatID, MainID, DrNo, Posted) "
                   "Values ('2024-03-11', 1, 0, 7, 0, 'Dr Adel', 0)");
    EXPECT_EQ(w.FDMemTableEdit()->rowCount(), c.listedLines);

    prompts.confirmAnswers = {true};
    w.CmdPost->click();
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions.first(),
              QStringLiteral(" Change new Payment And Treatments To Old ...\r\n")
                  + QString::fromUtf8(c.question));
    EXPECT_EQ(db.conn().scalar("Select group_concat(ClrNDX, '') From "
                               "(Select ClrNDX From Edit Where PatID=7 Order By ID)").toString(),
              QString::fromLatin1(c.lineStates));
    EXPECT_EQ(db.conn().scalar("Select group_concat(Posted, '') From (Select Posted From "
                               "Accounts Where PatID=7 And coalesce(MainID,0)=0 Order By ID)")
                  .toString(),
              QString::fromLatin1(c.posted));
}

INSTANTIATE_TEST_SUITE_P(Views, TfrmPatAccPostTest, testing::Values(
    PostCase{"AsOpened", [](TfrmPatAcc &) {}, 10,
             "7 payment(s): Payments 49.8, Descount 1.5\n6 treatment line(s): Treatments 89.3",
             "33123453333", "11111111"},
    PostCase{"Other",
             [](TfrmPatAcc &w) {
                 w.Opt1->click();
                 w.CmbFDate->setDate(QDate(2024, 1, 1));
                 w.CmbLDate->setDate(QDate(2024, 3, 31));
             },
             1, "6 payment(s): Payments 42.8, Descount 1.5\n0 treatment line(s): Treatments 0",
             "00123450000", "11110111"},
    PostCase{"FuturePlan1", [](TfrmPatAcc &w) { w.Opt2->click(); }, 1,
             "7 payment(s): Payments 49.8, Descount 1.5\n0 treatment line(s): Treatments 0",
             "00123450000", "11111111"},
    // A narrower range picked after the view: the lists follow it, and so does Post.
    PostCase{"OwnerThenDates",
             [](TfrmPatAcc &w) {
                 w.Opt0->click();
                 w.CmbFDate->setDate(QDate(2024, 3, 1));
                 w.CmbLDate->setDate(QDate(2024, 3, 20));
             },
             2, "5 payment(s): Payments 37.8, Descount 1.5\n3 treatment line(s): Treatments 31.1",
             "30123453003", "11010111"}),
    [](const testing::TestParamInfo<PostCase> &info) { return info.param.name; });

} // namespace
