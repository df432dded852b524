// One small clinic opened in every window that shows money: three patients, two laboratories and
// two distributors (one of each on a patient's number), clinic income and expenses, both periods,
// lines of every state, discounts, amounts with cents and thousandths, one row dated today. Each
// window's boxes and footers are read as the user sees them and checked against figures worked
// out by hand below; the same patient's balance must read the same wherever it is shown.
#include "AccountWindowFixture.h"

#include "accounts/ClinicSummary.h"
#include "accounts/TfrmClinicAcc.h"
#include "accounts/TfrmDayAcc.h"
#include "accounts/TfrmLabAcc.h"
#include "accounts/TfrmMatAcc.h"
#include "accounts/TfrmPatAcc.h"
#include "accounts/TfrmSumAcc.h"
#include "accounts/TfrmSumPat.h"
#include "db/Money.h"
#include "patients/TfrmPatientCard.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"
#include "widgets/LookupCombo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

constexpr qlonglong Ann = 7, Ahmad = 21, Sean = 22;
constexpr qlonglong LabA = 31, LabB = 22;   // LabB shares Sean's number
constexpr qlonglong DistA = 41, DistB = 21; // DistB shares Ahmad's number

class MoneyAcrossWindowsTest : public AccountWindowFixture
{
protected:
    void SetUp() override
    {
        AccountWindowFixture::SetUp();
        auto &c = db.conn();
        for (const char *table : {"Accounts", "Edit", "Patients", "Labs", "Orders", "Works",
                                  "Mat", "Acc"})
            c.exec(QStringLiteral("Delete From %1").arg(QLatin1String(table)));
        c.exec("Insert Into Patients (PatID, PatNo, FirstName, LastName) Values "
               "(7, 1, 'Ann', 'Smith'), (21, 2, 'أحمد', 'الخطيب'), (22, 3, 'Sean', 'O''Brien')");
        c.exec("Insert Into Labs (ID, LabName, FullName) Values (31, 'LabA', 'Lab A'), "
               "(22, 'LabB', 'Lab B')");
        c.exec("Insert Into Orders (ID, OrderName, FullName) Values (41, 'DistA', 'Dist A'), "
               "(21, 'DistB', 'Dist B')");
        c.exec("Insert Into Acc (AccName) Values ('Donations'), ('Rent')");

        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // kind, owner, date, deposit, withdrawal, discount, doctor, posted, account name
        row(0, Ann, "2024-03-01", 10.1, 0, 0, "Dr Adel", false, "Ann Smith");
        row(0, Ann, "2024-03-15", 20.2, 0, 1.25, "Dr Adel", false, "Ann Smith");
        row(0, Ann, "2023-06-10", 100, 0, 10, "Dr Adel", true, "Ann Smith");
        row(0, Ahmad, "2024-03-10", 1234567.89, 0, 0, "Dr Sara", false, "أحمد الخطيب");
        row(0, Ahmad, "2022-11-05", 500, 0, 50.5, "Dr Sara", true, "أحمد الخطيب");
        row(0, Sean, "2024-02-29", 0.005, 0, 0, "Dr Adel", false, "Sean O'Brien");
        row(0, Sean, today, 300, 0, 0.5, "Dr Adel", false, "Sean O'Brien");
        row(10, LabA, "2024-03-05", 0, 999.99, 9, "LabA", false, "LabA");
        row(10, LabA, "2023-01-20", 0, 400, 0, "LabA", true, "LabA");
        row(10, LabB, "2024-03-06", 0, 250, 2, "LabB", false, "LabB");
        row(20, DistA, "2024-03-07", 0, 555.55, 5, "DistA", false, "DistA");
        row(20, DistA, "2022-05-01", 0, 100, 0, "DistA", true, "DistA");
        row(20, DistB, "2024-03-08", 0, 75, 3, "DistB", false, "DistB");
        row(0, 0, "2024-03-09", 2000, 0, 0, "Dr Adel", false, "Donations");
        row(0, 0, "2024-03-11", 0, 800, 0, "Dr Adel", false, "Rent");
        row(0, 0, "2023-12-31", 0, 800, 0, "Dr Adel", true, "Rent");

        // owner, date, total, state, doctor, posted
        line(Ann, "2024-03-02", 10.1, 0, "Dr Adel", false);
        line(Ann, "2024-03-03", 20.2, 0, "Dr Adel", false);
        line(Ann, "2023-06-01", 300, 3, "Dr Adel", true);
        line(Ann, "2024-03-04", 40, 1, "Dr Adel", false);  // other
        line(Ann, "2024-03-05", 60, 2, "Dr Adel", false);  // future plan
        line(Ann, "2024-01-05", 200, 3, "Dr Adel", false); // closed by the statement
        line(Ahmad, "2024-03-10", 1234567.89, 0, "Dr Sara", false);
        line(Ahmad, "2022-11-01", 700, 3, "Dr Sara", true);
        line(Sean, today, 150, 0, "Dr Adel", false);
        line(Sean, "2024-02-29", 45.5, 4, "Dr Adel", false); // future plan

        c.exec("Insert Into Works (LabID, labName, Date, LabPrice, Posted) Values "
               "(31, 'LabA', '2024-03-05', 1500, 0), (31, 'LabA', '2023-01-10', 420, 1), "
               "(22, 'LabB', '2024-03-06', 250.5, 0)");
        c.exec("Insert Into Mat (OrdID, OrderName, Date, TotPrice, Posted) Values "
               "(41, 'DistA', '2024-03-07', 600, 0), (41, 'DistA', '2022-05-01', 150, 1), "
               "(21, 'DistB', '2024-03-08', 80.8, 0)");

        globals->FDQueryPatients.refresh();
        selectPatient(Ann);
    }

