// The shipped schema against the tables and columns the program's statements name, the flag
// defaults its filters rely on, and the patients' balance view.
#include "support/TestDatabase.h"

#include "db/Statement.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

struct TableColumns
{
    const char *table;
    const char *columns; // space separated
};

// Builds Dent11 to Dent18, then Dent21 up to Dent48: quadrant first, then tooth 1 to 8. The 32
// names are joined by spaces, in the chart order the plan tables must keep.
QString dents()
{
    QStringList names;
    for (int quadrant = 1; quadrant <= 4; ++quadrant) {
        for (int tooth = 1; tooth <= 8; ++tooth)
            names << QStringLiteral("Dent%1%2").arg(quadrant).arg(tooth);
    }
    return names.join(QLatin1Char(' '));
}

// Every table, and the PatSumBal view, with all of its columns. The comparison ignores case and
// order, so only the set of names counts. Extra and missing columns both fail.
const TableColumns kTables[] = {
    {"Patients", "PatID PatNo EditNo FirstName LastName FatherName MatherName GrandFather "
                 "PatName MainID Fax Phone Work Address PasNo Notes Sex Country FirstDR TrDr "
                 "Sub2 PatKind BirthDay FirstVisit LastVisit EndEdit Checked Posted PicFileName "
                 "Date City Email DrNo VerNo verflg DispKind Stat"},
    {"Edit", "ID PatID PatNo patname Drno Code Date Main Sub1 MainID Sub2 Plan Price Units "
             "DentCount TotalPrice TotalUnits Del DentName FirstDentName LastDentName "
             "QurtOfCircle MatColor MasterClr Clr Hclr TFClr TRClr ClrNDX TfClrNDX TrClrNDX "
             "Hach Note ObjectName Posted Checked LeftTop RightTop RightBottom LeftBottom "
             "MedTop RightMed MedBottom LeftMed VerNo verflg DispKind"},
    {"MainEdit", "ID MnuCode No Code Price Units Main sub1 sub2 VerNo VerFlg Color TFclr THclr "
                 "Clr Hach DrNo Posted Checked"},
    {"SubEdit", "ID Code MainEditName SubEditName Notes VerNo VerFlg Clr Hach DrNo Posted "
                "Checked MainId"},
    {"MatClr", "ID MatClr"},
    {"MainList", "ID PatID"},
    {"ToothInfo", "ID PatID PatNo PatName DrNo Sub2 DispKind Date ToothNo Canal1 Canal2 Canal3 "
                  "Canal4 Canal1Note Canal2Note Canal3Note Canal4Note CanalCounts Note "
                  "CountNote MainID"},
    {"Helth", "ID PatID PatNo DrNo patName Date h1 h2 h3 h4 h5 h6 h7 h8 h9 h10 h11 h12 h13 h14 "
              "h15 Notes Posted Checked MainID Sub2 DispKind Title Note"},
    {"Notes", "ID PatID PatNo PatName DrNo Date Notes Kind VerNo verflg Posted Checked"},
    {"MainMed", "ID MedNo MedName MedCom MedDesc MedKind MedNotes VerNo verFlg DrNo Posted "
                "Checked MainID PatNo PatName Sub2 DispKind Date"},
    {"MedHed", "ID ListID Notes ListDate Date PatID PatName"},
    {"Med", "ID ListID PatID PatNo PatName DrNo Date ListDate Code MedName MedDesc Notes "
            "DispKind Posted Checked MainID Sub2"},
    {"Tasks", "ID Caption Location Message Type State Options LabelColor ParentID "
              "RecurrenceIndex ReminderMinutes Start Finish ActualStart ActualFinish "
              "ReminderDate RecurrenceInfo ResourceID SyncIDField PatID"},
    {"Clinic", "ID ClinicName ISDefoalt"},
    {"tblDoc", "ID pr_id pr_parent pr_name parent_name FinalAccID FinalAcc Address Phone Mobile "
               "CoName Email Work Catogary Matbal MatState"},
    {"Accounts", "ID Date Date1 Dep Wit Del No Note PatID MainID ClrIndx AccName PatName DrNo "
                 "Posted Checked Flg DrID ClinicID PatNo verNo verflg Sub2 DispKind"},
    {"Acc", "ID AccName Date Checked flg PatID PatNo Dep Note VerNo verflg DrNo Posted"},
    {"Labs", "ID LabName FullName Phone Mobile Address Checked Posted ClinicID DrID"},
    {"LabEdit", "ID LabID LabName MnuCode Main sub1 sub2 DentName DrNo Code No VerNo VerFlg "
                "Color Clr TFclr THclr Hach Days Price Units Posted Checked"},
    {"Works", "ID LabID labName PatID PatNo name EditID DentName WrkText DentCount UnitPrice "
              "LabPrice PatPrice Date GetDate Don DayLater Note Drno Posted Checked verflg "
              "verno"},
    {"Orders", "ID OrderName FullName Posted Checked"},
    {"Mat", "id OrdID OrderName MatNo MatName unit rem totIn totout Qnty UnitPrice Del TotPrice "
            "Date ExpDate Posted Checked VerNo VerFlg MainID PatNo DrNo PatName Sub2 DispKind"},
    {"TblUsers", "ID UserName PassWord GroupName GroupID State"},
    {"TblUser", "ID UserID FormID FormName CanView CanAdd CanEdit CanDelete CanPrint "
                "CanNotShare"},
    {"tblPer", "ID UserID FormID FormName CanView CanAdd CanEdit CanDelete CanPrint CanNotShare"},
    {"TableSchool", "ID SchoolName SchoolManager City Address Phone Mobile Email Facebook "
                    "RaidName SchoolLogo ISCustSerial"},
    {"TableSentNumbers", "ID Kind Grade Class SMSMsg DNumbers ENumbers ID1 Checked SDATE STIME "
                         "SenderName SendDate SendTime Status GuidNum ContactName ContactMobile "
                         "Number UserID"},
    {"PatSumBal", "PatID PatNo FirstName LastName FatherName Fax Phone MainID sumeditnew "
                  "sumnetnew balnew sumeditold netold balold sumeditall netall balall"},
};

