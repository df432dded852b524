/*
 * Tests WorkOrders and LabPriceLists against a test database that holds one patient. An order
 * added for a treatment line takes its laboratory, cost, unit price and due date from a matching
 * price-list row, or falls back to defaults when there is none. The tests also cover reading nulls
 * as defaults, updates that keep marks and the patient set elsewhere, finding and deleting orders
 * by their line, the patient check when opening an order, and how the cost follows a new tooth
 * count. The fixture builds the database before the two helpers, which share its connection.
 */
#include "treatment/LabPriceLists.h"
#include "treatment/WorkOrders.h"

#include "db/SqlValue.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class WorkOrdersTest : public testing::Test
{
protected:
    // Orders are written only for a stored patient.
    void SetUp() override
    {
        db.conn().exec("Insert Into Patients (PatID, PatNo, FirstName, LastName) "
                       "Values (7, 70, 'Ann', 'Smith')");
    }

    // Reads one column of the Works row with this ID. The column name is spliced into the SQL and
    // the ID is bound.
    QVariant column(const QString &name, qlonglong id)
    {
        return db.conn().scalar(QStringLiteral("Select %1 From Works Where ID = :ID").arg(name),
                                {{"ID", id}});
    }

    WorkOrders::Line crownLine(int teeth)
    {
        return {501, 7, QStringLiteral("Ann Smith"), QStringLiteral("Crowns"),
                QStringLiteral("Zirconia crown"), QStringLiteral("11-13"), teeth,
                QDate(2024, 3, 29)};
    }

    TestDatabase db;
    WorkOrders orders{db.conn()};
    LabPriceLists lists{db.conn()};
};

struct LineCase
{
    const char *name;
    bool hasRow; // a price-list row for the item
    // Laboratory, price and days written into the price-list row; a null leaves that value blank.
    QVariant labId;
    QVariant price;
    QVariant days;
    // The laboratory expected on the order. The cases expect 33 when there is no usable
    // laboratory, the value stored for DefaultLabID at the update check.
    qlonglong expectedLab;
    // Price times the 3 teeth of the line, for example 40 × 3 = 120.
    double expectedCost;
    // An empty string when there is no price-list row, and 0.0 when the row has no price.
    QVariant expectedUnit;
    // The line date plus the row's days: 29 March + 7 = 5 April. Without days, or without a row,
    // the cases expect 1 April, three days after the line date.
    QDate expectedDate;
};

class AddForLineTest : public WorkOrdersTest, public testing::WithParamInterface<LineCase>
{
};

TEST_P(AddForLineTest, TakesThePreferredLaboratoryOrTheDefault)
{
    const LineCase &c = GetParam();
    if (c.hasRow) {
        lists.saveRow({{"LabID", c.labId}, {"LabName", "Lab X"}, {"Main", "Crowns"},
                       {"sub1", "Zirconia crown"}, {"Price", c.price}, {"Days", c.days}});
        // Written blanks would hide the case: put the row's own values back.
        db.conn().exec("Update LabEdit Set LabID = :L, Price = :P, Days = :D",
                       {{"L", c.labId}, {"P", c.price}, {"D", c.days}});
    }
    // Every case adds an order for the same line with 3 teeth.
    const qlonglong id = orders.addForLine(crownLine(3));

    EXPECT_EQ(column("LabID", id).toLongLong(), c.expectedLab);
    EXPECT_EQ(column("LabPrice", id).toDouble(), c.expectedCost);
    EXPECT_EQ(column("UnitPrice", id), c.expectedUnit);
    EXPECT_EQ(db::SqlValue::toDate(column("Date", id)), c.expectedDate);
    // The line's own date is kept as GetDate in every case.
    EXPECT_EQ(db::SqlValue::toDate(column("GetDate", id)), QDate(2024, 3, 29));
    EXPECT_EQ(column("labName", id).toString(),
              c.hasRow ? QStringLiteral("Lab X") : QString());
    // The work text is built as teeth:group-item, here "11-13:Crowns-Zirconia crown".
    EXPECT_EQ(column("WrkText", id).toString(), QStringLiteral("11-13:Crowns-Zirconia crown"));
    EXPECT_EQ(column("EditID", id).toInt(), 501);
    EXPECT_EQ(column("PatID", id).toInt(), 7);
    EXPECT_EQ(column("name", id).toString(), QStringLiteral("Ann Smith"));
    EXPECT_EQ(column("DentCount", id).toInt(), 3);
    // The order keeps PatNo 0 even though patient 7 is stored with PatNo 70.
    EXPECT_EQ(column("PatNo", id).toInt(), 0);
    EXPECT_EQ(column("Drno", id).toString(), QString());
    // The three marks must add up to 0 on a new order.
    EXPECT_EQ(column("Don", id).toInt() + column("Posted", id).toInt()
                  + column("Checked", id).toInt(),
              0);
}

