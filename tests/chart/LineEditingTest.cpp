/*
 * Tests how treatment lines put on the chart are priced, saved, deleted and tied to their
 * laboratory orders in the Works table. The LineEditing fixture builds on TreatmentFixture. It
 * turns the 24-hour lock off, records the orders the chart asks to open instead of opening them,
 * and empties SubEdit so each test writes its own note choices. Helpers select teeth and apply an
 * item through PopUpClick, read a line's Works row, and click a copy shape so that it alone is
 * selected before MyCAD1MouseUp runs. Every test that clicks a copy calls CmdRefreshAllClick after
 * its lines exist and before the click.
 */
#include "TreatmentFixture.h"

#include "treatment/WorkOrders.h"
#include "chart/TreatmentApplier.h"
#include "db/SqlValue.h"

#include <QDateTime>

// Editing and deleting drawn treatment lines, and their laboratory orders.
class LineEditing : public TreatmentFixture
{
protected:
    void SetUp() override
    {
        TreatmentFixture::SetUp();
        // Every test starts unlocked. The flag lives on the shared LoginContext instance, so
        // TearDown clears it again for the tests that turn it on.
        LoginContext::instance().LockAfter24Hours = false;
        // The opener only appends the order ID, so a test can check which orders a right click
        // opened, and in what order.
        chart->setOrderOpener([this](qlonglong order) { openedOrders.append(order); });
        db.conn().exec(QStringLiteral("Delete From SubEdit")); // the note choices are the test's
    }
    void TearDown() override { LoginContext::instance().LockAfter24Hours = false; }

    // Setting Posted=1 on the item's MainEdit row is what makes it a laboratory item here. The
    // same code added through addItem alone gets no order, as the end of the first test shows.
    qlonglong labItem(const QString &code, double price)
    {
        const qlonglong id = addItem(code, price);
        db.conn().exec(QStringLiteral("Update MainEdit Set Posted=1 Where ID=:ID"), {{"ID", id}});
        return id;
    }
    // Adds one LabEdit price-list row whose Main is always 'Group' and whose sub1 is 'Item ' plus
    // the code. The isDefault argument is stored in Checked.
    void addPriceList(qlonglong lab, const QString &name, const QString &code,
                      const QVariant &price, const QVariant &days, int isDefault)
    {
        db.conn().exec(QStringLiteral("Insert Into LabEdit (LabID, LabName, Main, sub1, Price, "
                                      "Days, Checked) Values (:L, :N, 'Group', :S, :P, :D, :C)"),
                       {{"L", lab}, {"N", name}, {"S", QStringLiteral("Item ") + code},
                        {"P", price}, {"D", days}, {"C", isDefault}});
    }
    // Returns the new line's ID, or 0 when nothing was stored, as the failing-order test expects.
    qlonglong apply(const QString &code, qlonglong itemId, const QList<int> &teeth)
    {
        select(teeth);
        return chart->PopUpClick(code, itemId).lineId;
    }
    // Reads the first Works row for the line into a map keyed by lower-cased column names. When
    // the line has no order the map is empty, and the tests treat that as no order.
    QMap<QString, QVariant> order(qlonglong lineId)
    {
        db::Statement st(db.conn(), QStringLiteral("Select * From Works Where EditID = :ID"));
        st.bind({{"ID", lineId}});
        QMap<QString, QVariant> row;
        if (st.next()) {
            for (int c = 0; c < st.columnCount(); ++c)
                row.insert(st.columnName(c).toLower(), st.value(c));
        }
        return row;
    }
    qlonglong count(const QString &sql)
    {
        return db.conn().scalar(sql).toLongLong();
    }
    // A left or right click that leaves the named shape selected alone.
    void clickShape(const QString &name, Qt::MouseButton button = Qt::LeftButton)
    {
        chart->canvas().SelectShapeByCode(shape(name)->ShapeId, true);
        chart->MyCAD1MouseUp(button);
    }

