/*
 * Drives ChartController directly through ChartFixture. It covers how a missing PatPlans row is
 * built from the patient's age, how a missing birth date or drawing is reported through
 * ScriptedPrompts, and how a rebuild sets zoom, layers and tooth shapes. It also checks how the
 * Missing, Milk and Permanent formulas change both the stored plan and the drawing, and where
 * balances and shade names come from. The helpers read a tooth shape by number and read the 32
 * plan columns in ToothPositions::permanent() order. band() builds the expected values for those
 * columns.
 */
#include "ChartFixture.h"

#include "chart/drawing/ToothPositions.h"

#include "core/LoginContext.h"
#include "chart/file/TMyImage.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace {

// Gives nullptr when no shape has the name or the shape is not a TMyImage; callers dereference the
// result directly.
const TMyImage *tooth(ChartController &c, int number)
{
    return dynamic_cast<const TMyImage *>(
        c.canvas().GetShapeByName(ToothPositions::shapeName(number)));
}

// Runs one query per column. A missing PatPlans row reads as 0 in every column, so it looks the
// same as a plan with all teeth missing; planRows tells the two apart.
QList<int> storedPlan(db::Connection &conn, qlonglong patId)
{
    QList<int> values;
    for (int position : ToothPositions::permanent()) {
        values.append(conn.scalar(QStringLiteral("Select %1 From PatPlans Where PatID=:P")
                                      .arg(ToothPositions::columnName(position)),
                                  {{"P", patId}})
                          .toInt());
    }
    return values;
}

// For example, band({51,52,53,54,55,0,0,0}) gives 51–55 then three zeros, then 61–65, 71–75 and
// 81–85 in the same layout. band({11..18}) gives 11–18, 21–28, 31–38 and 41–48.
QList<int> band(std::initializer_list<int> first8)
{
    // The seeded bands repeat one pattern in the four quadrants.
    QList<int> values;
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        for (int v : first8)
            values.append(v == 0 ? 0 : v + quadrant * 10);
    }
    return values;
}

} // namespace

// The name becomes the test-name suffix through the lambda at the instantiation.
struct AgeCase
{
    const char *name;
    int bornYearsAgo;
    QList<int> expected;
};

class ChartPlanByAge : public ChartFixture, public ::testing::WithParamInterface<AgeCase>
{
};

TEST_P(ChartPlanByAge, MissingPlanRow_IsMadeFromTheAgeBand)
{
    const AgeCase &c = GetParam();
    // The birth date is December 31 of the year bornYearsAgo back.
    const qlonglong patId = addPatient(QDate(today().year() - c.bornYearsAgo, 12, 31));
    auto chart = controllerFor(patId);
    chart->FormCreate();
    ASSERT_EQ(planRows(patId), 1);
    EXPECT_EQ(storedPlan(db.conn(), patId), c.expected);
    // The new row has an empty PlanName, Posted and Checked both 0, and the chart's own PatNo.
    EXPECT_EQ(db.conn().scalar(QStringLiteral("Select PlanName || '|' || Posted || '|' || Checked"
                                              " || '|' || PatNo From PatPlans Where PatID=:P"),
                               {{"P", patId}}).toString(),
              QStringLiteral("|0|0|%1").arg(chart->ChartPatNo()));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
}

