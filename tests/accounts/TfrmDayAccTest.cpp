// The day book: every owner's rows and every patient's lines of a range, the clinic's totals,
// and rows edited in place as rows of their own owner.
#include "AccountWindowFixture.h"

#include "accounts/LedgerJournal.h"
#include "accounts/TfrmDayAcc.h"
#include "db/Money.h"
#include "db/Statement.h"
#include "reports/Report.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

class TfrmDayAccTest : public AccountWindowFixture
{
protected:
    static QStringList boxes(const TfrmDayAcc &w)
    {
        QStringList texts;
        for (QLineEdit *box : {w.txtTotEditNew, w.txtTotDep, w.txtTotDel, w.txtBalance,
                               w.txtTotEditOld, w.txtTotDepOld, w.txtTotDelOld, w.txtOldBalance})
            texts << box->text();
        return texts;
    }
};

TEST_F(TfrmDayAccTest, EmptyDatabase_ShowsNothingAndZerosFromTheStoredDateToTomorrow)
{
    db.conn().exec("Delete From Accounts");
    db.conn().exec("Delete From Edit");
    TfrmDayAcc w;
    EXPECT_EQ(w.FDQueryDep()->rowCount(), 0);
    EXPECT_EQ(w.FDQueryEdit.rowCount(), 0);
    EXPECT_EQ(boxes(w), QStringList(8, QString(Money().toString())));
    EXPECT_EQ(w.CmbFDate->date(), QDate(2014, 10, 19));
    EXPECT_EQ(w.CmbLDate->date(), QDate::currentDate().addDays(1));
}

TEST_F(TfrmDayAccTest, OwnerView_ListsEveryOwnersOpenRowsAndViewAllListsTheSame)
{
    TfrmDayAcc w;
    w.CmbFDate->setDate(QDate(2024, 3, 1));
    w.CmbLDate->setDate(QDate(2024, 3, 12));
    QList<qlonglong> listed;
    for (int row = 0; row < w.FDQueryDep()->rowCount(); ++row)
        listed << w.FDQueryDep()->value(row, "ID").toLongLong();
    EXPECT_EQ(listed, QList<qlonglong>({p1, clinic, other, lab, dist}));
    const QStringList ownerBoxes = boxes(w);
    w.OptAll->click();
    EXPECT_EQ(w.FDQueryDep()->rowCount(), listed.size());
    EXPECT_EQ(boxes(w), ownerBoxes);
    w.Opt3->click();
    EXPECT_EQ(w.FDQueryDep()->rowCount(), 0); // no posted row in March
    EXPECT_EQ(boxes(w), ownerBoxes);          // the totals do not follow the state button
}

TEST_F(TfrmDayAccTest, Totals_CountPatientsPaymentsOnly)
{
    TfrmDayAcc w;
    w.CmbFDate->setDate(QDate(2024, 1, 1));
    w.CmbLDate->setDate(QDate(2024, 3, 31));
    // The laboratory's, distributor's and clinic's rows are listed but paid by no patient.
    EXPECT_EQ(boxes(w), QStringList({"50", "1041.8", "1.5", "-993.3", "200", "100", "10", "90"}));
}

TEST_F(TfrmDayAccTest, EditingANote_KeepsTheRowsOwnerNamesAndDates)
{
    TfrmDayAcc w;
    w.CmbFDate->setDate(QDate(2024, 3, 1));
    w.CmbLDate->setDate(QDate(2024, 3, 31));
    db::Dataset *rows = w.FDQueryDep();
    for (const qlonglong id : {other, dist}) {
        ASSERT_TRUE(rows->moveTo(rows->find("ID", id)));
        rows->setValue("Note", "checked");
        ASSERT_TRUE(w.paymentsGrid()->post());
        EXPECT_EQ(column("Note", id).toString(), QStringLiteral("checked"));
    }
    EXPECT_EQ(column("PatID", other).toInt(), 8);
    EXPECT_EQ(column("MainID", dist).toInt(), 20);
    EXPECT_EQ(column("Date", dist).toString(), QStringLiteral("2024-03-12"));
    EXPECT_EQ(column("AccName", other).toString(), QStringLiteral("x"));
}