    void row(int kind, qlonglong owner, const QString &date, double dep, double wit, double del,
             const QString &doctor, bool posted, const QString &account)
    {
        db.conn().exec(
            "Insert Into Accounts (Date, Dep, Wit, Del, PatID, MainID, DrNo, Posted, AccName, "
            "PatName) Values (:Date, :Dep, :Wit, :Del, :PatID, :MainID, :DrNo, :Posted, "
            ":AccName, :AccName)",
            {{"Date", date}, {"Dep", dep}, {"Wit", wit}, {"Del", del}, {"PatID", owner},
             {"MainID", kind}, {"DrNo", doctor}, {"Posted", posted ? 1 : 0},
             {"AccName", account}});
    }

    void line(qlonglong owner, const QString &date, double total, int state,
              const QString &doctor, bool posted)
    {
        db.conn().exec(
            "Insert Into Edit (PatID, Date, TotalPrice, Price, DentCount, ClrNDX, Plan, Posted) "
            "Values (:PatID, :Date, :Total, :Total, 1, :State, :Plan, :Posted)",
            {{"PatID", owner}, {"Date", date}, {"Total", total}, {"State", state},
             {"Plan", doctor}, {"Posted", posted ? 1 : 0}});
    }

    // The eight boxes in the order: shown period's treatments, payments, discount, balance,
    // then the closed period's.
    template<class Window>
    static QStringList boxes(const Window &w)
    {
        QStringList texts;
        for (QLineEdit *box : {w.txtTotEditNew, w.txtTotDep, w.txtTotDel, w.txtBalance,
                               w.txtTotEditOld, w.txtTotDepOld, w.txtTotDelOld, w.txtOldBalance})
            texts << box->text();
        return texts;
    }

    static std::string joined(const QStringList &texts)
    {
        return texts.join(QStringLiteral(" | ")).toStdString();
    }

    static std::string footers(const DbGrid *grid, const QStringList &fields)
    {
        QStringList texts;
        for (const QString &field : fields)
            texts << grid->footerText(field);
        return joined(texts);
    }

    static void wholeRange(DateEdit *from, DateEdit *to)
    {
        from->setDate(QDate(2020, 1, 1));
        to->setDate(QDate::currentDate());
    }

    static QString stored(const QVariant &value) { return Money::fromStored(value).toString(); }

    struct PatientFigures
    {
        qlonglong patId;
        QStringList boxes; // the statement's eight boxes
        QString balnew, balold, balall;
        std::string allFooters; // "View All": payments' Dep and Del, lines' TotalPrice
    };
    // Treatments count state 0 (open) and 3 (closed); payments are the patient's own rows.
    // Sean: 150 - (300.005 + 0.5), the boxes showing the number as it is and the grids to the
    // cent; LabB's discount of 2 on his number is not his.
    const std::vector<PatientFigures> patients = {
        {Ann, {"30.3", "30.3", "1.25", "-1.25", "500", "100", "10", "390"},
         "-1.25", "390", "388.75", "130.3 | 11.25 | 630.3"},
        {Ahmad, {"1234567.89", "1234567.89", "0", "0", "700", "500", "50.5", "149.5"},
         "0", "149.5", "149.5", "1,235,067.89 | 50.5 | 1,235,267.89"},
        {Sean, {"150", "300.005", "0.5", "-150.505", "0", "0", "0", "0"},
         "-150.505", "0", "-150.505", "300.01 | 0.5 | 195.5"},
    };
};

