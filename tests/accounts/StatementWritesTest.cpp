// What the patient statement writes when the same rows are written elsewhere meanwhile: by the
// payment editor, the chart or the day book on this desk, or by another desk on the same file.
// The statement writes only what the user typed, over what it read; it follows the writes of the
// program's other windows; "Post " closes exactly the rows it names.
#include "AccountWindowFixture.h"

#include "accounts/CopyGrid.h"
#include "accounts/LedgerGrid.h"
#include "accounts/PatientStatement.h"
#include "accounts/TfrmAddPayment.h"
#include "accounts/TfrmDayAcc.h"
#include "accounts/TfrmPatAcc.h"
#include "chart/ChartFixture.h"
#include "chart/TfrmDent.h"
#include "chart/file/TMyShape.h"
#include "db/SqlValue.h"
#include "widgets/DbGrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <functional>

#include <gmock/gmock.h>

using testing::HasSubstr;
using testing::UnorderedElementsAreArray;

namespace {

// Answers like ScriptedPrompts, and lets the test act while a question is open.
class PromptsWithHook : public ScriptedPrompts
{
public:
    std::function<void()> duringQuestion;

    bool confirm(QWidget *parent, const QString &text, const QString &title, Icon icon) override
    {
        if (duringQuestion)
            duringQuestion();
        return ScriptedPrompts::confirm(parent, text, title, icon);
    }
};

class StatementWritesTest : public AccountWindowFixture
{
protected:
    static constexpr qlonglong Bob = 8;
    static constexpr qlonglong Dana = 20;
    static constexpr qlonglong DanasPayment = 58;

    void SetUp() override
    {
        AccountWindowFixture::SetUp();
        LoginContext::instance().LockAfter24Hours = false;
        today = db::SqlValue::dateText(QDate::currentDate());
        auto &c = db.conn();
        c.exec("Update Patients Set PatNo=108, BirthDay='1980-02-03' Where PatID=8");
        c.exec("Insert Into Accounts (Date, Dep, Wit, Del, No, Note, PatID, MainID, DrNo, Posted, "
               "AccName, PatName) Values ('2024-05-02', 60, 0, 0, 'R-60', 'cash', 8, 0, "
               "'Dr Adel', 0, 'Bob Jones', 'Bob Jones')");
        bobsPayment = c.lastInsertId();
        c.exec("Insert Into Edit (PatID, PatNo, PatName, Date, Main, Sub1, Price, DentCount, Del, "
               "TotalPrice, ClrNDX, TfClrNDX, TrClrNDX, Note, Plan) Values (8, 108, 'Bob Jones', "
               ":D, 'Crowns', 'Zircon', 200, 1, 0, 200, 0, 0, 0, 'first visit', 'Dr Adel')",
               {{"D", today}});
        bobsLine = c.lastInsertId();

        // Dana: one open payment of 77.7 and one new line, both hers alone.
        c.exec("Insert Into Patients (PatID, PatNo, FirstName, LastName) "
               "Values (20, 120, 'Dana', 'Hill')");
        c.exec("Insert Into Accounts (ID, Date, Dep, Wit, Del, No, Note, PatID, MainID, DrNo, "
               "Posted, AccName, PatName) Values (58, '2024-05-03', 77.7, 0, 0, 'R-58', 'card', "
               "20, 0, 'Dr Adel', 0, 'Dana Hill', 'Dana Hill')");
        c.exec("Insert Into Edit (PatID, PatNo, PatName, Date, Main, Sub1, Price, DentCount, Del, "
               "TotalPrice, ClrNDX, TfClrNDX, TrClrNDX, Note, Plan) Values (20, 120, 'Dana Hill', "
               ":D, 'Filling', 'Composite', 90, 1, 0, 90, 0, 0, 0, 'upper', 'Dr Adel')",
               {{"D", today}});
        danasLine = c.lastInsertId();
        globals->FDQueryPatients.refresh();
        selectPatient(Bob);
    }

    db::Connection &desk() { return globals->FDMyCN; }

    // A second desk on the same file.
    db::Connection &otherDesk()
    {
        if (!m_otherDesk.isOpen())
            m_otherDesk.open(db.path());
        return m_otherDesk;
    }