// The cases cover no row, a full row, a row without days or price, a row without a laboratory and
// one with laboratory 0. The last two fall back to 33 yet still take the row's price and days.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddForLineTest,
    testing::Values(
        LineCase{"NoPriceList", false, QVariant(), 0, 0, 33, 0, QString(""), QDate(2024, 4, 1)},
        LineCase{"PricedRow", true, 12, 40, 7, 12, 120, 40.0, QDate(2024, 4, 5)},
        LineCase{"RowWithoutDaysOrPrice", true, 12, QVariant(), QVariant(), 12, 0, 0.0,
                 QDate(2024, 4, 1)},
        LineCase{"RowWithoutLab", true, QVariant(), 40, 7, 33, 120, 40.0, QDate(2024, 4, 5)},
        LineCase{"RowWithLabZero", true, 0, 40, 7, 33, 120, 40.0, QDate(2024, 4, 5)}),
    [](const auto &info) { return std::string(info.param.name); });

// A Works row holding only ID, patient, name and text reads back with defaults. Saving it writes 0
// for both prices and 33 for the laboratory, and an ID with no row can be neither read nor
// updated.
TEST_F(WorkOrdersTest, ReadsNullsAsDefaultsAndSavesThemBack)
{
    db.conn().exec("Insert Into Works (ID, PatID, name, WrkText) Values (57, 7, 'Ann', 'x')");
    auto order = orders.read(57);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->labId, WorkOrders::DefaultLabID);
    EXPECT_EQ(order->unitPrice.toDouble(), 0.0);
    EXPECT_TRUE(order->labPrice.isZero());
    EXPECT_FALSE(order->date.isValid());
    EXPECT_FALSE(order->dentCount);

    order->dentCount = 1;
    order->getDate = QDate(2024, 5, 2);
    ASSERT_TRUE(orders.update(*order));
    EXPECT_EQ(column("UnitPrice", 57).toDouble(), 0.0);
    EXPECT_EQ(column("LabPrice", 57).toDouble(), 0.0);
    EXPECT_EQ(column("LabID", 57).toInt(), 33);
    EXPECT_FALSE(orders.read(999));
    EXPECT_FALSE(orders.update(WorkOrders::Order{.id = 999}));
}

// An update writes the edited text and cost. The patient, name, PatNo, Drno and the three marks
// set on the row stay as stored, even though the order passed in names patient 7.
TEST_F(WorkOrdersTest, Update_KeepsMarksAndPatientSetElsewhere)
{
    db.conn().exec("Insert Into Works (ID, PatID, name, PatNo, Drno, Don, Posted, Checked, "
                   "LabID, DentCount) "
                   "Values (57, 8, 'Bob Jones', 1234, 'Dr Adel', 1, 1, 1, 4, 2)");
    WorkOrders::Order order = *orders.read(57);
    order.patId = 7; // the editor's current patient
    order.patName = QStringLiteral("Ann Smith");
    order.workText = QStringLiteral("Bridge");
    order.labPrice = Money::fromUnits(90);
    ASSERT_TRUE(orders.update(order));

    EXPECT_EQ(column("WrkText", 57).toString(), QStringLiteral("Bridge"));
    EXPECT_EQ(column("LabPrice", 57).toDouble(), 90.0);
    EXPECT_EQ(column("PatID", 57).toInt(), 8);
    EXPECT_EQ(column("name", 57).toString(), QStringLiteral("Bob Jones"));
    EXPECT_EQ(column("PatNo", 57).toInt(), 1234);
    EXPECT_EQ(column("Drno", 57).toString(), QStringLiteral("Dr Adel"));
    EXPECT_EQ(column("Don", 57).toInt() + column("Posted", 57).toInt()
                  + column("Checked", 57).toInt(),
              3);
}

