// Closing the patient statement's period: the rows listed move to the old period together, and
// nothing else does.
#include "LedgerFixture.h"

#include "accounts/PatientStatement.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const DateRange kMarch{QDate(2024, 3, 1), QDate(2024, 3, 31)};

std::vector<qlonglong> ids(db::Connection &conn, const SqlQuery &query)
{
    db::Statement statement(conn, query.sql);
    statement.bind(query.params);
    std::vector<qlonglong> result;
    while (statement.next())
        result.push_back(statement.value(QStringLiteral("ID")).toLongLong());
    return result;
}

class PatientStatementCloseTest : public LedgerFixture
{
protected:
    // Each line's state and each payment's Posted flag of the whole database, in ID order.
    QString states()
    {
        const QVariantList lines =
            db.conn().column("Select PatID || ':' || ClrNDX From Edit Order By ID");
        const QVariantList payments =
            db.conn().column("Select coalesce(Posted,0) From Accounts Order By ID");
        QStringList text;
        for (const QVariant &v : lines + payments)
            text << v.toString();
        return text.join(QLatin1Char(' '));
    }
};

TEST_F(PatientStatementCloseTest, ClosesOnlyTheListedRowsOfThePatient)
{
    db.conn().exec("Insert Into Edit (PatID, Date, TotalPrice, ClrNDX, Plan) "
                   "Values (8, '2024-03-02', 9, 0, 'Dr Adel')");
    const qlonglong otherLine = db.conn().lastInsertId();
    const QString othersBefore = othersSnapshot();

    PatientStatement statement(db.conn(), Owner);
    const StatementView view{TreatState::Owner, QStringLiteral("Adel"), kMarch};
    std::vector<qlonglong> payments = ids(db.conn(), statement.paymentsQuery(view));
    std::vector<qlonglong> lines = ids(db.conn(), statement.linesQuery(view));
    ASSERT_THAT(payments, ElementsAre(p1, p2));
    ASSERT_EQ(lines.size(), 2u);
    // Rows of another owner that share the number, or of another patient, are never closed
    // even when asked for.
    payments.insert(payments.end(), {lab, dist, other});
    lines.push_back(otherLine);

    statement.closePeriod(payments, lines);

    EXPECT_THAT(ids(db.conn(), statement.paymentsQuery(view)), IsEmpty());
    EXPECT_THAT(ids(db.conn(), statement.linesQuery(view)), IsEmpty());
    EXPECT_EQ(othersSnapshot(), othersBefore);
    EXPECT_EQ(value("Select ClrNDX From Edit Where ID=:ID", otherLine).toInt(), 0);
    // Payments and lines not listed keep their period and state.
    for (const qlonglong open : {p3, p5, p6, p7})
        EXPECT_EQ(value("Select Posted From Accounts Where ID=:ID", open).toInt(), 0) << open;
    EXPECT_EQ(db.conn().scalar("Select Count(*) From Edit Where PatID=7 And ClrNDX=3").toInt(),
              3);
    EXPECT_EQ(db.conn().scalar("Select Count(*) From Edit Where PatID=7 And ClrNDX=0").toInt(),
              3);

    const StatementTotals totals = statement.totals(QStringLiteral("Adel"), kMarch);
    EXPECT_TRUE(totals.treatments.isZero());
    EXPECT_TRUE(totals.payments.isZero());
    EXPECT_EQ(totals.oldTreatments.toString(QLocale::c()), QStringLiteral("30.3"));
    EXPECT_EQ(totals.oldPayments.toString(QLocale::c()), QStringLiteral("30.3"));
}