    QVariant payment(const char *column, qlonglong id)
    {
        return db.conn().scalar(QStringLiteral("Select %1 From Accounts Where ID=:ID")
                                    .arg(QLatin1String(column)),
                                {{"ID", id}});
    }
    QVariant line(const char *column, qlonglong id)
    {
        return db.conn().scalar(QStringLiteral("Select %1 From Edit Where ID=:ID")
                                    .arg(QLatin1String(column)),
                                {{"ID", id}});
    }

    // Lets the queued notices of this desk's writes reach the windows.
    static void settle() { QTest::qWait(60); }

    // Types text into the cell of the row with this key, with the keyboard, and goes on with Tab:
    // the row is still being typed.
    static void typeInto(DbGrid *grid, qlonglong id, const QString &field, const QString &text)
    {
        db::Dataset *rows = grid->dataset();
        const int row = rows->find(QStringLiteral("ID"), id);
        ASSERT_GE(row, 0) << "row " << id << " is not listed";
        ASSERT_TRUE(rows->moveTo(row));
        QTableView *view = grid->view();
        const QModelIndex cell = view->currentIndex().siblingAtColumn(grid->columnOf(field));
        ASSERT_TRUE(cell.isValid()) << field.toStdString();
        view->setCurrentIndex(cell);
        view->edit(cell);
        QLineEdit *editor = nullptr;
        for (QLineEdit *edit : view->viewport()->findChildren<QLineEdit *>()) {
            if (edit->isVisible())
                editor = edit;
        }
        ASSERT_TRUE(editor) << field.toStdString();
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Tab);
    }
    // Types and leaves the row, which writes it.
    static void typeAndLeave(DbGrid *grid, qlonglong id, const QString &field, const QString &text)
    {
        typeInto(grid, id, field, text);
        grid->post();
    }

    static QVariant listed(const DbGrid *grid, qlonglong id, const QString &field)
    {
        const db::Dataset *rows = grid->dataset();
        const int row = rows->find(QStringLiteral("ID"), id);
        return row < 0 ? QVariant() : rows->value(row, field);
    }
    static std::vector<qlonglong> ids(const db::Dataset &rows)
    {
        std::vector<qlonglong> result;
        for (int row = 0; row < rows.rowCount(); ++row)
            result.push_back(rows.value(row, QStringLiteral("ID")).toLongLong());
        return result;
    }
    static QStringList boxes(const TfrmPatAcc &w)
    {
        QStringList texts;
        for (QLineEdit *box : {w.txtTotEditNew, w.txtTotDep, w.txtTotDel, w.txtBalance,
                               w.txtTotEditOld, w.txtTotDepOld, w.txtTotDelOld, w.txtOldBalance})
            texts << box->text();
        return texts;
    }

    // The payment editor on this desk corrects a payment's amount.
    void correctInEditor(qlonglong patId, qlonglong id, const QString &deposit)
    {
        TfrmAddPayment editor(nullptr, true, PatientRef{patId, 0, QString()});
        const int row = editor.FDQueryAccounts.find(QStringLiteral("ID"), id);
        ASSERT_GE(row, 0);
        editor.pickPayment(row);
        editor.txtDep->setText(deposit);
        editor.CmdSave->click();
        ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    }
    // The payment editor on this desk saves a new payment.
    void newPaymentInEditor(qlonglong patId, const QString &deposit)
    {
        TfrmAddPayment editor(nullptr, true, PatientRef{patId, 0, QString()});
        editor.txtDep->setText(deposit);
        editor.CmdSave->click();
        ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    }
    // The chart of the card's patient on this desk, shown.
    std::unique_ptr<TfrmDent> openChart()
    {
        auto chart = std::make_unique<TfrmDent>(desk(), globals->FDQueryPatients);
        chart->setAttribute(Qt::WA_DeleteOnClose, false);
        chart->controller().setDrawingFile(generatedDrawingFile());
        chart->resize(1300, 860);
        chart->show();
        return chart;
    }