TEST_F(MoneyAcrossWindowsTest, Statement_EveryViewButton_AgreesWithCardAndBalanceSummary)
{
    TfrmPatientCard card(*globals);
    card.show();
    TfrmSumPat summary;
    for (const PatientFigures &p : patients) {
        SCOPED_TRACE(p.patId);
        selectPatient(p.patId);
        TfrmPatAcc statement;
        EXPECT_EQ(joined(boxes(statement)), joined(p.boxes)) << "on opening";
        wholeRange(statement.CmbFDate, statement.CmbLDate);
        for (QRadioButton *button : {statement.Opt0, statement.Opt1, statement.Opt2,
                                     statement.Opt3, statement.Opt4, statement.Opt5,
                                     statement.OptAll}) {
            button->click();
            EXPECT_EQ(joined(boxes(statement)), joined(p.boxes)) << button->text().toStdString();
        }
        // Every line of every state, and the patient's own payments of both periods only.
        EXPECT_EQ(footers(statement.paymentsGrid(), {"Dep", "Del"}) + " | "
                      + footers(statement.linesGrid(), {"TotalPrice"}),
                  p.allFooters);
        for (int at = 0; at < statement.FDMemTableAcc()->rowCount(); ++at)
            EXPECT_EQ(statement.FDMemTableAcc()->value(at, "MainID").toInt(), 0);
        const db::Dataset &row = card.balance();
        EXPECT_EQ(joined({stored(row.value(QStringLiteral("balnew"))),
                          stored(row.value(QStringLiteral("balold"))),
                          stored(row.value(QStringLiteral("balall")))}),
                  joined({p.balnew, p.balold, p.balall}))
            << "card";
        const int at = summary.FDQueryBal.find(QStringLiteral("PatID"), p.patId);
        ASSERT_GE(at, 0);
        EXPECT_EQ(joined({stored(summary.FDQueryBal.value(at, QStringLiteral("balnew"))),
                          stored(summary.FDQueryBal.value(at, QStringLiteral("balold"))),
                          stored(summary.FDQueryBal.value(at, QStringLiteral("balall")))}),
                  joined({p.balnew, p.balold, p.balall}))
            << "balance summary";
    }
    // Footers to the cent: -1.25 + 0 - 150.505 and 388.75 + 149.5 - 150.505.
    EXPECT_EQ(footers(summary.grid(), {"balnew", "balold", "balall"}),
              "-151.76 | 539.5 | 387.75");
}

TEST_F(MoneyAcrossWindowsTest, LaboratoryAndDistributorAccounts_ShowOnlyTheirOwnRows)
{
    const struct
    {
        qlonglong id;
        QStringList boxes; // works/sales, payments, discount, balance; closed period likewise
        std::string footers; // payments' Dep, Wit and Del, then works' or lines' total
    } labs[] = {
        // The new period's rows; Sean's and Ahmad's deposits and discounts are not theirs.
        {LabA, {"1500", "999.99", "9", "491.01", "420", "400", "0", "20"},
         "0 | 999.99 | 9 | 1,500"},
        {LabB, {"250.5", "250", "2", "-1.5", "0", "0", "0", "0"}, "0 | 250 | 2 | 250.5"},
    },
      distributors[] = {
          // "View All": both periods.
          {DistA, {"600", "555.55", "5", "39.45", "150", "100", "0", "50"},
           "0 | 655.55 | 5 | 750"},
          {DistB, {"80.8", "75", "3", "2.8", "0", "0", "0", "0"}, "0 | 75 | 3 | 80.8"},
      };
    TfrmLabAcc labAccount;
    for (const auto &lab : labs) {
        SCOPED_TRACE(lab.id);
        labAccount.cmbLab->setValue(lab.id);
        wholeRange(labAccount.CmbFDate, labAccount.CmbLDate);
        labAccount.Opt0->click();
        EXPECT_EQ(joined(boxes(labAccount)), joined(lab.boxes));
        EXPECT_EQ(footers(labAccount.paymentsGrid(), {"Dep", "Wit", "Del"}) + " | "
                      + footers(labAccount.worksGrid(), {"LabPrice"}),
                  lab.footers);
    }
    TfrmMatAcc distributorAccount;
    for (const auto &distributor : distributors) {
        SCOPED_TRACE(distributor.id);
        distributorAccount.cmbOrders->setValue(distributor.id);
        wholeRange(distributorAccount.CmbFDate, distributorAccount.CmbLDate);
        for (QRadioButton *button : {distributorAccount.Opt0, distributorAccount.Opt1,
                                     distributorAccount.RadioButton1}) {
            button->click();
            EXPECT_EQ(joined(boxes(distributorAccount)), joined(distributor.boxes))
                << button->text().toStdString();
        }
        EXPECT_EQ(footers(distributorAccount.paymentsGrid(), {"Dep", "Wit", "Del"}) + " | "
                      + footers(distributorAccount.linesGrid(), {"TotPrice"}),
                  distributor.footers);
    }
}