    // IDs handed to the order opener, in the order of the calls.
    QList<qlonglong> openedOrders;
};

// A laboratory item's order: from the default laboratory's price list, or to laboratory 33.
TEST_F(LineEditing, LabItem_WritesItsOrder_FromThePreferredPriceList)
{
    // One expected order. The laboratory, its name and its price come from the chosen price list,
    // and the unit price is compared as a string.
    struct Case
    {
        const char *code;
        QList<int> teeth;
        qlonglong lab;
        QString labName;
        double labPrice;
        QVariant unitPrice;
        QDate due;
    };
    const QDate day = chart->inputs().date;
    // Lab 7's row is not Checked and lab 12's is. With both listed for c0, the order goes to lab
    // 12 at 40 and 7 days.
    addPriceList(7, QStringLiteral("Other lab"), QStringLiteral("c0"), 55, 2, 0);
    addPriceList(12, QStringLiteral("Smile Lab"), QStringLiteral("c0"), 40, 7, 1);
    // h1's Checked row has no price or days. The next statement turns its LabID 0 into Null, so it
    // names no laboratory either.
    addPriceList(0, QString(), QStringLiteral("h1"), QVariant(), QVariant(), 1);
    db.conn().exec(QStringLiteral("Update LabEdit Set LabID=Null Where LabID=0"));
    // c0 on three teeth gives a lab price of 3 × 40 = 120, due 7 days after the input date. x0 has
    // no price-list row, and h1's row has no lab, so both go to laboratory 33 with no name and no
    // lab price, due in 3 days. h1's unit price reads "0", while x0's is empty.
    const Case cases[] = {
        {"c0", {11, 12, 13}, 12, QStringLiteral("Smile Lab"), 120, 40, day.addDays(7)},
        {"x0", {46}, 33, QString(), 0, QString(), day.addDays(3)},
        {"h1", {21}, 33, QString(), 0, 0, day.addDays(3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = QLatin1String(c.code);
        // Each case makes its own Posted item priced 90.
        const qlonglong lineId = apply(code, labItem(code, 90), c.teeth);
        ASSERT_GT(lineId, 0);
        const auto row = order(lineId);
        ASSERT_FALSE(row.isEmpty());
        EXPECT_EQ(row["labid"].toLongLong(), c.lab);
        EXPECT_EQ(row["labname"].toString(), c.labName);
        EXPECT_DOUBLE_EQ(row["labprice"].toDouble(), c.labPrice);
        EXPECT_EQ(row["unitprice"].toString(), c.unitPrice.toString());
        // GetDate is the chart's input date, and Date is the due date.
        EXPECT_EQ(row["getdate"].toString(), day.toString(Qt::ISODate));
        EXPECT_EQ(row["date"].toString(), c.due.toString(Qt::ISODate));
        EXPECT_EQ(row["patid"].toLongLong(), patId);
        EXPECT_EQ(row["name"].toString(), QStringLiteral("Omar Said"));
        EXPECT_EQ(row["dentcount"].toInt(), c.teeth.size());
        // The work text is the line's DentName, a colon, then Main-sub1 joined by a hyphen.
        EXPECT_EQ(row["wrktext"].toString(), line(lineId)["DentName"].toString() + ":Group-Item "
                                                 + code);
    }
    // An item not marked for the laboratory gets no order.
    const qlonglong plain = apply(QStringLiteral("c0"), addItem(QStringLiteral("c0"), 5), {14});
    // The same code c0 as a plain item on tooth 14 gets no order, even though price lists exist
    // for c0.
    EXPECT_TRUE(order(plain).isEmpty());
    // No case may raise any message to the user.
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
}

TEST_F(LineEditing, LabItem_WhoseOrderFails_StoresNoLineEither)
{
    // A trigger aborts every insert into Works, so the order can never be written.
    db.conn().exec(QStringLiteral("Create Trigger NoOrders Before Insert On Works Begin "
                                  "Select Raise(Abort, 'orders are locked'); End"));
    const auto r = [&] {
        select({11});
        return chart->PopUpClick(QStringLiteral("c0"), labItem(QStringLiteral("c0"), 10));
    }();
    // The line goes with its order: there is no line ID, no Edit row and no treatment shape. The
    // single message carries the trigger's error text.
    EXPECT_EQ(r.lineId, 0);
    EXPECT_EQ(lineCount(), 0);
    EXPECT_TRUE(treatShapes().isEmpty());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("orders are locked")));
}

