// The sample-data filler: the rows it promises, consistent with the catalogue, and the same rows
// for the same seed.
#include "SampleData.h"
#include "support/TestDatabase.h"

#include "db/Statement.h"

#include <gtest/gtest.h>

namespace {

// Small counts keep the fill quick. Because the seed and endDate are fixed, two fills with equal
// options can be compared row for row.
SampleData::Options smallOptions(quint64 seed)
{
    SampleData::Options options;
    options.patients = 25;
    options.linesPerPatient = 4;
    options.ledgerPerPatient = 2;
    options.tasks = 30;
    options.notesPerPatient = 2;
    options.seed = seed;
    options.endDate = QDate(2025, 6, 30);
    return options;
}

// Flattens five tables into one string. Each value is followed by '|' and each row by a newline.
// Rows are ordered by key, so equal databases give equal strings. A Null value becomes an empty
// string.
QString digest(db::Connection &conn)
{
    QString text;
    for (const char *sql : {"Select * From Patients Order By PatID",
                            "Select * From Edit Order By ID",
                            "Select * From Accounts Order By ID",
                            "Select * From Tasks Order By ID",
                            "Select * From Notes Order By ID"}) {
        db::Statement q(conn, QString::fromLatin1(sql));
        while (q.next()) {
            for (int col = 0; col < q.columnCount(); ++col)
                text += q.value(col).toString() + QLatin1Char('|');
            text += QLatin1Char('\n');
        }
    }
    return text;
}

} // namespace

TEST(SampleData, WritesTheRowsAskedFor)
{
    TestDatabase db;
    // The returned counts are checked against the tables as well, so a wrong count in either place
    // fails.
    const SampleData::Counts counts = SampleData::fill(db.conn(), smallOptions(1));
    db::Connection &conn = db.conn();
    EXPECT_EQ(counts.patients, 25);
    EXPECT_EQ(conn.scalar("Select count(*) From Patients").toInt(), 25);
    // Lines are per patient: 25 × 4 = 100 Edit rows. The 25 × 2 = 50 ledger rows are counted only
    // where MainID = 0. Tasks are a total (30), not per patient.
    EXPECT_EQ(conn.scalar("Select count(*) From Edit").toInt(), 100);
    EXPECT_EQ(conn.scalar("Select count(*) From Accounts Where MainID = 0").toInt(), 50);
    EXPECT_EQ(conn.scalar("Select count(*) From Tasks").toInt(), 30);
    EXPECT_EQ(conn.scalar("Select count(*) From Notes").toInt(), 50);
    // PatNo must be unique across the 25 patients.
    EXPECT_EQ(conn.scalar("Select count(Distinct PatNo) From Patients").toInt(), 25);
}

TEST(SampleData, LinesAndPaymentsAgreeWithCatalogueAndPatients)
{
    TestDatabase db;
    SampleData::fill(db.conn(), smallOptions(3));
    db::Connection &conn = db.conn();

    // Each line names its catalogue row, its price, and a total of teeth x price less discount.
    EXPECT_EQ(conn.scalar("Select count(*) From Edit e Left Join MainEdit m On m.ID = e.MainID "
                          "Where m.ID Is Null Or m.sub1 <> e.Sub1 Or m.Price <> e.Price "
                          "Or Lower(m.Code) <> e.Code").toInt(), 0);
    // The total is checked to a tolerance of 0.001 for rounding. Each tooth takes three characters
    // of DentName, so two teeth give a name of length 6.
    EXPECT_EQ(conn.scalar("Select count(*) From Edit Where Abs(TotalPrice - (DentCount * Price "
                          "- Del)) > 0.001 Or DentCount < 1 "
                          "Or Length(DentName) <> DentCount * 3").toInt(), 0);
    // Each line must belong to an existing patient with the same PatNo, and its ClrNDX must be one
    // of 0 to 4.
    EXPECT_EQ(conn.scalar("Select count(*) From Edit e Left Join Patients p On p.PatID = e.PatID "
                          "Where p.PatID Is Null Or p.PatNo <> e.PatNo "
                          "Or e.ClrNDX Not In (0, 1, 2, 3, 4)").toInt(), 0);
    // Each payment's AccName is the patient's first and last name joined by one space.
    EXPECT_EQ(conn.scalar("Select count(*) From Accounts a "
                          "Left Join Patients p On p.PatID = a.PatID "
                          "Where p.PatID Is Null Or a.AccName <> p.FirstName || ' ' || p.LastName "
                          "Or a.Date Is Null Or a.DrID Is Null Or a.ClinicID Is Null").toInt(), 0);
    // Each task belongs to an existing patient and ends strictly after it starts.
    EXPECT_EQ(conn.scalar("Select count(*) From Tasks t Left Join Patients p On p.PatID = t.PatID "
                          "Where p.PatID Is Null Or t.Finish <= t.Start").toInt(), 0);
    // Patients with a closed period: the balance view sees both periods.
    EXPECT_GT(conn.scalar("Select count(*) From PatSumBal Where sumeditold > 0").toInt(), 0);
    // The filler must have written lines in both periods, or the view's two halves would go
    // untested.
    EXPECT_GT(conn.scalar("Select count(*) From PatSumBal Where sumeditnew > 0").toInt(), 0);
}

TEST(SampleData, SameSeedGivesTheSameRowsAndAnotherSeedOthers)
{
    TestDatabase first;
    // Three separate databases from the same creator; only the seed differs between the second and
    // the third.
    TestDatabase second;
    TestDatabase third;
    SampleData::fill(first.conn(), smallOptions(42));
    SampleData::fill(second.conn(), smallOptions(42));
    SampleData::fill(third.conn(), smallOptions(43));
    const QString a = digest(first.conn());
    EXPECT_EQ(a, digest(second.conn()));
    // A different seed must change at least one value somewhere in the five tables.
    EXPECT_NE(a, digest(third.conn()));
}