// Lower-cases and sorts the names, so verflg and VerFlg match and column order plays no part.
QStringList sortedLower(const QStringList &names)
{
    QStringList result;
    for (const QString &name : names)
        result << name.toLower();
    result.sort();
    return result;
}

} // namespace

TEST(Schema, EveryTableHasExactlyTheColumnsTheProgramNames)
{
    TestDatabase db;
    for (const TableColumns &entry : kTables) {
        const QString table = QString::fromLatin1(entry.table);
        SCOPED_TRACE(table.toStdString());
        // ASSERT ends the whole test at the first missing table, leaving the later tables
        // unchecked in that run.
        ASSERT_TRUE(db.conn().hasTable(table));
        const QStringList expected = QString::fromLatin1(entry.columns).split(QLatin1Char(' '));
        EXPECT_EQ(sortedLower(db.conn().columnsOf(table)), sortedLower(expected));
    }
}

// Unlike the column-set check, this comparison is exact: ID, then the 32 tooth columns in chart
// order, then the table's own tail.
TEST(Schema, ToothPlansKeepTheToothColumnsInChartOrder)
{
    TestDatabase db;
    const QStringList teeth = dents().split(QLatin1Char(' '));
    const QStringList planTail = {"PatNo", "PatID", "PlanName", "Date", "Posted", "Checked"};
    const QStringList bandTail = {"FromAge", "ToAge"};
    EXPECT_EQ(db.conn().columnsOf("PatPlans"), QStringList{"ID"} + teeth + planTail);
    EXPECT_EQ(db.conn().columnsOf("Plans"), QStringList{"ID"} + teeth + bandTail);
}

TEST(Schema, EveryTableKeysOnAnIntegerGivenByTheDatabase)
{
    TestDatabase db;
    for (const TableColumns &entry : kTables) {
        const QString table = QString::fromLatin1(entry.table);
        // PatSumBal is the balance view, with no key of its own.
        if (table == QLatin1String("PatSumBal"))
            continue;
        SCOPED_TRACE(table.toStdString());
        // The key column's name is not fixed per table, so it is looked up.
        const QString key = db.conn().primaryKeyOf(table);
        EXPECT_FALSE(key.isEmpty());
        const QString sql = db.conn()
                                .scalar("Select sql From sqlite_master Where name = :t",
                                        {{"t", table}})
                                .toString();
        // Reads the stored CREATE text, so the words must appear side by side and in this case for
        // the check to pass.
        EXPECT_TRUE(sql.contains(QStringLiteral("PRIMARY KEY AUTOINCREMENT")));
    }
}