TEST_F(LineEditing, ClickOnACopy_LoadsItsLine_AndItsNoteChoices)
{
    const qlonglong lineId = apply(QStringLiteral("c0"), addItem(QStringLiteral("c0"), 30), {11});
    db.conn().exec(QStringLiteral("Update Edit Set Note='first visit' Where ID=:ID"),
                   {{"ID", lineId}});
    // Only the two rows whose Code is exactly c0 may be offered. The x0 row must not appear, and
    // neither may the row whose code holds quotes that would match every row if the code were
    // pasted into the SQL text.
    db.conn().exec(QStringLiteral("Insert Into SubEdit (Code, Notes, Clr, Hach) Values "
                                  "('c0', 'Zirconia', 1234, 3), ('c0', 'Metal', Null, Null), "
                                  "('x0', 'Other code', 1, 1), "
                                  "('c0'' Or ''1''=''1', 'Quote', 1, 1)"));
    chart->CmdRefreshAllClick();
    int selected = 0;
    // Counts lineSelected signals, to show that only the first click on the copy selects the line.
    QObject::connect(chart.get(), &ChartController::lineSelected, [&] { ++selected; });

    clickShape(TreatmentApplier::lineShapeName(lineId));
    EXPECT_EQ(chart->SelectedLineID, lineId);
    // After the click, the edit query holds just the clicked line.
    EXPECT_EQ(chart->FDQueryEdit.rowCount(), 1);
    const ChartController::LineBoxes &b = chart->lineBoxes();
    EXPECT_EQ(b.plan, QStringLiteral("Dr. Amal"));
    EXPECT_EQ(b.main, QStringLiteral("Group"));
    EXPECT_EQ(b.sub1, QStringLiteral("Item c0"));
    EXPECT_EQ(b.shade, QStringLiteral("A2"));
    // A price of 30 is shown as "30", with no decimals.
    EXPECT_EQ(b.price, QStringLiteral("30"));
    EXPECT_EQ(b.note, QStringLiteral("first visit"));
    ASSERT_EQ(chart->noteChoices().size(), 2);
    EXPECT_EQ(chart->noteChoices()[0].text, QStringLiteral("Zirconia"));
    EXPECT_EQ(chart->noteChoices()[0].colour, 1234);
    EXPECT_EQ(chart->noteChoices()[0].brushStyle, 3);
    // The second choice has a Null Clr, which reads as 255, and a Null Hach, which reads as 0.
    EXPECT_EQ(chart->noteChoices()[1].colour, 255);
    EXPECT_EQ(chart->noteChoices()[1].brushStyle, 0);
    EXPECT_EQ(selected, 1);

    // The same copy again does nothing; a tooth keeps the teeth and selects no line.
    clickShape(TreatmentApplier::lineShapeName(lineId));
    EXPECT_EQ(selected, 1);
    // Clicking D13 and then D11 makes 11 the last tooth and 13 the previous one, with no
    // lineSelected signal.
    clickShape(QStringLiteral("D13"));
    clickShape(QStringLiteral("D11"));
    EXPECT_EQ(chart->inputs().LastTooth, 11);
    EXPECT_EQ(chart->inputs().PrevTooth, 13);
    EXPECT_EQ(selected, 1);
}