TEST_F(MoneyAcrossWindowsTest, DayBookAndSummaryTotals_ArePatientsMoneyOnly)
{
    const struct
    {
        QDate from;
        const char *doctor;
        QStringList boxes;
    } cases[] = {
        // Over all time the clinic's totals are the patients' balances added up: treatments of
        // state 0 and 3, payments and discounts of patients' rows only (no clinic income of
        // 2000, no laboratory's or distributor's discount).
        {QDate(2020, 1, 1), "",
         {"1234748.19", "1234898.195", "1.75", "-151.755", "1200", "600", "60.5", "539.5"}},
        // Ann's and Sean's money; the clinic's 2000 is written under the same doctor.
        {QDate(2020, 1, 1), "Dr Adel",
         {"180.3", "330.305", "1.75", "-151.755", "500", "100", "10", "390"}},
        // From March 2024: Ann's 30.3 (discount 1.25), Ahmad's 1234567.89 on both sides and
        // what Sean paid today against his 150.
        {QDate(2024, 3, 1), "",
         {"1234748.19", "1234898.19", "1.75", "-151.75", "0", "0", "0", "0"}},
    };
    TfrmDayAcc dayBook;
    TfrmSumAcc summary;
    summary.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString() + " " + c.doctor);
        for (DateEdit *from : {dayBook.CmbFDate, summary.CmbFDate})
            from->setDate(c.from);
        for (DateEdit *to : {dayBook.CmbLDate, summary.CmbLDate})
            to->setDate(QDate::currentDate());
        for (QComboBox *doctor : {dayBook.CmbPlan, summary.CmbPlan})
            doctor->setEditText(QString::fromUtf8(c.doctor));
        for (QRadioButton *button : {dayBook.Opt0, dayBook.Opt1, dayBook.Opt2, dayBook.Opt3,
                                     dayBook.Opt4, dayBook.Opt5, dayBook.OptAll}) {
            button->click();
            EXPECT_EQ(joined(boxes(dayBook)), joined(c.boxes))
                << "day book " << button->text().toStdString();
        }
        EXPECT_EQ(joined(boxes(summary)), joined(c.boxes)) << "summary accounts";
    }
    // The lists show every owner's open rows and the open lines: 2000 of clinic income and
    // the laboratories' and distributors' payments are listed, though no patient paid them.
    dayBook.CmbFDate->setDate(QDate(2020, 1, 1));
    dayBook.CmbPlan->setEditText(QString());
    dayBook.Opt0->click();
    EXPECT_EQ(footers(dayBook.paymentsGrid(), {"Dep", "Wit", "Del"}) + " | "
                  + footers(dayBook.linesGrid(), {"TotalPrice"}),
              "1,236,898.2 | 2,680.54 | 20.75 | 1,234,748.19");
}

