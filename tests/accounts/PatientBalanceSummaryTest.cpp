// The patients' balance list: read in parts side by side, it gives the balance view's rows.
#include "LedgerFixture.h"

#include "accounts/PatientBalanceSummary.h"
#include "db/Dataset.h"

namespace {

class PatientBalanceSummaryTest : public LedgerFixture
{
};

TEST_F(PatientBalanceSummaryTest, ReadInParts_GivesTheViewsRowsAndFigures)
{
    auto &c = db.conn();
    // A patient without rows, a coloured open payment, and a patient with only old lines.
    c.exec("Insert Into Patients (PatID, FirstName, LastName, PatNo, MainID) "
           "Values (9, 'Cem', 'Ak', 12, 3)");
    c.exec("Insert Into Patients (PatID, FirstName, LastName) Values (10, 'Dan', 'Ro')");
    c.exec("Insert Into Accounts (Date, Dep, Del, PatID, MainID, ClrIndx) "
           "Values ('2024-02-02', 44, 1, 8, 0, 50)");
    c.exec("Insert Into Edit (PatID, Date, TotalPrice, ClrNDX) Values (10, '2024-02-02', 75, 3)");

    db::Dataset view(&c, QStringLiteral("SELECT * From PatSumBal")), grouped(&c);
    PatientBalanceSummary::viewQuery().applyTo(grouped);
    view.open();
    grouped.showRows(PatientBalanceSummary::readSideBySide(c, 2));
    ASSERT_EQ(view.rowCount(), 4);
    ASSERT_EQ(grouped.rowCount(), view.rowCount());
    ASSERT_EQ(grouped.fieldNames(), view.fieldNames());
    for (int row = 0; row < view.rowCount(); ++row) {
        const QVariant patId = view.value(row, "PatID");
        const int other = grouped.find("PatID", patId);
        ASSERT_GE(other, 0);
        for (const QString &field : view.fieldNames()) {
            if (PatientBalanceSummary::moneyColumns().contains(field)) {
                EXPECT_NEAR(grouped.value(other, field).toDouble(),
                            view.value(row, field).toDouble(), 1e-9)
                    << field.toStdString() << " of patient " << patId.toLongLong();
            } else {
                EXPECT_EQ(grouped.value(other, field), view.value(row, field))
                    << field.toStdString();
            }
        }
    }
}

TEST_F(PatientBalanceSummaryTest, ReadInPartsSideBySide_GivesTheWholeReadsRowsInItsOrder)
{
    auto &c = db.conn();
    // Patients far apart, so that parts fall empty, split runs of neighbours or meet at a
    // patient's own PatID; each with lines and payments of both periods.
    for (const int patId : {11, 12, 13, 40, 41, 500, 501, 5000}) {
        c.exec(QStringLiteral("Insert Into Patients (PatID, FirstName, PatNo) "
                              "Values (%1, 'P%1', %1)")
                   .arg(patId));
        c.exec(QStringLiteral("Insert Into Accounts (Date, Dep, Del, PatID, MainID, Posted) "
                              "Values ('2024-02-02', %1.25, 1, %1, 0, %2)")
                   .arg(patId)
                   .arg(patId % 2));
        c.exec(QStringLiteral("Insert Into Edit (PatID, Date, TotalPrice, ClrNDX) "
                              "Values (%1, '2024-02-02', %1.5, %2)")
                   .arg(patId)
                   .arg(patId % 2 ? 3 : 0));
    }
    const SqlQuery whole = PatientBalanceSummary::viewQuery();
    const db::Dataset::ReadRows expected = db::Dataset::readRows(c, whole.sql, whole.params);
    ASSERT_GE(expected.rows.size(), 8u);
    for (const int parts : {1, 2, 4, 7, 50}) {
        const db::Dataset::ReadRows read = PatientBalanceSummary::readSideBySide(c, parts);
        EXPECT_EQ(read.fields, expected.fields);
        EXPECT_EQ(read.rows, expected.rows) << parts << " parts";
    }
}

// Every kind of line and payment the view sums or leaves out, several of a patient in an order
// of their owner index unlike the order they were written in, with amounts whose sums depend on
// the order they are added in: the parts give the view's rows to the last bit, with the owner
// indexes the sums are read through, and without them.
TEST_F(PatientBalanceSummaryTest, ReadInParts_GivesTheViewsFiguresToTheLastBit)
{
    auto &c = db.conn();
    c.exec("Insert Into Patients (PatID, FirstName, PatNo) Values (20, 'Ann', 20)");
    c.exec("Insert Into Patients (PatID, FirstName, PatNo) Values (21, 'Bo', 21)");
    c.exec("Insert Into Patients (PatID, FirstName, PatNo) Values (22, 'Only left out', 22)");
    // Patient 20's open payments come in the index by owner in the reverse of the order they
    // were written in, and add up to 0 one way and 0.7 the other.
    const char *amounts[] = {"1e16", "0.1", "-1e16", "0.7", "0.3", "3.3333333333333335", "NULL"};
    const char *mainIds[] = {"5", "3", "1", "0", "NULL", "10", "20"};
    for (int i = 0; i < 7; ++i) {
        c.exec(QStringLiteral("Insert Into Accounts (Date, Dep, PatID, MainID) "
                              "Values ('2024-02-02', %1, 20, %2)")
                   .arg(QString::fromLatin1(amounts[i]), QString::fromLatin1(mainIds[i])));
        c.exec(QStringLiteral("Insert Into Edit (PatID, Date, TotalPrice, ClrNDX) "
                              "Values (20, '2024-02-02', %1, %2)")
                   .arg(QString::fromLatin1(amounts[i]))
                   .arg(i % 3 == 0 ? 3 : i % 3 == 1 ? 0 : 2));
        // Patient 21's of both periods, coloured or not, with deliveries.
        c.exec(QStringLiteral("Insert Into Accounts (Date, Dep, Del, PatID, MainID, Posted, "
                              "ClrIndx) Values ('2024-02-02', %1, %2, 21, %3, %4, %5)")
                   .arg(QString::fromLatin1(amounts[i]), QString::fromLatin1(amounts[(i + 3) % 7]),
                        QString::fromLatin1(mainIds[(i * 2) % 7]))
                   .arg(i % 3 == 2 ? 1 : 0)
                   .arg(i % 4 == 3 ? 7 : 0));
    }
    c.exec("Insert Into Accounts (Date, Dep, PatID, MainID) Values ('2024-02-02', 9, 22, 10)");
    c.exec("Insert Into Edit (PatID, Date, TotalPrice, ClrNDX) Values (22, '2024-02-02', 9, 1)");
    for (const bool indexed : {true, false}) {
        if (!indexed) {
            c.exec("Drop Index AccountsByOwner");
            c.exec("Drop Index EditByPatient");
        }
        const SqlQuery whole = PatientBalanceSummary::viewQuery();
        const db::Dataset::ReadRows expected = db::Dataset::readRows(c, whole.sql, whole.params);
        ASSERT_GE(expected.rows.size(), 3u);
        for (const int parts : {1, 2, 3}) {
            const db::Dataset::ReadRows read = PatientBalanceSummary::readSideBySide(c, parts);
            EXPECT_EQ(read.fields, expected.fields);
            EXPECT_EQ(read.rows, expected.rows) << parts << " parts, indexed " << indexed;
        }
    }
}

// The first part is open downwards: a patient at the lowest number a key can hold is read too.
TEST_F(PatientBalanceSummaryTest, ReadInParts_KeepsAPatientAtTheLowestPatID)
{
    auto &c = db.conn();
    c.exec("Insert Into Patients (PatID, FirstName) Values (-9223372036854775808, 'Low')");
    const SqlQuery whole = PatientBalanceSummary::viewQuery();
    const db::Dataset::ReadRows expected = db::Dataset::readRows(c, whole.sql, whole.params);
    for (const int parts : {1, 2, 4})
        EXPECT_EQ(PatientBalanceSummary::readSideBySide(c, parts).rows, expected.rows) << parts;
}

} // namespace
