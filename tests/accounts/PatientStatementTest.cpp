// The patient statement's lists, its eight boxes and the balance view, on a ledger where a
// laboratory and a distributor share the patient's number.
#include "LedgerFixture.h"

#include "accounts/Ledger.h"
#include "accounts/PatientBalance.h"
#include "accounts/PatientStatement.h"

#include <gmock/gmock.h>

#include <optional>

namespace {

const DateRange kQuarter{QDate(2024, 1, 1), QDate(2024, 3, 31)};
const DateRange kMarch{QDate(2024, 3, 1), QDate(2024, 3, 31)};

QStringList boxes(const StatementTotals &t)
{
    QStringList texts;
    for (const Money &m : {t.treatments, t.payments, t.discount, t.balance(), t.oldTreatments,
                           t.oldPayments, t.oldDiscount, t.oldBalance()})
        texts << m.toString(QLocale::c());
    return texts;
}

struct TotalsCase
{
    const char *name;
    bool fullView;
    const char *doctor;
    DateRange range;
    // Treatments, Payments, Descount, Balance, then the same for the old period.
    QStringList expected;
};

void PrintTo(const TotalsCase &c, std::ostream *os)
{
    *os << c.name;
}

class StatementTotalsTest : public LedgerFixture,
                            public testing::WithParamInterface<TotalsCase>
{
};

TEST_P(StatementTotalsTest, EightBoxesAreExactAndCountOnlyThePatientsRows)
{
    const TotalsCase &c = GetParam();
    const QString before = othersSnapshot();
    const PatientStatement statement(db.conn(), Owner);
    const QString doctor = QString::fromUtf8(c.doctor);
    const StatementTotals totals = c.fullView ? statement.fullTotals()
                                              : statement.totals(doctor, c.range);
    EXPECT_EQ(boxes(totals), c.expected);
    EXPECT_EQ(othersSnapshot(), before);
    if (c.fullView) {
        // The patient card shows the same balances for the same patient.
        const std::optional<PatientBalance> card = PatientBalance::read(db.conn(), Owner);
        ASSERT_TRUE(card.has_value());
        EXPECT_EQ(totals.balance(), card->balnew);
        EXPECT_EQ(totals.oldBalance(), card->balold);
        EXPECT_EQ(totals.treatments, card->sumeditnew);
        EXPECT_EQ(totals.oldTreatments, card->sumeditold);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StatementTotalsTest, testing::Values(
    // Owner: every doctor, Null and empty included; the payment stamped late on 31 March
    // counts, the one of 2 April does not; 10.10 + 20.20 + 5 + 2.5 + 4 = 41.8.
    TotalsCase{"Owner", false, "", kQuarter,
               {"50", "41.8", "1.5", "6.7", "200", "100", "10", "90"}},
    // One doctor, typed in another case: 10.10 + 20.20 on both sides.
    TotalsCase{"Doctor", false, "adel", kQuarter,
               {"30.3", "30.3", "1.5", "-1.5", "200", "100", "10", "90"}},
    TotalsCase{"OtherDoctor", false, "Sara", kQuarter,
               {"0", "2.5", "0", "-2.5", "0", "0", "0", "0"}},
    // The old period's rows lie in January: a March range leaves the old boxes at 0.
    TotalsCase{"OldPeriodOutsideRange", false, "", kMarch,
               {"50", "41.8", "1.5", "6.7", "0", "0", "0", "0"}},
    // View All: no range, no doctor; lines split by state as the card does: state Owner
    // (33.3 though its Posted flag is set) against open payments, state Old against posted
    // ones; Other and the future plans owe nothing yet.
    TotalsCase{"ViewAll", true, "", {},
               {"83.3", "48.8", "1.5", "33", "200", "100", "10", "90"}}),
    [](const testing::TestParamInfo<TotalsCase> &info) { return info.param.name; });

class PatientStatementTest : public LedgerFixture
{
protected:
    qsizetype rows(const SqlQuery &query)
    {
        db::Statement q(db.conn(), query.sql);
        q.bind(query.params);
        qsizetype n = 0;
        while (q.next())
            ++n;
        return n;
    }

    std::vector<qlonglong> paymentIds(const StatementView &view)
    {
        std::vector<qlonglong> ids;
        for (const LedgerEntry &e : statement.payments(view))
            ids.push_back(e.id);
        return ids;
    }

    PatientStatement statement{db.conn(), Owner};
};

TEST_F(PatientStatementTest, ListsFollowTheStateThePeriodAndTheFilters)
{
    using ::testing::ElementsAre;
    const StatementView owner{TreatState::Owner, QString(), kQuarter};
    EXPECT_THAT(paymentIds(owner), ElementsAre(p1, p2, p7, p6, p3));
    EXPECT_EQ(rows(statement.linesQuery(owner)), 4);

    const StatementView old{TreatState::Old, QString(), kQuarter};
    EXPECT_THAT(paymentIds(old), ElementsAre(p4));
    EXPECT_EQ(rows(statement.linesQuery(old)), 1);

    // A future state lists the open payments beside its own lines.
    const StatementView other{TreatState::Other, QString(), kQuarter};
    EXPECT_THAT(paymentIds(other), ElementsAre(p1, p2, p7, p6, p3));
    EXPECT_EQ(rows(statement.linesQuery(other)), 1);
    EXPECT_EQ(rows(statement.linesQuery({TreatState::FuturePlan3, QString(), kQuarter})), 1);

    const StatementView doctor{TreatState::Owner, QStringLiteral("Adel"), kQuarter};
    EXPECT_THAT(paymentIds(doctor), ElementsAre(p1, p2));
    EXPECT_EQ(rows(statement.linesQuery(doctor)), 2);

    // View All: every row of the patient, none of the laboratory, distributor or clinic.
    EXPECT_THAT(paymentIds(StatementView::all()), ElementsAre(p4, p1, p2, p7, p6, p3, p5));
    EXPECT_EQ(rows(statement.paymentsQuery(StatementView::all())), 7);
    EXPECT_EQ(rows(statement.linesQuery(StatementView::all())), 10);
}

TEST_F(PatientStatementTest, ListedRowsAddUpToTheBoxes)
{
    const StatementView owner{TreatState::Owner, QString(), kQuarter};
    Money payments;
    for (const LedgerEntry &e : statement.payments(owner))
        payments += e.deposit;
    Money lines;
    const SqlQuery query = statement.linesQuery(owner);
    db::Statement q(db.conn(), query.sql);
    q.bind(query.params);
    while (q.next())
        lines += Money::fromStored(q.value("TotalPrice"));
    const StatementTotals totals = statement.totals(owner.doctor, owner.range);
    EXPECT_EQ(payments, totals.payments);
    EXPECT_EQ(lines, totals.treatments);
}

TEST_F(PatientStatementTest, FullRangeCoversTodayAndEveryDatedRow)
{
    const DateRange summer = statement.fullRange(QDate(2024, 6, 1));
    EXPECT_EQ(summer.from, QDate(2023, 12, 1));
    EXPECT_EQ(summer.to, QDate(2024, 6, 1));
    const DateRange winter = statement.fullRange(QDate(2024, 2, 1));
    EXPECT_EQ(winter.to, QDate(2024, 4, 2));

    const PatientStatement empty(db.conn(), 8 + 100);
    const DateRange today = empty.fullRange(QDate(2024, 2, 1));
    EXPECT_EQ(today.from, QDate(2024, 2, 1));
    EXPECT_EQ(today.to, QDate(2024, 2, 1));
    EXPECT_THAT(boxes(empty.totals(QString(), kQuarter)), ::testing::Each(QStringLiteral("0")));
    EXPECT_THAT(boxes(empty.fullTotals()), ::testing::Each(QStringLiteral("0")));
}

TEST_F(PatientStatementTest, DoctorListHoldsThePatientsLineDoctors)
{
    EXPECT_EQ(statement.doctors(), (QStringList{"Dr Adel", "Dr Sara"}));
}

TEST_F(PatientStatementTest, ClosingThePeriodShownMovesOnlyThePatientsRows)
{
    const QString before = othersSnapshot();
    const Ledger ledger(db.conn());
    const StatementView owner{TreatState::Owner, QString(), kQuarter};
    for (const LedgerEntry &e : statement.payments(owner))
        ledger.setPosted(e.id, e.owner, true);
    // A payment corrected afterwards goes back to the open period, owner kept.
    LedgerEntry corrected = statement.payments({TreatState::Old, QString(), kQuarter}).back();
    const LedgerEntry asRead = corrected;
    corrected.posted = false;
    corrected.deposit = Money::fromMinor(5500);
    ledger.update(corrected, asRead);

    const StatementTotals totals = statement.totals(QString(), kQuarter);
    EXPECT_EQ(totals.payments.toString(QLocale::c()), "5.5");
    EXPECT_EQ(totals.oldPayments.toString(QLocale::c()), "136.8");
    EXPECT_EQ(othersSnapshot(), before);
}

TEST_F(PatientStatementTest, BalanceViewRowIsExact)
{
    const std::optional<PatientBalance> row = PatientBalance::read(db.conn(), Owner);
    ASSERT_TRUE(row.has_value());
    QStringList texts;
    for (const Money &m : {row->sumeditnew, row->sumnetnew, row->balnew, row->sumeditold,
                           row->netold, row->balold, row->sumeditall, row->netall, row->balall})
        texts << m.toString(QLocale::c());
    // Payments include discounts; the laboratory's and distributor's rows are not the patient's.
    EXPECT_EQ(texts, (QStringList{"83.3", "50.3", "33", "200", "110", "90", "283.3", "160.3",
                                  "123"}));
    EXPECT_FALSE(PatientBalance::read(db.conn(), 999).has_value());
}

} // namespace