// The 250-year case falls outside every band, so all 32 columns hold 0.
INSTANTIATE_TEST_SUITE_P(
    Ages, ChartPlanByAge,
    ::testing::Values(
        AgeCase{"BornThisYear_CountsAs18", 0, band({11, 12, 13, 14, 15, 16, 17, 18})},
        AgeCase{"OneYearOld_CountsAs18", 1, band({11, 12, 13, 14, 15, 16, 17, 18})},
        AgeCase{"Two_MilkTeeth", 2, band({51, 52, 53, 54, 55, 0, 0, 0})},
        AgeCase{"Five_UpperEndOfTheBand", 5, band({51, 52, 53, 54, 55, 0, 0, 0})},
        AgeCase{"Eight_Mixed", 8, band({11, 12, 53, 54, 55, 16, 0, 0})},
        AgeCase{"Thirteen_Permanent", 13, band({11, 12, 13, 14, 15, 16, 17, 18})},
        AgeCase{"NoBand_AllMissing", 250, QList<int>(32, 0)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChartFixture, OpeningTwice_MakesOnePlanRow)
{
    const qlonglong patId = addPatient(QDate(1990, 1, 1));
    // The first controller creates the plan row. The second, on the same patient, must find it and
    // not add another.
    controllerFor(patId)->FormCreate();
    auto second = controllerFor(patId);
    second->FormCreate();
    EXPECT_TRUE(second->DentalCharts());
    EXPECT_EQ(planRows(patId), 1);
}

TEST_F(ChartFixture, MissingBirthDate_WithAPlanRow_StillRebuildsTheChart)
{
    const qlonglong patId = addPatient(QVariant());
    // Dent15 holds milk 55, Dent16 holds 16, and every other column is null.
    db.conn().exec(
        QStringLiteral("Insert Into PatPlans (PatID, Dent15, Dent16) Values (:P, 55, 16)"),
        {{"P", patId}});
    auto chart = controllerFor(patId);
    ASSERT_TRUE(chart->DentalCharts());
    // A position whose column holds a milk tooth shows that milk tooth, with the permanent picture
    // faded to Brightness 200 and its caption hidden. A position holding its own number stays at
    // Brightness 0.
    EXPECT_EQ(tooth(*chart, 15)->Brightness, 200);
    EXPECT_FALSE(tooth(*chart, 15)->CaptionShow);
    EXPECT_TRUE(tooth(*chart, 55)->isVisible());
    EXPECT_EQ(tooth(*chart, 16)->Brightness, 0);
    EXPECT_EQ(tooth(*chart, 11)->Brightness, 200) << "Null counts as missing";
    EXPECT_TRUE(tooth(*chart, 11)->isVisible());
    EXPECT_FALSE(tooth(*chart, 51)->isVisible());
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(ChartFixture, MissingBirthDate_WithoutAPlanRow_SaysSoAndMakesNone)
{
    // Birth date given as an empty string and no plan row; the previous test uses a null value and
    // a plan row.
    const qlonglong patId = addPatient(QString());
    auto chart = controllerFor(patId);
    EXPECT_TRUE(chart->DentalCharts());
    EXPECT_EQ(planRows(patId), 0);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("birth date")));
    // The chart drawing stays as loaded, with nothing faded, since no plan applies.
    EXPECT_EQ(tooth(*chart, 11)->Brightness, 0) << "the drawing stays as loaded";
}

// The formulas said it only when nothing had said it in this chart yet: after the opening's
// message, "Missing", "Permanent" and "Milk" did nothing without a word.
TEST_F(ChartFixture, MissingBirthDate_EachFormulaSaysWhyItCannotAct)
{
    const qlonglong patId = addPatient(QString());
    auto chart = controllerFor(patId);
    chart->FormCreate();
    EXPECT_TRUE(chart->DentalCharts());
    ASSERT_EQ(prompts.messages.size(), 1) << "the opening says it once";
    CanvasModel &canvas = chart->canvas();
    canvas.SelectShapeByCode(canvas.GetShapeByName(QStringLiteral("D11"))->ShapeId, true);

    // n0 is run twice, so a formula that has already spoken must speak again on the next try.
    for (const char *formula : {"n0", "n1", "n2", "n0"}) {
        prompts.messages.clear();
        chart->PopUpClick(QLatin1String(formula), 0);
        ASSERT_EQ(prompts.messages.size(), 1) << formula;
        EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("no birth date")))
            << prompts.messages[0].toStdString();
    }
    EXPECT_EQ(planRows(patId), 0);
}

