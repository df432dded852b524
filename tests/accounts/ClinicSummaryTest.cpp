// The clinic's summaries: the six result lists under each grouping and the clinic's totals of
// a period, on a ledger where a patient, a laboratory and a distributor share a number.
#include "support/CommitMeanwhile.h"
#include "support/TestDatabase.h"

#include "accounts/ClinicAccountNames.h"
#include "accounts/ClinicSummary.h"
#include "accounts/DayBook.h"
#include "db/Dataset.h"
#include "db/KeyParts.h"
#include "db/Statement.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own fixture, so db and the rows SetUp adds are new for every test. The
// ledger's ID 7 is used by patient 7 and also by lab 7 and distributor 7; the row's MainID kind
// (0, 10 or 20) is what tells them apart.
class ClinicSummaryTest : public testing::Test
{
protected:
    // Ledger sums over all rows except the flagged one: Dep 100+10.10+20.20+30 = 160.30, Wit
    // 5+300+120 = 425, Del 10+1 = 11. These are the figures LedgerResult expects.
    void SetUp() override
    {
        auto &c = db.conn();
        // The laboratory and the distributor are given ID 7, the same number as the patient, so a
        // result that chose rows by that number alone would mix the three owners.
        c.exec("Insert Into Labs (ID, LabName) Values (7, 'Lab7')");
        c.exec("Insert Into Orders (ID, OrderName) Values (7, 'Dist7')");
        // Patient 7's rows: two years, two months of 2019, one left out of the statistics.
        row(0, "2018-05-02", 100, 0, 10, false);
        row(0, "2019-01-15", 10.10, 0, 0, false);
        // The time of day must not move this row out of January: 10.10+20.20 gives the 30.30 of
        // 2019/1.
        row(0, "2019-01-20 18:00:00.000", 20.20, 0, 1, false);
        // The only posted row, and the only patient row with a withdrawal (5), which lands in
        // 2019/3.
        row(0, "2019-03-03", 30, 5, 0, true);
        // The insert cannot set Flg, so the row is flagged afterwards through the key that row()
        // returns. A result that counted it would add 1000 to 2019/3.
        flagged = row(0, "2019-03-04", 1000, 0, 0, false);
        c.exec("Update Accounts Set Flg=1 Where ID=:ID", {{"ID", flagged}});
        // The laboratory's and the distributor's on the same number.
        row(10, "2019-01-10", 0, 300, 0, false);
        row(20, "2019-02-10", 0, 120, 0, false);
        // Lab work prices, in two different months, for the LaboratoryWorks result: 40 in 2019/1
        // and 60 in 2019/2.
        c.exec("Insert Into Works (Date, LabPrice) Values ('2019-01-05', 40), "
               "('2019-02-05', 60)");
        // A single material purchase in 2018, which is all the MaterialPurchases result finds.
        c.exec("Insert Into Mat (Date, TotPrice) Values ('2018-07-01', 15)");
    }

    // Adds one ledger row for patient 7 with the given kind and returns its new key. Posted is
    // stored as 1 or 0, and the doctor defaults to "Dr Adel"; passing a null QVariant leaves the
    // row with no doctor.
    qlonglong row(int kind, const QString &date, double dep, double wit, double del, bool posted,
                  const QVariant &doctor = QStringLiteral("Dr Adel"))
    {
        db.conn().exec("Insert Into Accounts (Date, Dep, Wit, Del, PatID, MainID, Posted, DrNo) "
                       "Values (:Date, :Dep, :Wit, :Del, 7, :MainID, :Posted, :DrNo)",
                       {{"Date", date}, {"Dep", dep}, {"Wit", wit}, {"Del", del},
                        {"MainID", kind}, {"Posted", posted ? 1 : 0}, {"DrNo", doctor}});
        return db.conn().lastInsertId();
    }

    // Adds one treatment line for patient 7. ClrNDX holds the state and Plan the doctor. In the
    // tests below, state 0 lines count with the open payments, state 3 lines with the posted ones,
    // and states 1 and 2 are left out.
    void line(const QString &date, double total, int state, const QVariant &doctor = "Dr Adel")
    {
        db.conn().exec("Insert Into Edit (PatID, Date, TotalPrice, ClrNDX, Plan) "
                       "Values (7, :Date, :Total, :State, :Plan)",
                       {{"Date", date}, {"Total", total}, {"State", state}, {"Plan", doctor}});
    }