    QString today;
    qlonglong bobsPayment = 0;
    qlonglong bobsLine = 0;
    qlonglong danasLine = 0;

private:
    db::Connection m_otherDesk;
};

// ------------------------------------------------------------------ a change made elsewhere first

// Another window of this desk, or another desk, changes an amount the statement shows; then only
// the note is typed in the statement. The note is written; the amount stays what the other wrote.
struct ChangedElsewhereCase
{
    const char *name;
    bool payment;   // the payment of 60, or the line of 200
    bool sameDesk;  // the payment editor or the chart's grid; else a second desk
};

void PrintTo(const ChangedElsewhereCase &c, std::ostream *os)
{
    *os << c.name;
}

class StatementChangedElsewhereTest : public StatementWritesTest,
                                      public testing::WithParamInterface<ChangedElsewhereCase>
{
};

TEST_P(StatementChangedElsewhereTest, NoteTypedAfterwards_KeepsTheAmountWrittenElsewhere)
{
    const ChangedElsewhereCase &c = GetParam();
    TfrmPatAcc w;
    w.show();
    DbGrid *grid = c.payment ? w.paymentsGrid() : w.linesGrid();
    const qlonglong id = c.payment ? bobsPayment : bobsLine;
    ASSERT_EQ(listed(grid, id, c.payment ? "Dep" : "Price").toDouble(), c.payment ? 60.0 : 200.0);

    std::unique_ptr<TfrmDent> chart;
    if (c.payment && c.sameDesk) {
        correctInEditor(Bob, bobsPayment, QStringLiteral("65"));
    } else if (c.payment) {
        otherDesk().exec("Update Accounts Set Dep=65 Where ID=:ID", {{"ID", bobsPayment}});
    } else if (c.sameDesk) {
        chart = openChart();
        db::Dataset *lines = chart->cxGrid2->dataset();
        ASSERT_TRUE(lines->moveTo(lines->find(QStringLiteral("ID"), bobsLine)));
        lines->setValue(QStringLiteral("Price"), 250);
        lines->setValue(QStringLiteral("TotalPrice"), 250);
        ASSERT_TRUE(chart->cxGrid2->post());
    } else {
        otherDesk().exec("Update Edit Set Price=250, TotalPrice=250 Where ID=:ID",
                         {{"ID", bobsLine}});
    }
    ASSERT_EQ((c.payment ? payment("Dep", id) : line("Price", id)).toDouble(),
              c.payment ? 65.0 : 250.0);
    settle();

    typeAndLeave(grid, id, c.payment ? QStringLiteral("Note") : QStringLiteral("note"),
                 QStringLiteral("checked"));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    EXPECT_TRUE(prompts.questions.isEmpty()) << prompts.questions.join(u'\n').toStdString();
    if (c.payment) {
        EXPECT_EQ(payment("Dep", id).toDouble(), 65.0);
        EXPECT_EQ(payment("Note", id).toString(), QStringLiteral("checked"));
        EXPECT_EQ(listed(grid, id, QStringLiteral("Dep")).toDouble(), 65.0);
    } else {
        EXPECT_EQ(line("Price", id).toDouble(), 250.0);
        EXPECT_EQ(line("TotalPrice", id).toDouble(), 250.0);
        EXPECT_EQ(line("Note", id).toString(), QStringLiteral("checked"));
        EXPECT_EQ(listed(grid, id, QStringLiteral("Price")).toDouble(), 250.0);
    }
    // The boxes add what is stored.
    TfrmPatAcc fresh;
    EXPECT_EQ(boxes(w), boxes(fresh));
}

INSTANTIATE_TEST_SUITE_P(Writers, StatementChangedElsewhereTest, testing::Values(
    ChangedElsewhereCase{"PaymentEditor", true, true},
    ChangedElsewhereCase{"PaymentAtAnotherDesk", true, false},
    ChangedElsewhereCase{"ChartGrid", false, true},
    ChangedElsewhereCase{"LineAtAnotherDesk", false, false}),
    [](const testing::TestParamInfo<ChangedElsewhereCase> &info) { return info.param.name; });

// ------------------------------------------------------------------ the same column changed