// Prints Null as the word Null, so a failed expectation tells a Null apart from an empty string or
// 0.
static std::string shown(const QVariant &value)
{
    return value.isNull() ? std::string("Null") : value.toString().toStdString();
}

// Filters such as "ClrIndx=0", "Not Flg" and "Posted=:P2" drop a row whose flag is Null, so a
// flag written as Null (or left out) must come back as 0.
TEST(Schema, FlagsTestedByStatementsAreZeroWhenLeftOutOrWrittenNull)
{
    // Each case names a flag column that some statement filters on.
    struct Case { const char *table; const char *flag; };
    const Case cases[] = {
        {"Accounts", "ClrIndx"}, {"Accounts", "Flg"},     {"Accounts", "Posted"},
        {"Accounts", "Checked"}, {"Edit", "Posted"},      {"Edit", "ClrNDX"},
        {"Works", "Posted"},     {"Works", "Don"},        {"Mat", "Posted"},
        {"Acc", "flg"},          {"Acc", "Checked"},      {"Clinic", "ISDefoalt"},
        {"Patients", "EndEdit"}, {"TblUser", "CanView"},  {"MainEdit", "Posted"},
        {"Helth", "h1"},         {"TableSchool", "ISCustSerial"},
    };
    TestDatabase db;
    for (const Case &c : cases) {
        const QString table = QString::fromLatin1(c.table);
        const QString flag = QString::fromLatin1(c.flag);
        SCOPED_TRACE((table + "." + flag).toStdString());
        const QString key = db.conn().primaryKeyOf(table);

        // First row: the flag is written explicitly as Null.
        db.conn().exec(QStringLiteral("Insert Into %1 (%2) Values (Null)").arg(table, flag));
        const qlonglong written = db.conn().lastInsertId();
        // Second row: the flag is left out at insert, then set to 1 and back to Null by update.
        // This covers the update path as well as the insert.
        db.conn().exec(QStringLiteral("Insert Into %1 Default Values").arg(table));
        const qlonglong updated = db.conn().lastInsertId();
        // Works for every table because the key column comes from primaryKeyOf, not from a fixed
        // name.
        const QString update =
            QStringLiteral("Update %1 Set %2 = :v Where %3 = :id").arg(table, flag, key);
        db.conn().exec(update, {{"v", 1}, {"id", updated}});
        db.conn().exec(update, {{"v", QVariant()}, {"id", updated}});

        const QString read =
            QStringLiteral("Select %1 From %2 Where %3 = :id").arg(flag, table, key);
        // Both rows must read back as 0, not Null; shown() makes a Null fail visibly as "Null".
        EXPECT_EQ(shown(db.conn().scalar(read, {{"id", written}})), "0");
        EXPECT_EQ(shown(db.conn().scalar(read, {{"id", updated}})), "0");
    }
}

namespace {

// A small ledger: patient 1 with lines of every state and payments in both periods, a
// laboratory and a distributor that share the number 1, and patient 2 with nothing at all.
void fillLedger(db::Connection &conn)
{
    // Patient 1 fills every column the view copies from Patients, so each can be checked.
    conn.exec("Insert Into Patients (PatID, PatNo, FirstName, LastName, FatherName, Fax, Phone, "
              "MainID) Values (1, 11, 'Ann', 'Lee', 'Tom', '0770', '010', 5)");
    // Patient 2 has no lines and no payments.
    conn.exec("Insert Into Patients (PatID, PatNo, FirstName) Values (2, 12, 'Bob')");

    const char *line = "Insert Into Edit (PatID, TotalPrice, ClrNDX, Posted) "
                       "Values (:PatID, :Total, :State, :Posted)";
    struct Line { int patId; QVariant total; int state; int posted; };
    const Line lines[] = {
        {1, 100.0, 0, 0}, {1, 50.0, 0, 1},  // open, whatever Edit.Posted says
        {1, 30.0, 3, 0},  {1, 20.0, 3, 1},  // closed: state old
        {1, 1000.0, 1, 0},                  // other doctor: never owed here
        {1, 200.0, 2, 0}, {1, 300.0, 4, 0}, {1, 400.0, 5, 0}, // future plans
        {1, QVariant(), 0, 0},              // a line without a price
        {3, 77.0, 0, 0},                    // another patient
    };
    for (const Line &l : lines) {
        conn.exec(line, {{"PatID", l.patId}, {"Total", l.total}, {"State", l.state},
                         {"Posted", l.posted}});
    }

    const char *payment = "Insert Into Accounts (PatID, MainID, Dep, Del, Wit, Posted) "
                          "Values (:PatID, :MainID, :Dep, :Del, :Wit, :Posted)";
    struct Payment {
        int patId;
        QVariant mainId, dep, del;
        double wit;
        int posted;
    };
    const Payment payments[] = {
        {1, 0, 40.0, 5.0, 0, 0},
        {1, QVariant(), 10.0, QVariant(), 0, 0}, // no owner kind, no discount
        {1, 0, QVariant(), 3.0, 0, 0},           // discount only
        {1, 0, 25.0, 2.0, 0, 1},                 // closed period
        {1, 10, 900.0, 90.0, 800, 0},            // laboratory 1
        {1, 20, 700.0, 70.0, 600, 1},            // distributor 1
        {3, 0, 11.0, 0.0, 0, 0},
    };
    for (const Payment &p : payments) {
        conn.exec(payment, {{"PatID", p.patId}, {"MainID", p.mainId}, {"Dep", p.dep},
                            {"Del", p.del}, {"Wit", p.wit}, {"Posted", p.posted}});
    }
}

} // namespace