TEST_F(MoneyAcrossWindowsTest, SummaryResults_AddEveryOwnersMoneyExactlyInEachGrouping)
{
    // All time, every owner; the yearly and monthly rows must add up to the same.
    const struct
    {
        SummaryResult result;
        QStringList fields, sums;
    } results[] = {
        {SummaryResult::Ledger, {"Deposit", "Withdraw", "Descount"},
         {"1237498.195", "3980.54", "81.25"}},
        {SummaryResult::Treatments, {"Treatments"}, {"1235948.19"}},
        {SummaryResult::LaboratoryWorks, {"Labrotary_Works"}, {"2170.5"}},
        {SummaryResult::LaboratoryPayments, {"Labrotary_Deposit", "Labrotary_Withdraw"},
         {"0", "1649.99"}},
        {SummaryResult::MaterialPurchases, {"Mat_Sales"}, {"830.8"}},
        {SummaryResult::DistributorPayments, {"Detributor_Deposit", "Detributor_Withdraw"},
         {"0", "730.55"}},
    };
    TfrmSumAcc w;
    w.show();
    for (QRadioButton *grouping : {w.OptAll, w.OptYear, w.OptMonth}) {
        grouping->click();
        for (const auto &r : results) {
            SCOPED_TRACE(grouping->text().toStdString() + " " + r.fields.first().toStdString());
            const DbGrid *grid = w.grid(r.result);
            QStringList sums;
            for (const QString &field : r.fields) {
                Money sum;
                for (const int at : grid->shownRows())
                    sum += Money::fromStored(grid->dataset()->value(at, field));
                sums << sum.toString();
            }
            EXPECT_EQ(joined(sums), joined(r.sums));
        }
    }
    w.OptAll->click();
    const DbGrid *ledger = w.grid(SummaryResult::Ledger);
    ASSERT_EQ(ledger->shownRows().size(), 1);
    EXPECT_EQ(joined({ledger->displayText(0, "Deposit"), ledger->displayText(0, "Withdraw"),
                      ledger->displayText(0, "Descount")}),
              "1,237,498.2 | 3,980.54 | 81.25");
    w.OptYear->click();
    QStringList years;
    for (const int at : ledger->shownRows())
        years << ledger->displayText(at, QStringLiteral("Year")) + QLatin1Char(' ')
                     + ledger->displayText(at, QStringLiteral("Deposit"));
    const QString thisYear = QString::number(QDate::currentDate().year());
    EXPECT_EQ(joined(years), joined({"2022 500", "2023 100", "2024 1,236,598.2",
                                     thisYear + QStringLiteral(" 300")}));
}

TEST_F(MoneyAcrossWindowsTest, CashBook_EveryPageAddsEveryOwnersRowsExactly)
{
    TfrmClinicAcc w;
    wholeRange(w.CmbFDate, w.CmbLDate);
    w.DoSum();
    EXPECT_EQ(footers(w.journalGrid(), {"Dep", "Wit", "Del"}),
              "1,237,498.2 | 3,980.54 | 81.25")
        << "journal";
    // The pages over the whole ledger are read as the user turns to them.
    w.pages->setCurrentIndex(1);
    const auto *summary = w.findChild<DbGrid *>(QStringLiteral("cxGrid2"));
    ASSERT_TRUE(summary);
    EXPECT_EQ(footers(summary, {"Dep", "Wit", "Del"}),
              "1,237,498.2 | 3,980.54 | 81.25")
        << "summary page";

    // Deposits less withdrawals per account name, discounts not counted.
    w.pages->setCurrentIndex(2);
    QStringList balance;
    for (int at = 0; at < w.FDQueryBalance.rowCount(); ++at)
        balance << w.FDQueryBalance.value(at, QStringLiteral("Account_Name")).toString() + u' '
                       + stored(w.FDQueryBalance.value(at, QStringLiteral("Deposit"))) + u' '
                       + stored(w.FDQueryBalance.value(at, QStringLiteral("Withdraw"))) + u' '
                       + stored(w.FDQueryBalance.value(at, QStringLiteral("Balance")));
    balance.sort();
    EXPECT_EQ(joined(balance), joined({"Ann Smith 130.3 0 130.3",
                                    "DistA 0 655.55 -655.55",
                                    "DistB 0 75 -75",
                                    "Donations 2000 0 2000",
                                    "LabA 0 1399.99 -1399.99",
                                    "LabB 0 250 -250",
                                    "Rent 0 1600 -1600",
                                    "Sean O'Brien 300.005 0 300.005",
                                    "أحمد الخطيب 1235067.89 0 1235067.89"}));
    const auto *balancePage = w.findChild<DbGrid *>(QStringLiteral("cxGrid3"));
    ASSERT_TRUE(balancePage);
    EXPECT_EQ(footers(balancePage, {"Deposit", "Withdraw", "Balance"}),
              "1,237,498.2 | 3,980.54 | 1,233,517.66")
        << "balance page";
}

} // namespace