// Another desk changed or deleted the very row and column the user then types in the statement:
// nothing is written, the user is told which row and what it holds now, the typing stays
// unsaved, and Yes reads the row again (or takes a deleted one out of the list).
struct ConflictCase
{
    const char *name;
    bool payment;
    bool deleted;
    const char *storedNow; // what the question says the row holds now
};

void PrintTo(const ConflictCase &c, std::ostream *os)
{
    *os << c.name;
}

class StatementConflictTest : public StatementWritesTest,
                              public testing::WithParamInterface<ConflictCase>
{
};

TEST_P(StatementConflictTest, NothingIsWritten_TheUserIsToldAndMayReadTheRowAgain)
{
    const ConflictCase &c = GetParam();
    TfrmPatAcc w;
    w.show();
    DbGrid *grid = c.payment ? w.paymentsGrid() : w.linesGrid();
    CopyGrid *copy = c.payment ? static_cast<CopyGrid *>(w.payments()) : w.lines();
    const qlonglong id = c.payment ? bobsPayment : bobsLine;
    const QString table = c.payment ? QStringLiteral("Accounts") : QStringLiteral("Edit");
    const QString note = c.payment ? QStringLiteral("Note") : QStringLiteral("note");
    const qlonglong rowsBefore =
        db.conn().scalar(QStringLiteral("Select Count(*) From %1").arg(table)).toLongLong();
    if (c.deleted)
        otherDesk().exec(QStringLiteral("Delete From %1 Where ID=:ID").arg(table), {{"ID", id}});
    else
        otherDesk().exec(QStringLiteral("Update %1 Set Note='desk A' Where ID=:ID").arg(table),
                         {{"ID", id}});

    prompts.confirmAnswers = {false};
    typeAndLeave(grid, id, note, QStringLiteral("desk B"));
    ASSERT_EQ(prompts.questions.size(), 1) << prompts.messages.join(u'\n').toStdString();
    EXPECT_THAT(prompts.questions.first().toStdString(), HasSubstr(c.storedNow));
    EXPECT_EQ(copy->unsavedKeys(), QList<qlonglong>({id}));
    EXPECT_EQ(listed(grid, id, note).toString(), QStringLiteral("desk B"));
    const qlonglong expectedRows = rowsBefore - (c.deleted ? 1 : 0);
    EXPECT_EQ(db.conn().scalar(QStringLiteral("Select Count(*) From %1").arg(table)).toLongLong(),
              expectedRows);
    if (!c.deleted) {
        EXPECT_EQ(db.conn().scalar(QStringLiteral("Select Note From %1 Where ID=:ID").arg(table),
                                   {{"ID", id}}).toString(),
                  QStringLiteral("desk A"));
    }

    // Posting it again asks again; Yes shows the row as stored, or takes it out.
    prompts.confirmAnswers = {true};
    ASSERT_TRUE(copy->rows()->moveTo(copy->rows()->find(QStringLiteral("ID"), id)));
    copy->commit();
    EXPECT_EQ(prompts.questions.size(), 2);
    EXPECT_FALSE(copy->hasUnsaved());
    if (c.deleted)
        EXPECT_EQ(copy->rows()->find(QStringLiteral("ID"), id), -1);
    else
        EXPECT_EQ(listed(grid, id, note).toString(), QStringLiteral("desk A"));
    // Never written again, never inserted again.
    EXPECT_EQ(db.conn().scalar(QStringLiteral("Select Count(*) From %1").arg(table)).toLongLong(),
              expectedRows);
}

INSTANTIATE_TEST_SUITE_P(Rows, StatementConflictTest, testing::Values(
    ConflictCase{"PaymentNote", true, false, "Note desk A"},
    ConflictCase{"LineNote", false, false, "Note desk A"},
    ConflictCase{"PaymentDeleted", true, true, "deleted"},
    ConflictCase{"LineDeleted", false, true, "deleted"}),
    [](const testing::TestParamInfo<ConflictCase> &info) { return info.param.name; });

// ------------------------------------------------------------------ columns nobody typed in

