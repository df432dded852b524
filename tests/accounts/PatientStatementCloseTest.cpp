// Closing the patient statement's period: the rows listed move to the old period together, and
// nothing else does.
#include "LedgerFixture.h"

#include "accounts/PatientStatement.h"

#include <gmock/gmock.h>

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

TEST_F(PatientStatementCloseTest, ViewAllClosesLinesOfEveryState)
{
    PatientStatement statement(db.conn(), Owner);
    const StatementView all = StatementView::all();
    statement.closePeriod(ids(db.conn(), statement.paymentsQuery(all)),
                          ids(db.conn(), statement.linesQuery(all)));
    EXPECT_EQ(db.conn().scalar("Select Count(*) From Edit Where ClrNDX<>3").toInt(), 0);
    EXPECT_EQ(db.conn().scalar("Select Count(*) From Accounts Where PatID=7 And Posted=0 "
                               "And coalesce(MainID,0) Not In (10,20)").toInt(), 0);
    EXPECT_EQ(value("Select Posted From Accounts Where ID=:ID", lab).toInt(), 0);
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