TEST_F(WorkOrdersTest, LineOrders_FoundAndDeletedByTheirLine)
{
    const qlonglong first = orders.addForLine(crownLine(1));
    orders.addForLine(crownLine(2));
    WorkOrders::Line other = crownLine(1);
    other.editId = 502;
    const qlonglong kept = orders.addForLine(other);

    EXPECT_EQ(orders.orderOfLine(501), first);
    EXPECT_EQ(orders.orderOfLine(999), 0);
    EXPECT_EQ(orders.deleteOfLine(501), 2);
    EXPECT_EQ(orders.orderOfLine(501), 0);
    EXPECT_EQ(orders.orderOfLine(502), kept);
}

// A chart opens only its own patient's order: a line number is no proof of the patient, and a
// copy's tag below 1 names no line at all.
TEST_F(WorkOrdersTest, PatientLineOrder_OnlyThePatientsOwn)
{
    db.conn().exec("Insert Into Patients (PatID, PatNo, FirstName, LastName) "
                   "Values (8, 80, 'Bob', 'Jones')");
    const qlonglong own = orders.addForLine(crownLine(1));
    WorkOrders::Line foreign = crownLine(1);
    foreign.editId = 502;
    foreign.patId = 8;
    orders.addForLine(foreign);

    EXPECT_EQ(orders.orderOfPatientLine(7, 501), own);
    EXPECT_EQ(orders.orderOfPatientLine(7, 502), 0);
    EXPECT_EQ(orders.orderOfPatientLine(7, 999), 0);
    db.conn().exec("Update Works Set EditID = 0 Where ID = :ID", {{"ID", own}});
    EXPECT_EQ(orders.orderOfPatientLine(7, 0), 0);
}

// An order follows the count of its line: a cost that came from the laboratory's unit price
// is worked out again; a cost typed by hand, or one without a unit price, stays as it was.
TEST_F(WorkOrdersTest, FollowLine_CostFollowsTheUnitPriceUnlessTypedByHand)
{
    // Worked numbers: a unit price of 150 with a cost of 300 matches 2 teeth and becomes 450 for
    // 3. A cost of 280 does not match 150 × 2, so it stays. Without a unit price, a cost of 0 or
    // 90 stays.
    const struct
    {
        const char *name;
        QVariant unitPrice;
        double cost; // for the 2 teeth of the line
        double expected; // once the line has 3
    } cases[] = {{"FromPriceList", 150.0, 300, 450},
                 {"TypedByHand", 150.0, 280, 280},
                 {"NoPriceList", QString(""), 0, 0},
                 {"NoPriceListTypedCost", QString(""), 90, 90}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty Works table, so followLine has exactly one order to
        // change and must report 1.
        db.conn().exec("Delete From Works");
        const qlonglong id = orders.addForLine(crownLine(2));
        // No Where clause: it sets the single order just added.
        db.conn().exec("Update Works Set UnitPrice=:U, LabPrice=:C",
                       {{"U", c.unitPrice}, {"C", c.cost}});

        EXPECT_EQ(orders.followLine(crownLine(3)), 1);
        EXPECT_EQ(column("DentCount", id).toInt(), 3);
        EXPECT_DOUBLE_EQ(column("LabPrice", id).toDouble(), c.expected);
        // The unit price itself is never changed by followLine.
        EXPECT_EQ(column("UnitPrice", id), c.unitPrice);
    }
}

} // namespace