TEST_F(ChartFixture, Drawing_IsReadFromTheProgramFolder_AndAMissingOneIsReported)
{
    const qlonglong patId = addPatient(QDate(1990, 1, 1));
    // The trailing slash makes the default drawing path db.filePath("Data.idx"); no setDrawingFile
    // call overrides it here.
    LoginContext::instance().AppFolder = db.dir().path() + QLatin1Char('/');
    ChartController chart(db.conn());
    chart.setToday(today());
    chart.takePatient(patient(patId));
    EXPECT_EQ(chart.drawingFile(), db.filePath(QStringLiteral("Data.idx")));

    EXPECT_FALSE(chart.DentalCharts());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(
        prompts.messages[0].startsWith(QStringLiteral("The chart drawing cannot be loaded")));
    EXPECT_EQ(planRows(patId), 0);

    // A good file at the same path loads on the next rebuild, with no new message.
    QFile::copy(generatedDrawingFile(), db.filePath(QStringLiteral("Data.idx")));
    EXPECT_TRUE(chart.DentalCharts());
    EXPECT_NE(chart.canvas().GetShapeByName(QStringLiteral("D11")), nullptr);
    EXPECT_EQ(prompts.messages.size(), 1);

    // Replacing the file with 100 bytes of junk makes the load fail with a second message, while
    // the earlier drawing stays in the canvas.
    QFile junk(db.filePath(QStringLiteral("Data.idx")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write(QByteArray(100, 'x'));
    junk.close();
    EXPECT_FALSE(chart.DentalCharts());
    EXPECT_EQ(prompts.messages.size(), 2);
    EXPECT_NE(chart.canvas().GetShapeByName(QStringLiteral("D11")), nullptr)
        << "a failed load keeps the drawing";
    LoginContext::reset();
}

TEST_F(ChartFixture, DrawingThatLacksShapes_IsReportedOnce)
{
    ChartDrawing d = ChartDrawingBuilder::build();
    // Drops the template shape named c0u, then saves the drawing to a separate file.
    std::erase_if(d.MyShapes, [](const auto &s) { return s->Name == QLatin1String("c0u"); });
    const QString file = db.filePath(QStringLiteral("Partial.idx"));
    ASSERT_TRUE(d.SaveToFileold(file));
    auto chart = controllerFor(addPatient(QDate(1990, 1, 1)));
    chart->setDrawingFile(file);
    // Two rebuilds but one message: the missing template is reported once and kept in
    // drawingProblems.
    EXPECT_TRUE(chart->DentalCharts());
    EXPECT_TRUE(chart->DentalCharts());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("no template c0u")));
    EXPECT_EQ(chart->drawingProblems(), QStringList{QStringLiteral("no template c0u")});
}

TEST_F(ChartFixture, Rebuild_HidesTheEditLayerAndZoomsToTheViewHeight)
{
    auto chart = controllerFor(addPatient(QDate(1990, 1, 1)));
    chart->setViewHeight(900);
    ASSERT_TRUE(chart->DentalCharts());
    CanvasModel &canvas = chart->canvas();
    // The zoom follows the view height; 900 gives 1.5 for the generated drawing.
    EXPECT_DOUBLE_EQ(canvas.zoom(), 1.5);
    EXPECT_FALSE(canvas.isLayerVisible(canvas.GetLayerIdByName(QStringLiteral("Edit"))));
    EXPECT_EQ(canvas.drawing().CurrentLayerId, canvas.GetLayerIdByName(QStringLiteral("Treat")));
}