    // Ledger rows and treatment lines with keys far apart, so that a pass over either table is
    // read in stretches of its key: dates over many years, odd, empty and Null ones; amounts
    // stored as whole numbers and as reals with thousandths; rows of several doctors, owners
    // and states. Past a gap in the keys, only rows that no summary result counts.
    void spreadRows()
    {
        // The first seven of every ten rows take one of these odd dates in turn. The integer
        // 20190105 is a number, not text.
        const QVariant dates[] = {QVariant(), QString(), QStringLiteral("not a date"),
                                  QStringLiteral("2019-02-30"), QStringLiteral("2019-3-5"),
                                  QStringLiteral("2017-12-31 23:59"), QVariant(20190105)};
        const QVariant amounts[] = {QVariant(qint64(12)), QVariant(12.345), QVariant(0.0005),
                                    QVariant(-3.2), QVariant(2.675), QVariant(qint64(-40)),
                                    QVariant(1234.001)};
        const QVariant doctors[] = {QStringLiteral("Dr Adel"), QStringLiteral("Dr Sami"),
                                    QVariant()};
        // A single transaction holds all of these inserts until commit().
        db::Transaction tx(db.conn());
        for (int i = 0; i < 700; ++i) {
            // The other three of every ten rows get a real ISO date. For example, i = 7 gives 259
            // days after 2010-01-01. The offsets stay below 5400 days, so every date falls inside
            // the 2010 to 2024 range used by the totals tests.
            const QVariant date = i % 10 < 7 ? dates[i % 7]
                                             : QVariant(QDate(2010, 1, 1).addDays(i * 37 % 5400)
                                                            .toString(Qt::ISODate));
            // Keys step by 500 (1000, 1500, 2000, ...), leaving room for the bound rows and the
            // uncommitted rows inserted later. Each money column starts the amounts list at a
            // different offset. PatID is null on every 11th row, MainID is 10 on every 13th row
            // and 20 on every 17th row that is not also a 13th, and Posted and Flg are set on
            // every 3rd and 9th row.
            db.conn().exec("Insert Into Accounts (ID, Date, Dep, Wit, Del, PatID, MainID, "
                           "Posted, Flg, DrNo) Values (:ID, :Date, :Dep, :Wit, :Del, :PatID, "
                           ":MainID, :Posted, :Flg, :DrNo)",
                           {{"ID", 1000 + i * 500}, {"Date", date}, {"Dep", amounts[i % 7]},
                            {"Wit", amounts[(i + 3) % 7]}, {"Del", amounts[(i + 5) % 7]},
                            {"PatID", i % 11 == 0 ? QVariant() : QVariant(7)},
                            {"MainID", i % 13 == 0 ? 10 : i % 17 == 0 ? 20 : 0},
                            {"Posted", i % 3 == 0 ? 1 : 0}, {"Flg", i % 9 == 0 ? 1 : 0},
                            {"DrNo", doctors[i % 3]}});
            db.conn().exec("Insert Into Edit (ID, PatID, Date, TotalPrice, ClrNDX, Plan) "
                           "Values (:ID, 7, :Date, :Total, :State, :Plan)",
                           {{"ID", 2000 + i * 700}, {"Date", date}, {"Total", amounts[i % 7]},
                            {"State", i % 4}, {"Plan", doctors[(i + 1) % 3]}});
        }
        // The Accounts rows carry Flg=1 and the Edit rows state 1, both values the summaries leave
        // out.
        for (int i = 0; i < 5; ++i) {
            db.conn().exec("Insert Into Accounts (ID, Date, Dep, PatID, Flg) "
                           "Values (:ID, '2015-05-05', 99, 7, 1)",
                           {{"ID", 600000 + i}});
            db.conn().exec("Insert Into Edit (ID, PatID, Date, TotalPrice, ClrNDX) "
                           "Values (:ID, 7, '2015-05-05', 99, 1)",
                           {{"ID", 600000 + i}});
        }
        // Rows on both sides of each bound between the stretches.
        const std::pair<const char *, const char *> bounded[] = {
            {"Accounts", "Insert Or Ignore Into Accounts (ID, Date, Dep, PatID, DrNo) "
                         "Values (:ID, '2016-06-01', 100.125, 7, 'Dr Sami')"},
            {"Edit", "Insert Or Ignore Into Edit (ID, Date, TotalPrice, PatID, Plan) "
                     "Values (:ID, '2016-06-01', 100.125, 7, 'Dr Sami')"}};
        // For each table, the keys are split into the stretches a read goes through. A row is
        // placed at the last key of each stretch and at the key just after it. Insert Or Ignore
        // keeps any row that already holds that key.
        for (const auto &[table, insert] : bounded) {
            const db::KeyParts parts = db::KeyParts::of(db.conn(), table, "ID");
            // The last stretch has no bound after it, so it is skipped.
            for (int i = 0; i + 1 < parts.count(); ++i) {
                for (const qint64 id : {parts.stretch(i).second, parts.stretch(i).second + 1})
                    db.conn().exec(insert, {{"ID", id}});
            }
        }
        tx.commit();
    }