// Desk A closed Dana's period (or a refund is stored on her payment) after desk B's statement read
// her rows; desk B then types only a note. Only the note is written: the payment stays posted,
// the line stays old, the refund stays, and the balance split with them.
struct UntypedColumnsCase
{
    const char *name;
    bool payment;
    const char *deskA; // SQL of desk A, :P for Dana's payment, :L for her line
    const char *keeps; // a column that must keep desk A's value
    QVariant kept;
};

void PrintTo(const UntypedColumnsCase &c, std::ostream *os)
{
    *os << c.name;
}

class StatementUntypedColumnsTest : public StatementWritesTest,
                                    public testing::WithParamInterface<UntypedColumnsCase>
{
};

TEST_P(StatementUntypedColumnsTest, NoteTyped_WritesTheNoteOnly)
{
    const UntypedColumnsCase &c = GetParam();
    selectPatient(Dana);
    TfrmPatAcc w;
    w.show();
    otherDesk().exec(QString::fromLatin1(c.deskA), {{"P", DanasPayment}, {"L", danasLine}});
    const QStringList split = boxes(TfrmPatAcc());

    DbGrid *grid = c.payment ? w.paymentsGrid() : w.linesGrid();
    const qlonglong id = c.payment ? DanasPayment : danasLine;
    typeAndLeave(grid, id, c.payment ? QStringLiteral("Note") : QStringLiteral("note"),
                 QStringLiteral("phoned"));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    EXPECT_TRUE(prompts.questions.isEmpty()) << prompts.questions.join(u'\n').toStdString();
    const QVariant stored = c.payment ? payment(c.keeps, id) : line(c.keeps, id);
    EXPECT_EQ(stored.toDouble(), c.kept.toDouble());
    EXPECT_EQ((c.payment ? payment("Note", id) : line("Note", id)).toString(),
              QStringLiteral("phoned"));
    EXPECT_EQ(boxes(TfrmPatAcc()), split);
}

INSTANTIATE_TEST_SUITE_P(Columns, StatementUntypedColumnsTest, testing::Values(
    UntypedColumnsCase{"PaymentPostedAtDeskA", true,
                       "Update Accounts Set Posted=1 Where ID=:P Or ID=:L*0", "Posted", 1},
    UntypedColumnsCase{"LineMadeOldAtDeskA", false,
                       "Update Edit Set ClrNDX=3 Where ID=:L Or ID=:P*0", "ClrNDX", 3},
    UntypedColumnsCase{"RefundStoredAtDeskA", true,
                       "Update Accounts Set Wit=5 Where ID=:P Or ID=:L*0", "Wit", 5}),
    [](const testing::TestParamInfo<UntypedColumnsCase> &info) { return info.param.name; });

// ------------------------------------------------------------------ following this desk's writes

// The payment editor, the chart and the day book write the patient's rows on this desk: the open
// statement lists them, and its boxes agree with a statement opened afresh. A row being typed in
// the statement meanwhile keeps the typing and is written when left.
class StatementFollowsTest;

struct FollowCase
{
    const char *name;
    const char *table; // the list that follows
    qlonglong (StatementFollowsTest::*write)(); // the key written
    const char *column;
    double value;
    bool typingInTheSameList = false;
};

void PrintTo(const FollowCase &c, std::ostream *os)
{
    *os << c.name;
}