TEST_F(TfrmDayAccTest, NewRows_BelongToTheCurrentPatient)
{
    TfrmDayAcc w;
    w.CmbPlan->setEditText(QStringLiteral("Dr Sara"));
    ASSERT_TRUE(w.paymentsGrid()->appendRow());
    w.FDQueryDep()->setValue("Dep", 40);
    ASSERT_TRUE(w.paymentsGrid()->post());
    const qlonglong id = db.conn().scalar("Select max(ID) From Accounts").toLongLong();
    EXPECT_EQ(column("PatID", id).toInt(), 7);
    EXPECT_EQ(column("MainID", id).toInt(), 0);
    EXPECT_EQ(column("PatName", id).toString(), QStringLiteral("Ann Smith"));
    EXPECT_EQ(column("DrNo", id).toString(), QStringLiteral("Dr Sara"));

    ASSERT_TRUE(w.linesGrid()->appendRow());
    w.FDQueryEdit.setValue("TotalPrice", 90);
    ASSERT_TRUE(w.linesGrid()->post());
    EXPECT_EQ(db.conn().scalar("Select PatID || ' ' || PatName || ' ' || Plan From Edit "
                               "Where ID=(Select max(ID) From Edit)").toString(),
              QStringLiteral("7 Ann Smith Dr Sara"));
}

TEST_F(TfrmDayAccTest, Print_BindsBothListsAndTheClinic)
{
    QFile::copy(QStringLiteral(CLINIC_SOURCE_DIR "/tests/accounts")
                    + QStringLiteral("/../../resources/rep/6001.fr3"),
                TfrmDayAcc::templatePath());
    TfrmDayAcc w;
    w.CmbFDate->setDate(QDate(2024, 3, 1));
    w.CmbLDate->setDate(QDate(2024, 3, 31));
    reports::Report report;
    w.prepareReport(report);
    const QString text = report.prepare().pageTexts(0).join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("Smile Clinic")));
    EXPECT_TRUE(text.contains(QStringLiteral("Daily Account")));
    EXPECT_TRUE(text.contains(QStringLiteral("999")));
}

} // namespace

// A clinic's worth of small amounts, which binary fractions do not add up exactly: the footers
// (to the cent) and the total boxes (the plain number) are exact, and follow a payment typed in
// the listed rows.
TEST_F(TfrmDayAccTest, ManyRows_FootersAndTotalsAreExactAndFollowATypedPayment)
{
    {
        db::Transaction tx(db.conn());
        for (int i = 0; i < 3000; ++i) {
            payment(0, QDate(2023, 1, 1).addDays(i % 400).toString(Qt::ISODate), 0.1, 0.01,
                    "Dr Adel", false);
            line(QDate(2023, 1, 1).addDays(i % 300).toString(Qt::ISODate), 0.1, 0, "Dr Adel",
                 false);
        }
        tx.commit();
    }
    const auto stored = [this](const char *sql) {
        return Money::fromMinor(db.conn().scalar(QString::fromLatin1(sql)).toLongLong());
    };
    TfrmDayAcc w;
    const Money listedDep = stored("Select sum(cast(round(Dep*1000) As Integer)) From Accounts "
                                   "Where Posted=0");
    EXPECT_EQ(w.paymentsGrid()->footerText("Dep"), listedDep.displayText());
    EXPECT_EQ(w.linesGrid()->footerText("TotalPrice"),
              stored("Select sum(cast(round(TotalPrice*1000) As Integer)) From Edit "
                     "Where ClrNDX=0").displayText());
    const Money patientsDep = stored("Select sum(cast(round(Dep*1000) As Integer)) From Accounts "
                                     "Where Posted=0 And PatID<>0 "
                                     "And coalesce(MainID,0) Not In (10,20)");
    EXPECT_EQ(w.txtTotDep->text(), patientsDep.toString());

    ASSERT_TRUE(w.paymentsGrid()->appendRow());
    w.FDQueryDep()->setValue("Dep", 0.2);
    ASSERT_TRUE(w.paymentsGrid()->post());
    EXPECT_EQ(w.paymentsGrid()->footerText("Dep"),
              (listedDep + Money::fromMinor(200)).displayText());
    EXPECT_EQ(w.txtTotDep->text(), (patientsDep + Money::fromMinor(200)).toString());
    // The rows read last, far from the first block, are the stored ones, then the typed one.
    const db::Dataset *rows = w.FDQueryDep();
    const qlonglong lastStored =
        db.conn()
            .scalar("Select ID From Accounts Where Posted=0 And ID<>(Select max(ID) From Accounts) "
                    "Order By Date Desc, ID Desc")
            .toLongLong();
    EXPECT_EQ(rows->value(rows->rowCount() - 2, "ID").toLongLong(), lastStored);
    EXPECT_EQ(rows->value(rows->rowCount() - 1, "Dep").toDouble(), 0.2);
}