    // The result's rows as "year/month:value,value".
    QStringList rows(SummaryResult result, SummaryGrouping grouping)
    {
        db::Dataset set(&db.conn());
        // The result's query is applied to a dataset and opened in the same way the screen shows
        // it.
        ClinicSummary::resultQuery(result, grouping).applyTo(set);
        set.open();
        QStringList out;
        for (int r = 0; r < set.rowCount(); ++r) {
            QStringList values;
            for (const QString &column : ClinicSummary::moneyColumns(result))
                values << QString::number(set.value(r, column).toDouble(), 'f', 2);
            out << set.value(r, "Year").toString() + "/" + set.value(r, "Month").toString()
                       + ":" + values.join(',');
        }
        return out;
    }

    // Gives each test its own database; conn() is the connection the summaries and the tests both
    // use.
    TestDatabase db;
    // Key of the 1000 row that SetUp flags.
    qlonglong flagged = 0;
};

TEST_F(ClinicSummaryTest, LedgerResult_GroupsByYearAndMonthAndLeavesOutFlaggedRows)
{
    // Every owner's rows count in the ledger result; the flagged 1000 never does.
    EXPECT_EQ(rows(SummaryResult::Ledger, SummaryGrouping::All),
              QStringList({"/:160.30,425.00,11.00"}));
    // 2019 is 30.30 + 30 = 60.30 deposited, 300 + 120 + 5 = 425 withdrawn and 1 discounted; 2018
    // holds only the first row.
    EXPECT_EQ(rows(SummaryResult::Ledger, SummaryGrouping::Yearly),
              QStringList({"2018/:100.00,0.00,10.00", "2019/:60.30,425.00,1.00"}));
    // 2019/2 holds only the distributor's 120, and 2019/3 does not include the flagged 1000.
    EXPECT_EQ(rows(SummaryResult::Ledger, SummaryGrouping::Monthly),
              QStringList({"2018/5:100.00,0.00,10.00", "2019/1:30.30,300.00,1.00",
                           "2019/2:0.00,120.00,0.00", "2019/3:30.00,5.00,0.00"}));
}

TEST_F(ClinicSummaryTest, OwnerResults_TakeOnlyRowsOfTheirKind)
{
    // Patient 7 shares the number with the laboratory and the distributor: their payments are
    // the rows of their own kind only.
    EXPECT_EQ(rows(SummaryResult::LaboratoryPayments, SummaryGrouping::All),
              QStringList({"/:0.00,300.00"}));
    // The distributor's one row is in 2019, so the yearly grouping gives a single group.
    EXPECT_EQ(rows(SummaryResult::DistributorPayments, SummaryGrouping::Yearly),
              QStringList({"2019/:0.00,120.00"}));
    EXPECT_EQ(rows(SummaryResult::LaboratoryWorks, SummaryGrouping::Monthly),
              QStringList({"2019/1:40.00", "2019/2:60.00"}));
    EXPECT_EQ(rows(SummaryResult::MaterialPurchases, SummaryGrouping::Yearly),
              QStringList({"2018/:15.00"}));
}