// A price keeps its thousandths; the line's total is money, kept to the cent, both when the
// treatment is put on the teeth and when its price is changed.
TEST_F(LineEditing, LineTotal_KeptToTheCentWhileThePriceKeepsItsThousandths)
{
    chart->inputs().date = today();
    // On three teeth, 33.335 × 3 = 100.005, which is stored as 100.01, while the price itself
    // stays 33.335.
    const qlonglong lineId = apply(QStringLiteral("c0"), addItem(QStringLiteral("c0"), 33.335),
                                   {11, 12, 13});
    auto row = line(lineId);
    EXPECT_DOUBLE_EQ(row["Price"].toDouble(), 33.335);
    EXPECT_DOUBLE_EQ(row["TotalPrice"].toDouble(), 100.01);

    chart->CmdRefreshAllClick();
    clickShape(TreatmentApplier::lineShapeName(lineId));
    ChartController::LineBoxes boxes = chart->lineBoxes();
    // The new price on the same three teeth gives 0.125 × 3 = 0.375, which is stored as 0.38.
    boxes.price = QStringLiteral("0.125");
    boxes.date = today();
    ASSERT_TRUE(chart->CmdSaveClick(boxes));
    row = line(lineId);
    EXPECT_DOUBLE_EQ(row["Price"].toDouble(), 0.125);
    EXPECT_DOUBLE_EQ(row["TotalPrice"].toDouble(), 0.38);
}