TEST_F(TfrmDayAccTest, StateButtonsListingTheSameRows_KeepThemUntilTheLedgerChanges)
{
    TfrmDayAcc w;
    w.CmbFDate->setDate(QDate(2024, 3, 1));
    w.CmbLDate->setDate(QDate(2024, 3, 12));
    db::Dataset *rows = w.FDQueryDep();
    ASSERT_GE(rows->rowCount(), 3);
    ASSERT_TRUE(rows->moveTo(2));
    const qlonglong onRow = rows->value("ID").toLongLong();
    // "Other" lists the same open rows: they stay as read, with the row the user is on.
    w.Opt1->click();
    EXPECT_EQ(w.FDQueryDep()->currentRow(), 2);
    EXPECT_EQ(w.FDQueryDep()->value("ID").toLongLong(), onRow);

    // The shared patient moves on and back (the range goes to its opening the first time):
    // the second time the list stays as read, and a row typed then is the patient's of now.
    selectPatient(8);
    ASSERT_TRUE(w.FDQueryDep()->moveTo(1));
    const qlonglong kept = w.FDQueryDep()->value("ID").toLongLong();
    selectPatient(Owner);
    EXPECT_EQ(w.FDQueryDep()->value("ID").toLongLong(), kept);
    selectPatient(8);
    EXPECT_EQ(w.FDQueryDep()->value("ID").toLongLong(), kept);
    ASSERT_TRUE(w.paymentsGrid()->appendRow());
    w.FDQueryDep()->setValue("Dep", 12);
    ASSERT_TRUE(w.paymentsGrid()->post());
    const qlonglong typed = db.conn().scalar("Select max(ID) From Accounts").toLongLong();
    EXPECT_EQ(column("PatID", typed).toInt(), 8);
    EXPECT_EQ(column("PatName", typed).toString(), QStringLiteral("Bob Jones"));

    // Another desk writes a payment of the range: the next button lists it.
    const int before = w.FDQueryDep()->rowCount();
    {
        db::Connection desk;
        desk.open(db.path());
        desk.exec("Insert Into Accounts (Date, Dep, PatID, MainID, AccName, Posted) "
                  "Values ('2024-03-05', 7, 0, 0, 'Rent', 0)");
    }
    w.Opt0->click();
    EXPECT_EQ(w.FDQueryDep()->rowCount(), before + 1);
    EXPECT_GE(w.FDQueryDep()->find("AccName", "Rent"), 0);
    // And "Old" lists other rows: read anew.
    w.Opt3->click();
    EXPECT_EQ(w.FDQueryDep()->find("AccName", "Rent"), -1);
}