// Treatment lines are the only source here; SetUp adds none.
TEST_F(ClinicSummaryTest, TreatmentResult_CountsOwnerAndOldLinesOnly)
{
    line("2019-01-02", 500, 0);
    line("2019-01-03", 70, 3);
    line("2019-01-04", 999, 1);
    line("2019-02-04", 888, 2);
    // 500 (state 0) + 70 (state 3) = 570 in January. The 999 line is state 1 and the 888 line
    // state 2, and February has no other line, so no February row is shown at all.
    EXPECT_EQ(rows(SummaryResult::Treatments, SummaryGrouping::Monthly),
              QStringList({"2019/1:570.00"}));
}

// Every column of every row, as text, so that two lists compare exactly.
QStringList textOf(const db::Dataset &set)
{
    QStringList out;
    for (int r = 0; r < set.rowCount(); ++r) {
        QStringList values;
        for (int c = 0; c < set.fieldCount(); ++c) {
            const QVariant value = set.valueAt(r, c);
            values << (value.isNull() ? QStringLiteral("<null>")
                                      : QString::number(value.typeId()) + u'=' + value.toString());
        }
        out << values.join(u'|');
    }
    return out;
}

// Opens the query once, reading it in full, and returns every cell as text.
QStringList allRows(db::Connection &conn, const SqlQuery &query)
{
    db::Dataset set(&conn);
    query.applyTo(set);
    set.open();
    return textOf(set);
}

TEST_F(ClinicSummaryTest, YearlyAndMonthly_GroupOddDatesAsTheEnginesGroupByDoes)
{
    // Dates that are no date, or not written as the program writes them, fall into the group
    // Year() and Month() give them: the same rows, order and sums as grouping in the engine.
    for (const QVariant &date : {QVariant(QString()), QVariant(), QVariant("not a date"),
                                 QVariant("2019-02-30"), QVariant("2019-3-5"),
                                 QVariant("2019-01-20T10:00:00"), QVariant("2017-12-31 23:59"),
                                 QVariant("31/12/2016"), QVariant(20190105)}) {
        // Each amount has a digit at or beyond the thousandths, so the sums depend on how MoneySum
        // rounds. Patient 8 keeps these rows apart from patient 7's rows.
        db.conn().exec("Insert Into Accounts (Date, Dep, Wit, Del, PatID) "
                       "Values (:Date, 0.0015, 2.675, 1e-4, 8)",
                       {{"Date", date}});
    }
    // The expected side groups by the engine's own Year() and Month(), with the same sums and
    // column names as the ledger result.
    const QString sums = QStringLiteral(
        "Select MoneySum(Dep) * 1.0 / 1000 As Deposit, MoneySum(Wit) * 1.0 / 1000 As Withdraw, "
        "MoneySum(Del) * 1.0 / 1000 As Descount, ");
    const QString yearly = sums + QStringLiteral(
        "Year(Date) As Year, Null As Month From Accounts Where Not Flg "
        "Group By Year(Date) Order By Year(Date)");
    const QString monthly = sums + QStringLiteral(
        "Year(Date) As Year, Month(Date) As Month From Accounts Where Not Flg "
        "Group By Year(Date), Month(Date) Order By Year(Date), Month(Date)");
    // textOf also compares column types, so the expected query's sums must come out as the same
    // type as the result's.
    EXPECT_EQ(allRows(db.conn(), ClinicSummary::resultQuery(SummaryResult::Ledger,
                                                            SummaryGrouping::Yearly)),
              allRows(db.conn(), {yearly, {}}));
    EXPECT_EQ(allRows(db.conn(), ClinicSummary::resultQuery(SummaryResult::Ledger,
                                                            SummaryGrouping::Monthly)),
              allRows(db.conn(), {monthly, {}}));
}