// Whatever the view, closing takes its open payments and its lines of state Owner only: a line
// of "Other" or of a future plan never becomes old debt.
// A long period is closed in several statements: every row listed closes, wherever it falls
// among them, and rows of other owners listed among them still do not.
TEST_F(PatientStatementCloseTest, ALongListClosesWholeAndOnlyThePatientsRows)
{
    auto &c = db.conn();
    c.exec("With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < 1201) "
           "Insert Into Accounts (Date, Dep, Del, PatID, MainID, DrNo, Posted) "
           "Select '2024-03-15', i, 0, 7, 0, 'Dr Adel', 0 From n");
    c.exec("With Recursive n(i) As (Select 1 Union All Select i + 1 From n Where i < 1201) "
           "Insert Into Edit (PatID, Date, TotalPrice, ClrNDX, Plan) "
           "Select 7, '2024-03-15', i, 0, 'Dr Adel' From n");
    const QString othersBefore = othersSnapshot();
    PatientStatement statement(c, Owner);
    const StatementView view{TreatState::Owner, QStringLiteral("Adel"), kMarch};
    std::vector<qlonglong> payments = ids(c, statement.paymentsQuery(view));
    const std::vector<qlonglong> lines = ids(c, statement.linesQuery(view));
    ASSERT_EQ(payments.size(), 1203u);
    ASSERT_EQ(lines.size(), 1203u);
    payments.insert(payments.begin() + 500, lab);
    payments.insert(payments.begin() + 1000, dist);
    payments.push_back(other);

    statement.closePeriod(payments, lines);

    EXPECT_THAT(ids(c, statement.paymentsQuery(view)), IsEmpty());
    EXPECT_THAT(ids(c, statement.linesQuery(view)), IsEmpty());
    // The rows added and the fixture's own payment of that day.
    EXPECT_EQ(c.scalar("Select Count(*) From Accounts Where PatID=7 And MainID=0 And Posted=1 "
                       "And Date='2024-03-15'")
                  .toInt(),
              1202);
    EXPECT_EQ(c.scalar("Select Count(*) From Edit Where PatID=7 And ClrNDX=3 "
                       "And Date='2024-03-15'")
                  .toInt(),
              1201);
    EXPECT_EQ(othersSnapshot(), othersBefore);
}

TEST_F(PatientStatementCloseTest, ClosingTakesTheViewsOpenPaymentsAndNewLinesOnly)
{
    const DateRange quarter{QDate(2024, 1, 1), QDate(2024, 3, 31)};
    struct Case
    {
        const char *name;
        StatementView view;
        std::vector<qlonglong> payments;
        int lines;
        const char *sums; // payments, discount, treatments
    };
    const Case cases[] = {
        {"ViewAll", StatementView::all(), {p1, p2, p3, p5, p6, p7}, 5, "48.8 1.5 83.3"},
        {"Owner", {TreatState::Owner, QString(), quarter}, {p1, p2, p3, p6, p7}, 4,
         "41.8 1.5 50"},
        {"Other", {TreatState::Other, QString(), quarter}, {p1, p2, p3, p6, p7}, 0,
         "41.8 1.5 0"},
        {"FuturePlan1", {TreatState::FuturePlan1, QString(), quarter}, {p1, p2, p3, p6, p7}, 0,
         "41.8 1.5 0"},
        {"Old", {TreatState::Old, QString(), quarter}, {}, 0, "0 0 0"},
    };
    PatientStatement statement(db.conn(), Owner);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PeriodClosing closing = statement.closing(c.view);
        std::vector<qlonglong> payments = closing.paymentIds;
        std::sort(payments.begin(), payments.end());
        EXPECT_EQ(payments, c.payments);
        EXPECT_EQ(int(closing.lineIds.size()), c.lines);
        EXPECT_EQ(QStringList({closing.payments.toString(QLocale::c()),
                               closing.discount.toString(QLocale::c()),
                               closing.treatments.toString(QLocale::c())})
                      .join(QLatin1Char(' ')),
                  QString::fromLatin1(c.sums));
    }

    const QString others = othersSnapshot();
    statement.closePeriod(statement.closing(StatementView::all()));
    EXPECT_EQ(db.conn().scalar("Select group_concat(ClrNDX, '') From "
                               "(Select ClrNDX From Edit Where PatID=7 Order By ID)").toString(),
              QStringLiteral("3312345333"));
    EXPECT_EQ(db.conn().scalar("Select Count(*) From Accounts Where PatID=7 And Posted=0 "
                               "And coalesce(MainID,0) Not In (10,20)").toInt(), 0);
    EXPECT_EQ(othersSnapshot(), others);
}

TEST_F(PatientStatementCloseTest, AFailureChangesNothing)
{
    PatientStatement statement(db.conn(), Owner);
    const StatementView all = StatementView::all();
    const std::vector<qlonglong> lines = ids(db.conn(), statement.linesQuery(all));
    // The patient's last line refuses the change, after the payments have been closed.
    db.conn().exec("Create Trigger RefuseLine Before Update On Edit "
                   "When New.ID=(Select Max(ID) From Edit Where PatID=7) "
                   "Begin Select Raise(Abort, 'refused'); End");
    const QString before = states();

    EXPECT_ANY_THROW(statement.closePeriod(ids(db.conn(), statement.paymentsQuery(all)), lines));
    EXPECT_EQ(states(), before);
}

} // namespace