TEST_F(LineEditing, Save_WritesTheBoxes_AndKeepsToTheLock)
{
    chart->inputs().date = today();
    const qlonglong lineId = apply(QStringLiteral("c0"), addItem(QStringLiteral("c0"), 30),
                                   {11, 12});
    db.conn().exec(QStringLiteral("Insert Into SubEdit (Code, Notes, Clr, Hach) Values "
                                  "('c0', 'Zirconia', 1234, 3), ('c0', 'Plain', 0, 5)"));
    chart->CmdRefreshAllClick();
    clickShape(TreatmentApplier::lineShapeName(lineId));

    ChartController::LineBoxes boxes = chart->lineBoxes();
    boxes.plan = QStringLiteral("Dr. Nour");
    boxes.price = QStringLiteral("45.5");
    boxes.date = today();
    boxes.note = QStringLiteral("Zirconia");
    boxes.noteIndex = 0;
    ASSERT_TRUE(chart->CmdSaveClick(boxes));
    auto row = line(lineId);
    EXPECT_EQ(row["Plan"].toString(), QStringLiteral("Dr. Nour"));
    EXPECT_DOUBLE_EQ(row["Price"].toDouble(), 45.5);
    // The total is 45.5 × 2 teeth = 91.
    EXPECT_DOUBLE_EQ(row["TotalPrice"].toDouble(), 91);
    // Choosing note index 0 takes that choice's Hach 3 and Clr 1234 onto the line.
    EXPECT_EQ(row["Hach"].toInt(), 3);
    EXPECT_EQ(row["Clr"].toInt(), 1234);
    // A line without notes starts them instead of losing the chosen one.
    EXPECT_EQ(row["Note"].toString(),
              QStringLiteral(" ") + QLocale().toString(today(), QLocale::ShortFormat)
                  + QStringLiteral(" Zirconia"));

    // A colour of 0 keeps the line's colour; the brush style is taken.
    boxes.noteIndex = 1;
    boxes.note = QStringLiteral("Plain");
    ASSERT_TRUE(chart->CmdSaveClick(boxes));
    EXPECT_EQ(line(lineId)["Clr"].toInt(), 1234);
    EXPECT_EQ(line(lineId)["Hach"].toInt(), 5);

    // A price that is no number, or more than the line's total can hold, is said and stores
    // nothing.
    const struct {
        const char *price;
        int teeth;
        const char *said;
    } prices[] = {{"forty", 2, "is not a number"},
                  {"99999999999999999999", 2, "is too large"},
                  {"900000000000000", 20, "is too large"}};
    // A Plan of Dr. X would show in the row if a refused save had been written.
    boxes.plan = QStringLiteral("Dr. X");
    for (const auto &p : prices) {
        SCOPED_TRACE(p.price);
        // DentCount is the number the total multiplies by. The refresh makes the edit query see
        // the new count.
        db.conn().exec(QStringLiteral("Update Edit Set DentCount=:N Where ID=:ID"),
                       {{"N", p.teeth}, {"ID", lineId}});
        chart->FDQueryEdit.refresh();
        boxes.price = QLatin1String(p.price);
        prompts.messages.clear();
        EXPECT_FALSE(chart->CmdSaveClick(boxes));
        EXPECT_EQ(line(lineId)["Plan"].toString(), QStringLiteral("Dr. Nour"));
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages[0].contains(QLatin1String(p.said)))
            << prompts.messages[0].toStdString();
    }
    // The lock cases run on two teeth again.
    db.conn().exec(QStringLiteral("Update Edit Set DentCount=2 Where ID=:ID"), {{"ID", lineId}});

    // Locked: a line of another day is left alone; one stamped with a time today is not. The
    // lock goes by the clock's day, as the statement's does.
    LoginContext::instance().LockAfter24Hours = true;
    const QDate day = QDate::currentDate();
    // The chart's today is set to the clock's current day.
    chart->setToday(day);
    boxes.price = QStringLiteral("50");
    const struct {
        QVariant stored;
        bool saved;
    } dates[] = {{day.addDays(-1), false},
                 {QDateTime(day, QTime(9, 30, 15, 250)), true},
                 {day, true}};
    for (const auto &d : dates) {
        // Each case stores its Date with the Plan 'Dr. Old', so the Plan shows whether the save
        // went through.
        db.conn().exec(QStringLiteral("Update Edit Set Date=:D, Plan='Dr. Old' Where ID=:ID"),
                       {{"D", d.stored}, {"ID", lineId}});
        chart->FDQueryEdit.refresh();
        // The boxes carry the line's own date as SqlValue reads it, so only the lock decides
        // whether the save goes through.
        boxes.date = db::SqlValue::toDate(d.stored);
        prompts.messages.clear();
        EXPECT_EQ(chart->CmdSaveClick(boxes), d.saved) << d.stored.toString().toStdString();
        // A refusal names the line's date.
        EXPECT_EQ(prompts.messages.size(), d.saved ? 0 : 1);
        if (!d.saved)
            EXPECT_TRUE(prompts.messages.value(0).contains(
                QLocale().toString(day.addDays(-1), QLocale::ShortFormat)));
        EXPECT_EQ(line(lineId)["Plan"].toString(),
                  d.saved ? QStringLiteral("Dr. X") : QStringLiteral("Dr. Old"));
    }
}