TEST(PatSumBal, CountsOpenAndClosedPeriodsAsTheStatementDoes)
{
    TestDatabase db;
    fillLedger(db.conn());

    // Pinning PatID to one value keeps rows for other patients, or duplicates, out of the check.
    db::Statement q(db.conn(), "Select * From PatSumBal Where PatID = :PatID");
    q.bind({{"PatID", 1}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("PatNo").toInt(), 11);
    EXPECT_EQ(q.value("FirstName").toString(), "Ann");
    EXPECT_EQ(q.value("FatherName").toString(), "Tom");
    EXPECT_EQ(q.value("Fax").toString(), "0770");
    EXPECT_EQ(q.value("MainID").toInt(), 5);

    struct Expect { const char *column; double value; };
    const Expect expected[] = {
        {"sumeditnew", 150}, {"sumnetnew", 58}, {"balnew", 92},   // 40+5 + 10 + 3
        {"sumeditold", 50},  {"netold", 27},    {"balold", 23},   // 25+2
        {"sumeditall", 200}, {"netall", 85},    {"balall", 115},
    };
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.column);
        EXPECT_DOUBLE_EQ(q.value(QString::fromLatin1(e.column)).toDouble(), e.value);
    }
    EXPECT_FALSE(q.next());
}

TEST(PatSumBal, PatientWithoutRowsHasZeroNotNull)
{
    TestDatabase db;
    fillLedger(db.conn());
    // Patient 2 has a Patients row but nothing in Edit or Accounts, so every sum must be 0 rather
    // than Null.
    db::Statement q(db.conn(), "Select * From PatSumBal Where PatID = 2");
    ASSERT_TRUE(q.next());
    for (const char *column : {"sumeditnew", "sumnetnew", "balnew", "sumeditold", "netold",
                               "balold", "sumeditall", "netall", "balall"}) {
        SCOPED_TRACE(column);
        const QVariant value = q.value(QString::fromLatin1(column));
        EXPECT_FALSE(value.isNull());
        EXPECT_DOUBLE_EQ(value.toDouble(), 0.0);
    }
}

TEST(PatSumBal, HasOneRowPerPatient)
{
    TestDatabase db;
    fillLedger(db.conn());
    // Patient 3 has lines and payments but no Patients row, so only patients 1 and 2 appear, each
    // once.
    EXPECT_EQ(db.conn().column("Select PatID From PatSumBal Order By PatID"),
              (QVariantList{1ll, 2ll}));
}

// The card and the chart read one patient's row at every change of patient: that must not
// walk every patient's treatments and ledger.
TEST(PatSumBal, OnePatientsRowIsReadThroughTheIndexes)
{
    TestDatabase db;
    // The plan is read on an empty database, so it reflects the schema's indexes rather than the
    // data.
    db::Statement plan(db.conn(),
                       "Explain Query Plan Select * From PatSumBal Where PatID = :PatID");
    plan.bind({{"PatID", 1}});
    QStringList steps;
    while (plan.next())
        steps << plan.value("detail").toString();
    // An empty plan would make the loop below pass without checking anything.
    ASSERT_FALSE(steps.isEmpty());
    for (const QString &step : steps)
        EXPECT_FALSE(step.startsWith(QLatin1String("SCAN"))) << step.toStdString();
}