class StatementFollowsTest : public StatementWritesTest,
                             public testing::WithParamInterface<FollowCase>
{
public:
    qlonglong newPayment()
    {
        newPaymentInEditor(Bob, QStringLiteral("25.5"));
        return db.conn().scalar("Select Max(ID) From Accounts Where PatID=8").toLongLong();
    }
    qlonglong correctedPayment()
    {
        correctInEditor(Bob, bobsPayment, QStringLiteral("61"));
        return bobsPayment;
    }
    qlonglong chartCrown()
    {
        db.conn().exec("Insert Into MainEdit (MnuCode, Code, Price, Main, sub1, Clr, Hach, Posted)"
                       " Values ('c0', 'c0', 240, 'Crowns', 'Zirconia', 33023, 6, 0)");
        const qlonglong item = db.conn().lastInsertId();
        std::unique_ptr<TfrmDent> chart = openChart();
        ChartController &controller = chart->controller();
        controller.inputs().date = QDate::currentDate();
        controller.canvas().DeSelectedAllShapesByCode();
        controller.canvas().SelectShapeByCode(
            controller.canvas().GetShapeByName(QStringLiteral("D11"))->ShapeId, false);
        const qlonglong id = controller.PopUpClick(QStringLiteral("c0"), item).lineId;
        EXPECT_GT(id, 0);
        return id;
    }
    qlonglong dayBookPayment()
    {
        db.conn().exec("Update Accounts Set Date=:D Where ID=:ID",
                       {{"D", today}, {"ID", bobsPayment}});
        TfrmDayAcc dayBook;
        db::Dataset *rows = dayBook.paymentsGrid()->dataset();
        EXPECT_TRUE(rows->moveTo(rows->find(QStringLiteral("ID"), bobsPayment)));
        rows->setValue(QStringLiteral("Dep"), 62);
        EXPECT_TRUE(dayBook.paymentsGrid()->post());
        return bobsPayment;
    }
};

TEST_P(StatementFollowsTest, ListsAndBoxesFollow_TheRowBeingTypedKeepsItsTyping)
{
    const FollowCase &c = GetParam();
    TfrmPatAcc w;
    w.show();
    const bool payments = QLatin1String(c.table) == QLatin1String("Accounts");
    DbGrid *grid = payments ? w.paymentsGrid() : w.linesGrid();
    // A row of the other list, or of the same one, is being typed.
    const bool typingPayment = payments == c.typingInTheSameList;
    DbGrid *typing = typingPayment ? w.paymentsGrid() : w.linesGrid();
    const qlonglong typed = typingPayment ? other : bobsLine;
    const QString note = typingPayment ? QStringLiteral("Note") : QStringLiteral("note");
    typeInto(typing, typed, note, QStringLiteral("typing"));

    const qlonglong id = (this->*c.write)();
    settle();
    // A list waits for the row being typed in it to be left.
    if (!c.typingInTheSameList)
        EXPECT_EQ(listed(grid, id, QLatin1String(c.column)).toDouble(), c.value);
    EXPECT_EQ(listed(typing, typed, note).toString(), QStringLiteral("typing"));
    EXPECT_TRUE(typing->isEditing());
    typing->post();
    EXPECT_EQ((typingPayment ? payment("Note", typed) : line("Note", typed)).toString(),
              QStringLiteral("typing"));
    settle();
    EXPECT_EQ(listed(grid, id, QLatin1String(c.column)).toDouble(), c.value);
    EXPECT_EQ(listed(typing, typed, note).toString(), QStringLiteral("typing"));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'\n').toStdString();
    TfrmPatAcc fresh;
    EXPECT_EQ(boxes(w), boxes(fresh));
    EXPECT_THAT(ids(*w.FDMemTableAcc()), UnorderedElementsAreArray(ids(*fresh.FDMemTableAcc())));
    EXPECT_THAT(ids(*w.FDMemTableEdit()),
                UnorderedElementsAreArray(ids(*fresh.FDMemTableEdit())));
}

INSTANTIATE_TEST_SUITE_P(Writers, StatementFollowsTest, testing::Values(
    FollowCase{"NewPaymentInEditor", "Accounts", &StatementFollowsTest::newPayment, "Dep", 25.5},
    FollowCase{"PaymentCorrectedInEditor", "Accounts", &StatementFollowsTest::correctedPayment,
               "Dep", 61},
    FollowCase{"CrownAddedInChart", "Edit", &StatementFollowsTest::chartCrown, "TotalPrice", 240},
    FollowCase{"PaymentCorrectedInDayBook", "Accounts", &StatementFollowsTest::dayBookPayment,
               "Dep", 62},
    FollowCase{"NewPaymentWhileAPaymentIsTyped", "Accounts", &StatementFollowsTest::newPayment,
               "Dep", 25.5, true},
    FollowCase{"CrownWhileALineIsTyped", "Edit", &StatementFollowsTest::chartCrown,
               "TotalPrice", 240, true}),
    [](const testing::TestParamInfo<FollowCase> &info) { return info.param.name; });