TEST_F(LineEditing, Delete_RemovesTheLineItsOrdersAndItsCopy_UnderTheLock)
{
    chart->inputs().date = today();
    const qlonglong item = labItem(QStringLiteral("c0"), 30);
    // Both lines use the same laboratory item, so each gets its own order, which makes two Works
    // rows.
    const qlonglong kept = apply(QStringLiteral("c0"), item, {21});
    const qlonglong gone = apply(QStringLiteral("c0"), item, {11, 12});
    chart->CmdRefreshAllClick();
    ASSERT_EQ(count(QStringLiteral("Select Count(*) From Works")), 2);

    // No: nothing happens.
    clickShape(TreatmentApplier::lineShapeName(gone));
    // No answer is queued, which this test treats as No. The question names the line's Main and
    // sub1.
    EXPECT_FALSE(chart->CmdDeleteClick());
    EXPECT_EQ(prompts.questions.last(), QStringLiteral(" Delete Treatment...\r\nGroup Item c0"));
    EXPECT_EQ(lineCount(), 2);

    prompts.confirmAnswers.push_back(true);
    clickShape(TreatmentApplier::lineShapeName(gone));
    // Yes removes the Edit row, its Works order and its shape, and leaves the other line, its
    // order and its shape. SelectedLineID still holds the deleted ID.
    ASSERT_TRUE(chart->CmdDeleteClick());
    EXPECT_TRUE(line(gone).isEmpty());
    EXPECT_TRUE(order(gone).isEmpty());
    EXPECT_FALSE(order(kept).isEmpty());
    EXPECT_EQ(shape(TreatmentApplier::lineShapeName(gone)), nullptr);
    EXPECT_NE(shape(TreatmentApplier::lineShapeName(kept)), nullptr);
    EXPECT_EQ(chart->FDQueryEdit.rowCount(), 1);
    EXPECT_EQ(chart->SelectedLineID, gone);

    // The lock protects the grid's current line even when no copy was clicked.
    chart->SelectedLineID = 0;
    // Every line is moved to a past date, so the lock applies to all of them.
    db.conn().exec(QStringLiteral("Update Edit Set Date='2024-05-01'"));
    chart->CmdRefreshAllClick();
    LoginContext::instance().LockAfter24Hours = true;
    prompts.confirmAnswers.push_back(true);
    // The lock refuses the delete even with Yes queued.
    EXPECT_FALSE(chart->CmdDeleteClick());
    EXPECT_FALSE(line(kept).isEmpty());
}

TEST_F(LineEditing, RightClick_OpensTheLinesOrder_OrOffersOne)
{
    const qlonglong labLine = apply(QStringLiteral("c0"), labItem(QStringLiteral("c0"), 30), {11});
    const qlonglong plainLine =
        apply(QStringLiteral("x0"), addItem(QStringLiteral("x0"), 9), {46});
    chart->CmdRefreshAllClick();
    // Only the laboratory line has an order at this point.
    const qlonglong existing =
        db.conn().scalar(QStringLiteral("Select ID From Works")).toLongLong();

    // A right click on a line that has an order opens it without asking.
    clickShape(TreatmentApplier::lineShapeName(labLine), Qt::RightButton);
    EXPECT_EQ(openedOrders, QList<qlonglong>{existing});
    EXPECT_TRUE(prompts.questions.isEmpty());

    // No: no order. Yes: an order, and its editor opens.
    clickShape(TreatmentApplier::lineShapeName(plainLine), Qt::RightButton);
    // The offer names the line's Main and sub1.
    EXPECT_EQ(prompts.questions, QStringList{QStringLiteral(
                                     " Add Traetment To  Labratory ...\r\nGroup Item x0")});
    EXPECT_TRUE(order(plainLine).isEmpty());
    prompts.confirmAnswers.push_back(true);
    clickShape(TreatmentApplier::lineShapeName(plainLine), Qt::RightButton);
    const auto made = order(plainLine);
    ASSERT_FALSE(made.isEmpty());
    // The new order goes to DefaultLabID, and its own ID is handed to the opener.
    EXPECT_EQ(openedOrders.last(), made["id"].toLongLong());
    EXPECT_EQ(made["labid"].toLongLong(), WorkOrders::DefaultLabID);
    EXPECT_EQ(chart->FDQueryEdit.rowCount(), 1);

    // A shape that is no line's copy (tag 0) opens nobody's order, not even one whose line
    // key is 0, and offers none.
    db.conn().exec(QStringLiteral("Insert Into Works (EditID, PatID) Values (0, 999)"));
    openedOrders.clear();
    prompts.questions.clear();
    // Tag 0 marks the shape as no line's copy. The second shape is clicked as it stands.
    shape(QStringLiteral("c0u"))->Tag = 0;
    clickShape(QStringLiteral("c0u"), Qt::RightButton);
    clickShape(QStringLiteral("am"), Qt::RightButton);
    EXPECT_TRUE(openedOrders.isEmpty());
    EXPECT_TRUE(prompts.questions.isEmpty());
}