// readResults reads every result of a grouping together. Each result must match what its own query
// returns when opened on its own.
TEST_F(ClinicSummaryTest, ReadResults_GiveEachResultsRowsAsItsQueryReadWhole)
{
    spreadRows();
    // Both tables must split into more than one stretch, or the stretched reading would never run.
    for (const char *table : {"Accounts", "Edit"})
        ASSERT_GT(db::KeyParts::of(db.conn(), table, "ID").count(), 1) << table;
    // The second pass adds rows that only this connection can see, because its transaction is
    // still open.
    for (const bool uncommitted : {false, true}) {
        db::Transaction tx(db.conn()); // undone at the end of the case
        if (uncommitted) {
            // Rows of this connection not committed yet, past both ends of the keys and inside.
            db.conn().exec("Insert Into Accounts (ID, Date, Dep, Wit, Del, PatID) Values "
                           "(9000000, '2031-02-03', 5.555, 1, 0.5, 7), "
                           "(999, '2011-01-01', 7, 0, 0, 7)");
            // 150001 falls between two keys of the 700-step Edit stretch; its state 3 makes it an
            // old line.
            db.conn().exec("Insert Into Edit (ID, Date, TotalPrice, ClrNDX) Values "
                           "(9000000, '2031-02-03', 0.001, 0), (150001, '2015-07-01', 8, 3)");
            // 1500 is spread row i=1, and Edit 2000 is row i=0.
            db.conn().exec("Delete From Accounts Where ID=1500");
            db.conn().exec("Update Edit Set TotalPrice=10000 Where ID=2000");
        }
        for (const SummaryGrouping grouping :
             {SummaryGrouping::All, SummaryGrouping::Yearly, SummaryGrouping::Monthly}) {
            const std::vector<db::Dataset::ReadRows> read =
                ClinicSummary::readResults(db.conn(), grouping);
            const auto results = ClinicSummary::results();
            // There is one set of rows for each result, in the order results() gives them.
            ASSERT_EQ(read.size(), results.size());
            for (size_t i = 0; i < results.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "result " << i << ", grouping "
                                                << int(grouping)
                                                << (uncommitted ? ", uncommitted" : ""));
                const SqlQuery query = ClinicSummary::resultQuery(results[i], grouping);
                const db::Dataset::ReadRows whole =
                    db::Dataset::readRows(db.conn(), query.sql, query.params);
                db::Dataset shown(&db.conn());
                query.applyTo(shown);
                // The shown dataset gets its rows from the combined read and must match the same
                // query opened by itself.
                shown.showRows(read[i]);
                EXPECT_EQ(textOf(shown), allRows(db.conn(), query));
                EXPECT_EQ(read[i].fields, whole.fields);
                EXPECT_EQ(read[i].rows, whole.rows);
            }
            // The spread dates cover many months, so the first result has well over a hundred
            // monthly groups.
            if (grouping == SummaryGrouping::Monthly)
                EXPECT_GT(read.front().rows.size(), 100u);
        }
    }
}

TEST_F(ClinicSummaryTest, AccountBalances_SameNamesOrderAndSumsAsTheEnginesGroupBy)
{
    // Names that differ in case or only in accents, quotes, a line break, none at all.
    for (const QVariant &name :
         {QVariant("b"), QVariant("B"), QVariant("a"), QVariant(QString::fromUtf8("\xc3\xa4")),
          QVariant(QString::fromUtf8("\xd8\xb9\xd9\x8a\xd8\xa7\xd8\xaf\xd8\xa9")),
          QVariant("say \"rent\"\\back\nslash\t"), QVariant(QString()), QVariant(),
          QVariant("b"), QVariant(12)}) {
        // The duplicate "b", the integer 12, the empty text and the null must each be grouped
        // exactly as the engine groups them. Every row deposits 10.0005 and withdraws 0.1.
        db.conn().exec("Insert Into Accounts (Date, Dep, Wit, AccName) "
                       "Values ('2020-01-01', 10.0005, 0.1, :Name)",
                       {{"Name", name}});
    }
    const QString grouped = QStringLiteral(
        "Select AccName As Account_Name, MoneySum(Dep) * 1.0 / 1000 As Deposit, "
        "MoneySum(Wit) * 1.0 / 1000 As Withdraw, "
        "(MoneySum(Dep) * 1.0 / 1000) - (MoneySum(Wit) * 1.0 / 1000) As Balance "
        "From Accounts Group By AccName Order By AccName");
    // Compared as text with types, so names, their order, sums and balances must all match the
    // engine's Group By and Order By.
    EXPECT_EQ(allRows(db.conn(), ClinicAccountNames::balanceQuery()),
              allRows(db.conn(), {grouped, {}}));
}