TEST_F(ChartFixture, Formulas_ChangeThePlanAndTheTeeth_InSelectionOrder)
{
    // An eight-year-old has a mixed plan, with milk teeth at positions 13, 14 and 15.
    const qlonglong patId = addPatient(QDate(today().year() - 8, 1, 1)); // mixed: 53, 54, 55
    auto chart = controllerFor(patId);
    ASSERT_TRUE(chart->DentalCharts());
    CanvasModel &canvas = chart->canvas();
    // Clears the selection, then selects the named shapes one by one in the order given.
    auto select = [&](std::initializer_list<const char *> names) {
        canvas.DeSelectedAllShapesByCode();
        for (const char *name : names)
            canvas.SelectShapeByCode(canvas.GetShapeByName(QLatin1String(name))->ShapeId, false);
    };
    auto column = [&](int position) {
        return storedPlan(db.conn(), patId).at(ToothPositions::permanent().indexOf(position));
    };

    // Missing: the tooth and its milk twin go at once, the column holds 0.
    select({"D11", "D55", "am"});
    chart->MisDents();
    EXPECT_EQ(column(11), 0);
    EXPECT_EQ(column(15), 0);
    EXPECT_FALSE(tooth(*chart, 11)->isVisible());
    EXPECT_FALSE(tooth(*chart, 55)->isVisible());
    EXPECT_EQ(canvas.GetShapeByName(QStringLiteral("am"))->Tag, 0) << "not a tooth: untouched";

    // Milk: only where a twin exists; the permanent picture fades behind it.
    select({"D16", "D14"});
    chart->MilkDents();
    EXPECT_EQ(column(16), 16);
    EXPECT_EQ(column(14), 54);

    // Permanent, chosen on the milk tooth shown at the position.
    select({"D53"});
    chart->PermDents();
    EXPECT_EQ(column(13), 13);
    EXPECT_EQ(tooth(*chart, 13)->Brightness, 0);
    EXPECT_FALSE(tooth(*chart, 53)->isVisible());

    // The next rebuild shows what the plan says.
    ASSERT_TRUE(chart->DentalCharts());
    EXPECT_TRUE(tooth(*chart, 11)->isVisible());
    EXPECT_EQ(tooth(*chart, 11)->Brightness, 200);
    EXPECT_TRUE(tooth(*chart, 54)->isVisible());
    EXPECT_EQ(tooth(*chart, 14)->Brightness, 200);
    EXPECT_EQ(tooth(*chart, 16)->Brightness, 0);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// Money as the rest of the program shows it: plain decimal text, no trailing zeros.
TEST_F(ChartFixture, Balances_ComeFromThePatientsSummary)
{
    const qlonglong patId = addPatient(QDate(1990, 1, 1));
    // The ClrNDX 0 line counts toward balnew and the ClrNDX 3 line toward balold; balall is their
    // sum, 150.5.
    db.conn().exec(
        QStringLiteral("Insert Into Edit (PatID, TotalPrice, ClrNDX) Values (:P, 120.5, 0)"),
        {{"P", patId}});
    db.conn().exec(
        QStringLiteral("Insert Into Edit (PatID, TotalPrice, ClrNDX) Values (:P, 30, 3)"),
        {{"P", patId}});
    auto chart = controllerFor(patId);
    ASSERT_TRUE(chart->DentalCharts());
    // The decimal point comes from the default QLocale, so 120.5 reads "120,5" under a locale that
    // uses a comma.
    const QString point = QLocale().decimalPoint();
    EXPECT_EQ(chart->balances().balnew, QStringLiteral("120") + point + QStringLiteral("5"));
    EXPECT_EQ(chart->balances().balold, QStringLiteral("30"));
    EXPECT_EQ(chart->balances().balall, QStringLiteral("150") + point + QStringLiteral("5"));
}

TEST_F(ChartFixture, Shades_AreTheNonEmptyColourKeysOfMainIni)
{
    QFile ini(db.filePath(QStringLiteral("Main.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The empty Color1 value is skipped. Color75 is kept while Color76 is left out.
    ini.write("[Color]\r\nColor0=A1\r\nColor1=\r\nColor5=B2\r\nColor75=C3\r\nColor76=X\r\n");
    ini.close();
    EXPECT_EQ(ChartController::shadesFromIni(db.dir().path()),
              (QStringList{QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("C3")}));
}