// A write of another desk shows at the statement's next reading; until then the statement's own
// writes go over nothing the other desk wrote.
TEST_F(StatementWritesTest, AnotherDesksWrite_ShowsAtTheNextReading)
{
    TfrmPatAcc w;
    w.show();
    otherDesk().exec("Update Accounts Set Dep=70 Where ID=:ID", {{"ID", bobsPayment}});
    settle();
    EXPECT_EQ(listed(w.paymentsGrid(), bobsPayment, "Dep").toDouble(), 60.0);
    w.Opt0->click();
    w.OptAll->click();
    EXPECT_EQ(listed(w.paymentsGrid(), bobsPayment, "Dep").toDouble(), 70.0);
}

// ------------------------------------------------------------------ Post

// "Post " reads the lists again first; its question names the rows then listed, and it closes
// exactly those. A payment saved in the editor a moment before is listed and named; one another
// desk stores while the question is open is neither named nor closed.
TEST_F(StatementWritesTest, Post_NamesAndClosesExactlyTheRowsListed)
{
    PromptsWithHook hook;
    selectPatient(Dana);
    TfrmPatAcc w;
    w.show();
    ASSERT_THAT(ids(*w.FDMemTableAcc()), UnorderedElementsAreArray({DanasPayment}));

    newPaymentInEditor(Dana, QStringLiteral("5"));
    const qlonglong editorPayment =
        db.conn().scalar("Select Max(ID) From Accounts Where PatID=20").toLongLong();
    qlonglong lateDesk = 0;
    std::vector<qlonglong> listedAtQuestion;
    hook.duringQuestion = [&] {
        listedAtQuestion = ids(*w.FDMemTableAcc());
        otherDesk().exec("Insert Into Accounts (Date, Dep, Del, PatID, MainID, Posted) "
                         "Values ('2024-05-04', 9, 0, 20, 0, 0)");
        lateDesk = otherDesk().lastInsertId();
        otherDesk().exec("Insert Into Edit (PatID, Date, Price, DentCount, TotalPrice, ClrNDX) "
                         "Values (20, :D, 11, 1, 11, 0)",
                         {{"D", today}});
    };
    hook.confirmAnswers = {true};
    w.CmdPost->click(); // at once: the editor's notice has not come yet
    ASSERT_EQ(hook.questions.size(), 1) << hook.messages.join(u'\n').toStdString();
    EXPECT_EQ(hook.questions.first(),
              QStringLiteral(" Change new Payment And Treatments To Old ...\r\n"
                             "2 payment(s): Payments 82.7, Descount 0\n"
                             "1 treatment line(s): Treatments 90"));
    EXPECT_THAT(listedAtQuestion, UnorderedElementsAreArray({DanasPayment, editorPayment}));
    EXPECT_EQ(payment("Posted", DanasPayment).toInt(), 1);
    EXPECT_EQ(payment("Posted", editorPayment).toInt(), 1);
    EXPECT_EQ(line("ClrNDX", danasLine).toInt(), 3);
    EXPECT_EQ(payment("Posted", lateDesk).toInt(), 0);
    EXPECT_EQ(db.conn().scalar("Select ClrNDX From Edit Where PatID=20 And Price=11").toInt(), 0);
}

// Desk A closed Dana's period after desk B's statement read her rows: desk B's "Post " finds
// nothing open and says so, closing nothing.
TEST_F(StatementWritesTest, Post_AfterAnotherDeskClosedThePeriod_ClosesNothing)
{
    selectPatient(Dana);
    TfrmPatAcc w;
    w.show();
    PatientStatement deskA(otherDesk(), Dana);
    deskA.closePeriod(deskA.closing(StatementView::all()));
    prompts.confirmAnswers = {true};
    w.CmdPost->click();
    EXPECT_TRUE(prompts.questions.isEmpty()) << prompts.questions.join(u'\n').toStdString();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_THAT(prompts.messages.first().toStdString(), HasSubstr("Nothing to close"));
    EXPECT_EQ(listed(w.paymentsGrid(), DanasPayment, "Posted").toInt(), 1);
}

} // namespace