TEST_F(ClinicSummaryTest, Totals_OpenAgainstOwnerLinesAndPostedAgainstOldLines)
{
    // Clears the SetUp ledger, so only the two rows below count.
    db.conn().exec("Delete From Accounts");
    row(0, "2020-06-01", 200, 0, 50, false);
    row(0, "2020-06-02", 20, 0, 5, true);
    line("2020-06-01", 500, 0);
    line("2020-06-02 17:30:00.000", 90, 3); // stamped late on the last day
    line("2020-06-02", 400, 1);             // another doctor's: owed by nobody yet

    // Open: 500 charged − 200 paid − 50 discount = 250. Old (posted): 90 − 20 − 5 = 65. The 400
    // line is state 1 and appears in neither.
    const StatementTotals totals =
        ClinicSummary(db.conn()).totals({}, {QDate(2020, 6, 1), QDate(2020, 6, 2)});
    EXPECT_EQ(totals.balance().toString(), Money::fromUnits(250).toString());
    EXPECT_EQ(totals.oldTreatments, Money::fromUnits(90));
    EXPECT_EQ(totals.oldPayments, Money::fromUnits(20));
    EXPECT_EQ(totals.oldBalance(), Money::fromUnits(65));
}

TEST_F(ClinicSummaryTest, Totals_EmptyDoctorTakesRowsWithoutDoctorAndTypedTextIsLiteral)
{
    db.conn().exec("Delete From Accounts");
    // The first row has no doctor and the second is named "Dr 50%".
    row(0, "2020-06-01", 200, 0, 0, false, QVariant());
    row(0, "2020-06-01", 30, 0, 0, false, QStringLiteral("Dr 50%"));
    const ClinicSummary clinic(db.conn());
    const DateRange june{QDate(2020, 6, 1), QDate(2020, 6, 30)};
    // No doctor given means both rows count: 200 + 30 = 230.
    EXPECT_EQ(clinic.totals({}, june).payments, Money::fromUnits(230));
    // The typed text is found inside "Dr 50%". A match there, but none for "5_%", shows that % and
    // _ in typed text are plain characters.
    EXPECT_EQ(clinic.totals(QStringLiteral("50%"), june).payments, Money::fromUnits(30));
    EXPECT_EQ(clinic.totals(QStringLiteral("5_%"), june).payments, Money());
}

TEST_F(ClinicSummaryTest, TotalsOverYears_EqualEachYearsTotalsAddedUp)
{
    spreadRows();
    // sum is taken by value and returned with the other totals' six fields added to it.
    const auto add = [](StatementTotals sum, const StatementTotals &more) {
        sum.treatments += more.treatments;
        sum.payments += more.payments;
        sum.discount += more.discount;
        sum.oldTreatments += more.oldTreatments;
        sum.oldPayments += more.oldPayments;
        sum.oldDiscount += more.oldDiscount;
        return sum;
    };
    const auto same = [](const StatementTotals &a, const StatementTotals &b) {
        EXPECT_EQ(a.treatments, b.treatments);
        EXPECT_EQ(a.payments, b.payments);
        EXPECT_EQ(a.discount, b.discount);
        EXPECT_EQ(a.oldTreatments, b.oldTreatments);
        EXPECT_EQ(a.oldPayments, b.oldPayments);
        EXPECT_EQ(a.oldDiscount, b.oldDiscount);
    };
    const ClinicSummary clinic(db.conn());
    for (const bool uncommitted : {false, true}) {
        db::Transaction tx(db.conn()); // undone at the end of the case
        if (uncommitted) {
            // 2024-12-31 is the last day of the range and 2010-01-01 its first, so each lands at
            // an edge of a yearly range. ID 4000 is spread row i=6.
            db.conn().exec("Insert Into Accounts (ID, Date, Dep, Del, PatID, DrNo) Values "
                           "(9000000, '2024-12-31', 5.555, 0.5, 7, 'Dr Sami')");
            db.conn().exec("Insert Into Edit (ID, PatID, Date, TotalPrice, ClrNDX, Plan) "
                           "Values (150001, 7, '2010-01-01', 8.008, 3, 'Dr Sami')");
            db.conn().exec("Delete From Accounts Where ID=4000");
        }
        // "Sami" matches the rows of "Dr Sami" only, because the text is found inside the name.
        for (const QString doctor : {QString(), QStringLiteral("Sami")}) {
            SCOPED_TRACE(doctor.toStdString() + (uncommitted ? " uncommitted" : ""));
            // A year at a time is read in one pass through the date index.
            StatementTotals years;
            for (int year = 2010; year <= 2024; ++year) {
                years = add(years, clinic.totals(doctor, {QDate(year, 1, 1),
                                                          QDate(year, 12, 31)}));
            }
            // Nonzero totals keep the comparison from passing on empty sums.
            ASSERT_NE(years.payments, Money());
            ASSERT_NE(years.oldTreatments, Money());
            const DateRange all{QDate(2010, 1, 1), QDate(2024, 12, 31)};
            same(clinic.totals(doctor, all), years);
            // Reading paid and charged totals apart and joining them must give the same figures as
            // totals().
            same(ClinicSummary::joined(clinic.paidTotals(doctor, all),
                                       clinic.chargedTotals(doctor, all)),
                 years);
        }
    }
}

// Another desk posts the open payments while the day book reads its totals in stretches of the
// ledger: the totals are those of the ledger before or after, as one pass gives them.
TEST_F(ClinicSummaryTest, TotalsOverYears_OneStateWhileAnotherDeskPosts)
{
    spreadRows();
    const ClinicSummary clinic(db.conn());
    const DateRange all{QDate(2010, 1, 1), QDate(2024, 12, 31)};
    // Taken before the other desk's update exists.
    const StatementTotals before = clinic.paidTotals({}, all);
    StatementTotals read;
    {
        // The update runs on a second connection to the same database file, while paidTotals below
        // is reading.
        CommitMeanwhile desk(db.path(), [](db::Connection &c) {
            c.exec("Update Accounts Set Posted=1 Where Posted=0");
        });
        read = clinic.paidTotals({}, all);
    }
    // Read after the desk object is gone.
    const StatementTotals after = clinic.paidTotals({}, all);
    // Only the paid side is compared, since the update touches only Posted in the ledger.
    const auto same = [&read](const StatementTotals &state) {
        return read.payments == state.payments && read.discount == state.discount
               && read.oldPayments == state.oldPayments && read.oldDiscount == state.oldDiscount;
    };
    // A mix, with some rows counted as open and others as posted, would match neither state.
    EXPECT_TRUE(same(before) || same(after))
        << "open " << read.payments.toString().toStdString() << ", posted "
        << read.oldPayments.toString().toStdString() << "; before: open "
        << before.payments.toString().toStdString() << ", posted "
        << before.oldPayments.toString().toStdString() << "; after: open "
        << after.payments.toString().toStdString() << ", posted "
        << after.oldPayments.toString().toStdString();
}

TEST_F(ClinicSummaryTest, Doctors_EachNameOnceInByteOrderWithoutEmptyOnes)
{
    // Two "b" lines, an empty name and a null name, all on state 0 lines.
    for (const QVariant &doctor : {QVariant("b"), QVariant("B"), QVariant("a"), QVariant(""),
                                   QVariant(), QVariant("b")})
        line("2020-01-01", 1, 0, doctor);
    // Byte order puts "B" before "a". The duplicate "b" appears once, and the empty and null names
    // are dropped.
    EXPECT_EQ(ClinicSummary(db.conn()).doctors(), QStringList({"B", "a", "b"}));
}

TEST_F(ClinicSummaryTest, DayBookRange_StartsAtTheOldestRowAndEndsTomorrow)
{
    const QDate today(2025, 2, 10);
    const QDate stored(2014, 10, 19);
    // All SetUp rows are later than the stored date, so the stored date is kept as the start.
    EXPECT_EQ(DayBookView::openingRange(stored, ClinicSummary(db.conn()).firstDate(), today).from,
              stored);
    // A line older than the stored date moves the start back to that line's date.
    line("2012-04-01", 10, 0);
    const DateRange range =
        DayBookView::openingRange(stored, ClinicSummary(db.conn()).firstDate(), today);
    EXPECT_EQ(range.from, QDate(2012, 4, 1));
    // The end is the day after today, 2025-02-11.
    EXPECT_EQ(range.to, QDate(2025, 2, 11));
}

} // namespace
