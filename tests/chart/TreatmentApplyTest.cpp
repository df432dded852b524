/*
 * Checks that applying a catalogue item from the chart's treatment menu stores exactly one line in
 * the Edit table and puts one locked copy of the item's template on the "Treat" layer for each
 * treated tooth. The parameterised test drives each case along the same path: surface and tooth
 * clicks set the chart inputs, select() picks the teeth, and PopUpClick applies the item. The
 * stored row and the copies are then checked against the case. Further tests pin the static tables
 * of states, buttons and arch ranges, and show how FillMenus filters the catalogue by price list.
 * The rest cover failures that must store nothing or undo what was drawn.
 */
#include "TreatmentFixture.h"

#include "chart/ArchRanges.h"
#include "chart/drawing/ChartDrawingBuilder.h"
#include "chart/SurfaceMasks.h"
#include "chart/TreatmentApplier.h"
#include "treatment/TreatmentLines.h"
#include "treatment/TreatmentMenus.h"
#include "chart/file/TMyImage.h"

// Where a copy must lie on its tooth, in drawing units.
enum class Fit {
    ToothWidth, // the tooth's left and right, the template's band (pasted 4 down)
    Bridge,     // 5 beyond each side of the tooth, so that the units join
    Surface,    // the filling icon under an upper tooth's biting edge / in a lower tooth's column
    Template,   // where the template lies, pasted 4 right and 4 down (root canals)
    Beside,     // 10 right of the tooth's left, 5 up from the pasted place, its own width
    BesideFit,  // the tooth's width, 5 up from the pasted place (radiographs)
};

// One row of the parameterised table. The fields follow the aggregate initialisers of
// INSTANTIATE_TEST_SUITE_P in order, so adding a field means touching every case.
struct ApplyCase
{
    const char *name;
    const char *code;       // as the catalogue stores it
    QList<int> selected;
    // Value for the chart's range box. When it is on, the teeth along one arch between PrevTooth
    // and LastTooth are treated instead of the selection alone.
    bool range;
    // Teeth clicked before selecting, to fill the chart's PrevTooth and LastTooth; 0 means no
    // click.
    int prevTooth;
    int lastTooth;
    // Surface selector shapes clicked first. Their bits combine into the stored mask, so "am" and
    // "ad" give 5.
    QList<const char *> surfacesOn;
    // Treatment state index. It picks the colour through TreatmentMenus::colorOf and fills the
    // three state index columns.
    int state;
    QList<int> teeth;       // that get a copy, in order
    // Code expected in the stored line, which can differ from the clicked code: "F1" is stored as
    // "f0".
    const char *storedCode;
    // Expected value of the QurtOfCircle column, the combined surface bits.
    int mask;
    QStringList templates;  // per copy
    // Picks the placement rule that each copy's bounding box is checked against.
    Fit fit;
};

// Makes gtest print only the case name for a failing parameter instead of the raw bytes of the
// struct.
void PrintTo(const ApplyCase &c, std::ostream *os) { *os << c.name; }

class TreatmentApply : public TreatmentFixture, public ::testing::WithParamInterface<ApplyCase>
{
};

// Runs one ApplyCase with its inputs set in a fixed order: surface clicks, then range and state,
// then the two tooth clicks that set PrevTooth and LastTooth, and the selection last. Brightness
// is read before applying so that the non-extraction cases can prove it was left unchanged.
TEST_P(TreatmentApply, StoresOneLine_AndPutsACopyOnEveryTooth)
{
    const ApplyCase &c = GetParam();
    const qlonglong itemId = addItem(QLatin1String(c.code), 37.5);
    // This is an ASSERT because a selector that fails to toggle would give the wrong mask for the
    // rest of the case.
    for (const char *selector : c.surfacesOn)
        ASSERT_TRUE(chart->clickTooth(shape(QLatin1String(selector))));
    chart->inputs().range = c.range;
    chart->inputs().state = c.state;
    if (c.prevTooth)
        chart->clickTooth(tooth(c.prevTooth));
    if (c.lastTooth)
        chart->clickTooth(tooth(c.lastTooth));
    select(c.selected);
    const QList<int> brightnessBefore = [&] {
        QList<int> b;
        for (int t : c.teeth)
            b.append(dynamic_cast<TMyImage *>(tooth(t))->Brightness);
        return b;
    }();

    // The result carries the new line's key (0 when nothing was stored), the treated teeth in
    // order, and the copies drawn.
    const TreatmentApplier::Result r = chart->PopUpClick(QLatin1String(c.code), itemId);

    // Any prompt here means a template or tooth was skipped, so its text is printed with the
    // failure.
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    ASSERT_GT(r.lineId, 0);
    EXPECT_EQ(r.teeth, c.teeth);
    EXPECT_EQ(lineCount(), 1);
    const qint32 color = TreatmentMenus::colorOf(c.state);
    const auto row = line(r.lineId);
    QString dentName;
    // DentName holds each tooth followed by a dash, so {13, 12, 11} gives "13-12-11-".
    for (int t : c.teeth)
        dentName += QString::number(t) + QLatin1Char('-');
    EXPECT_EQ(row["DentName"].toString(), dentName);
    EXPECT_EQ(row["DentCount"].toInt(), c.teeth.size());
    // Price stays per tooth while the totals scale with the tooth count. Three teeth give a
    // TotalPrice of 112.5 and, since addItem always stores Units 2, a TotalUnits of 6.
    EXPECT_DOUBLE_EQ(row["Price"].toDouble(), 37.5);
    EXPECT_DOUBLE_EQ(row["TotalPrice"].toDouble(), 37.5 * c.teeth.size());
    EXPECT_DOUBLE_EQ(row["TotalUnits"].toDouble(), 2.0 * c.teeth.size());
    EXPECT_EQ(row["Code"].toString(), QLatin1String(c.storedCode));
    EXPECT_EQ(row["QurtOfCircle"].toInt(), c.mask);
    // The state index goes into all three index columns, and its colour into both the TF and TR
    // colour columns.
    for (const char *col : {"ClrNDX", "TfClrNDX", "TrClrNDX"})
        EXPECT_EQ(row[col].toInt(), c.state) << col;
    for (const char *col : {"TFClr", "TRClr"})
        EXPECT_EQ(row[col].toInt(), color) << col;
    // 33023 and Hach 6 are the Clr and Hach defaults of addItem, carried over from the catalogue
    // row.
    for (const char *col : {"MasterClr", "Clr", "Hclr"})
        EXPECT_EQ(row[col].toInt(), 33023) << col;
    EXPECT_EQ(row["Hach"].toInt(), 6);
    EXPECT_EQ(row["MainID"].toLongLong(), itemId);
    // Main, Sub1 and Sub2 come from the catalogue row's Main, sub1 and No columns as addItem wrote
    // them. The patient, date, plan and shade come from the fixture's SetUp.
    EXPECT_EQ(row["Main"].toString(), QStringLiteral("Group"));
    EXPECT_EQ(row["Sub1"].toString(), QStringLiteral("Item ") + QLatin1String(c.code));
    EXPECT_EQ(row["Sub2"].toString(), QStringLiteral("N-") + QLatin1String(c.code));
    EXPECT_EQ(row["PatID"].toLongLong(), patId);
    EXPECT_EQ(row["PatNo"].toLongLong(), 901);
    EXPECT_EQ(row["patname"].toString(), QStringLiteral("Omar Said"));
    EXPECT_EQ(row["Date"].toString(), QStringLiteral("2024-05-07"));
    EXPECT_EQ(row["Plan"].toString(), QStringLiteral("Dr. Amal"));
    EXPECT_EQ(row["MatColor"].toString(), QStringLiteral("A2"));
    EXPECT_EQ(row["Posted"].toInt(), 0);
    EXPECT_EQ(row["Checked"].toInt(), 0);
    // Matches the form built by TreatmentLines::objectName: stored code, underscore, short date,
    // underscore, item name.
    EXPECT_TRUE(row["ObjectName"].toString().startsWith(QLatin1String(c.storedCode) + '_'));
    EXPECT_TRUE(row["LeftTop"].isNull());

    // Every copy is the line's, on its tooth, in its colours; nothing else came onto "Treat".
    const QList<TMyShape *> copies = treatShapes();
    // The layer holds nothing but the copies, so its size must equal the tooth count.
    ASSERT_EQ(copies.size(), c.teeth.size());
    // Comparing whole lists also proves that the drawing order matches the result's order.
    EXPECT_EQ(copies, r.copies);
    for (int i = 0; i < copies.size(); ++i) {
        const TMyShape *copy = copies[i];
        const int t = c.teeth[i];
        const std::string what = std::string(c.name) + " copy on " + std::to_string(t);
        // Copies are tied to their line by both name and tag: a line keyed 7 gives the name
        // "treat7" and the tag 7.
        EXPECT_EQ(copy->Name, QStringLiteral("treat%1").arg(r.lineId)) << what;
        EXPECT_EQ(copy->Tag, r.lineId) << what;
        EXPECT_TRUE(copy->isLocked()) << what;
        EXPECT_TRUE(copy->HotShow) << what;
        // The pen takes the state's colour, while the fill and the gradient end take the catalogue
        // colour.
        EXPECT_EQ(copy->Pen.Color, color) << what;
        EXPECT_EQ(copy->Brush.Color, 33023) << what;
        EXPECT_EQ(copy->ColorEnd, 33023) << what;
        EXPECT_EQ(copy->ColorBegin, 0xFFFFFF) << what;
        EXPECT_EQ(copy->Brush.Style, 1) << what;
        EXPECT_EQ(copy->GradientStyle, 0) << what;
        // The caption ends with a dash and the item name. Its date part is checked in
        // CopyCaption_HasTheSameDateWhenAppliedAndWhenDrawnAgain.
        EXPECT_TRUE(copy->Caption.endsWith(QStringLiteral("-Item ") + QLatin1String(c.code)));

        const TMyShape *source = shape(c.templates[i]);
        ASSERT_NE(source, nullptr) << c.templates[i].toStdString();
        // from is where a plain paste of the template lands, 4 right and 4 down of it. Example: a
        // template box of (50, 196, 20, 30) gives from = (54, 200, 20, 30). With a tooth box of
        // (100, 60, 40, 80), ToothWidth expects (100, 200, 40, 30), Bridge (95, 200, 50, 30),
        // Beside (110, 195, 20, 30) and BesideFit (100, 195, 40, 30).
        const QRectF from = ShapeGeometry::boundingRect(*source).translated(4, 4);
        const QRectF box = ShapeGeometry::boundingRect(*copy);
        const QRectF toothBox = ChartDrawingBuilder::toothBox(t);
        QRectF expected;
        switch (c.fit) {
        case Fit::ToothWidth:
            expected = QRectF(toothBox.left(), from.top(), toothBox.width(), from.height());
            break;
        case Fit::Bridge:
            expected = QRectF(toothBox.left() - 5, from.top(), toothBox.width() + 10,
                              from.height());
            break;
        case Fit::Surface:
            // Upper teeth, numbered up to 28, hang the icon from the bottom edge of the tooth box;
            // lower teeth keep the template's pasted top. With the tooth box of the example above,
            // tooth 16 expects (100, 140, 20, 30).
            expected = QRectF(QPointF(toothBox.left(), t <= 28 ? toothBox.bottom() : from.top()),
                              from.size());
            break;
        case Fit::Template:
            expected = from;
            break;
        case Fit::Beside:
            expected = QRectF(QPointF(toothBox.left() + 10, from.top() - 5), from.size());
            break;
        case Fit::BesideFit:
            expected = QRectF(toothBox.left(), from.top() - 5, toothBox.width(), from.height());
            break;
        }
        // The 0.01 tolerance allows for rounding, since the fixture's 1.35 zoom makes displayed
        // and drawing units differ.
        EXPECT_NEAR(box.left(), expected.left(), 0.01) << what;
        EXPECT_NEAR(box.top(), expected.top(), 0.01) << what;
        EXPECT_NEAR(box.right(), expected.right(), 0.01) << what;
        EXPECT_NEAR(box.bottom(), expected.bottom(), 0.01) << what;
        // In the tooth's own jaw.
        EXPECT_EQ(box.center().y() < ChartDrawingBuilder::drawingHeight / 2, t <= 28) << what;

        const int brightness = dynamic_cast<TMyImage *>(tooth(t))->Brightness;
        // Only stored codes starting with 'x' count as extractions, and these set the tooth's
        // brightness to 200. Every other code must leave the value read before applying.
        const bool extraction = QLatin1String(c.storedCode).startsWith('x');
        EXPECT_EQ(brightness, extraction ? 200 : brightnessBefore[i]) << what;
    }
    // Applying must leave nothing selected on the canvas.
    EXPECT_EQ(chart->canvas().GetSelectedShapesCount(), 0);
}

// The lambda turns each case's name into the test's suffix, so names must stay unique and use only
// letters, digits and underscores. The cases cover one tooth, ranges within an arch and across the
// midline, and ranges refused because the ends lie in different jaws or the box is off. They also
// cover bridges from a selection and from the last two clicks, the surface masks 0, 5 and 31, a
// root canal typed in capitals, and where extraction, post, diagnosis and radiograph copies are
// placed.
INSTANTIATE_TEST_SUITE_P(
    Applications, TreatmentApply,
    ::testing::Values(
        ApplyCase{"OneTooth", "c0", {36}, false, 0, 0, {}, 0, {36}, "c0", 0, {"c0d"},
                  Fit::ToothWidth},
        ApplyCase{"Range13To11", "c0", {11}, true, 13, 11, {}, 0, {13, 12, 11}, "c0", 0,
                  {"c0u", "c0u", "c0u"}, Fit::ToothWidth},
        ApplyCase{"Range18To15", "c0", {15}, true, 18, 15, {}, 1, {18, 17, 16, 15}, "c0", 0,
                  {"c0u", "c0u", "c0u", "c0u"}, Fit::ToothWidth},
        ApplyCase{"RangeAcrossTheMidline", "c0", {22}, true, 12, 22, {}, 0, {12, 11, 21, 22},
                  "c0", 0, {"c0u", "c0u", "c0u", "c0u"}, Fit::ToothWidth},
        ApplyCase{"RangeOnTheLowerJaw", "c0", {31}, true, 43, 31, {}, 0, {43, 42, 41, 31},
                  "c0", 0, {"c0d", "c0d", "c0d", "c0d"}, Fit::ToothWidth},
        ApplyCase{"RangeWithAToothOfTheOtherJaw_TreatsTheSelectedToothAlone", "c0", {13}, true,
                  43, 13, {}, 0, {13}, "c0", 0, {"c0u"}, Fit::ToothWidth},
        ApplyCase{"RangeBoxOff_TreatsTheSelectedToothAlone", "c0", {11}, false, 13, 11, {}, 0,
                  {11}, "c0", 0, {"c0u"}, Fit::ToothWidth},
        ApplyCase{"BridgeOfThreeSelectedTeeth_InSelectionOrder", "b0", {26, 24, 25}, false, 0, 0,
                  {}, 1, {26, 24, 25}, "b0", 0, {"b0u", "b0u", "b0u"}, Fit::Bridge},
        ApplyCase{"BridgeFromOneTooth_TakesTheRangeWithoutTheBox", "b0", {44}, false, 46, 44, {},
                  0, {46, 45, 44}, "b0", 0, {"b0d", "b0d", "b0d"}, Fit::Bridge},
        ApplyCase{"SurfacesMiddleAndDistal_Mask5", "a0", {16, 46}, false, 0, 0, {"am", "ad"}, 0,
                  {16, 46}, "a0", 5, {"a5", "a5"}, Fit::Surface},
        ApplyCase{"EverySurface_Mask31", "a0", {24}, false, 0, 0, {"am", "au", "ad", "ar", "al"},
                  5, {24}, "a0", 31, {"a31"}, Fit::Surface},
        ApplyCase{"NoSurface_Mask0", "a0", {33}, false, 0, 0, {}, 0, {33}, "a0", 0, {"a0"},
                  Fit::Surface},
        ApplyCase{"RootCanalCodedF1InCapitals", "F1", {36, 11}, false, 0, 0, {}, 2, {36, 11},
                  "f0", 0, {"f0361d", "f0111u"}, Fit::Template},
        ApplyCase{"Extraction_FadesTheTooth", "x0", {48}, false, 0, 0, {}, 3, {48}, "x0", 0,
                  {"x0d"}, Fit::ToothWidth},
        ApplyCase{"Post_BesideTheToothsCorner", "h1", {14}, false, 0, 0, {}, 4, {14}, "h1", 0,
                  {"h1u"}, Fit::Beside},
        ApplyCase{"Diagnosis_BesideTheToothsCorner", "r0", {37}, false, 0, 0, {}, 5, {37}, "r0",
                  0, {"r0d"}, Fit::Beside},
        ApplyCase{"Radiograph_ToothWidthAnd5Up", "y0", {21}, false, 0, 0, {}, 2, {21}, "y0", 0,
                  {"y0u"}, Fit::BesideFit}),
    [](const auto &info) { return std::string(info.param.name); });

// Pins the order and contents of the state table (name, caption, index, colour), where each
// state's index equals its position, and the order of the buttons' menu codes. menuCodeOf maps a
// button's name to its menu code.
TEST(TreatmentTables, StatesAndButtons_CarryTheirCaptionsColoursAndMenuCodes)
{
    const QList<std::tuple<QString, QString, int, qint32>> states = {
        {"OptClr0", "Owner", 0, 255},          {"OptClr1", "Other", 1, 16711680},
        {"OptClr2", "Futuer Plan1", 2, 32768}, {"OptClr3", "Old", 3, 128},
        {"OptClr4", "2", 4, 65280},            {"OptClr5", "3", 5, 8421376}};
    ASSERT_EQ(TreatmentMenus::states().size(), states.size());
    for (int i = 0; i < states.size(); ++i) {
        const auto &s = TreatmentMenus::states()[i];
        EXPECT_EQ(QLatin1String(s.name), std::get<0>(states[i]));
        EXPECT_EQ(QString::fromUtf8(s.caption), std::get<1>(states[i]));
        EXPECT_EQ(s.state, std::get<2>(states[i]));
        EXPECT_EQ(s.color, std::get<3>(states[i]));
    }
    QStringList codes;
    for (const auto &b : TreatmentMenus::buttons())
        codes << QLatin1String(b.menuCode);
    EXPECT_EQ(codes.join(','), QStringLiteral("a0,b0,c0,d0,e0,f0,h0,i0,j0,s0,p0,m0,x0,v0,r0,n0,"
                                              "y0,l0"));
    EXPECT_EQ(TreatmentMenus::menuCodeOf(QStringLiteral("CmdM")), QStringLiteral("s0"));
    EXPECT_EQ(TreatmentMenus::menuCodeOf(QStringLiteral("RzMenuButton1")), QStringLiteral("y0"));
}

// range(a, b) starts at b and walks to a along one arch, crossing the midline inside that arch. So
// (28, 11) gives 11 and then 21 to 28, and (38, 48) gives the whole lower arch of 16 teeth. Ends
// in different jaws, or tooth numbers such as 0 or 51, give an empty list.
TEST(TreatmentTables, ArchRanges_RunAlongOneArchOnly)
{
    EXPECT_EQ(ArchRanges::range(11, 13), QList<int>({13, 12, 11}));
    EXPECT_EQ(ArchRanges::range(28, 11), QList<int>({11, 21, 22, 23, 24, 25, 26, 27, 28}));
    EXPECT_EQ(ArchRanges::range(38, 48).size(), 16);
    EXPECT_EQ(ArchRanges::range(36, 36), QList<int>({36}));
    EXPECT_TRUE(ArchRanges::range(13, 43).isEmpty());
    EXPECT_TRUE(ArchRanges::range(43, 13).isEmpty());
    EXPECT_TRUE(ArchRanges::range(11, 0).isEmpty());
    EXPECT_TRUE(ArchRanges::range(11, 51).isEmpty());
}

// Only items of the patient's price list and of the clicked menu code are offered, sorted by VerNo
// before key. The item with VerNo 2 was added first but comes second. The c0 item of the other
// list and the b0 item are left out. The caption comes from sub1 and the hint from the code.
TEST_F(TreatmentFixture, Menu_OffersTheItemsOfThePatientsList_ByIndexThenKey)
{
    const qlonglong second = addItem(QStringLiteral("c0"), 10, 1, 1, QString(), priceList, 2);
    const qlonglong first = addItem(QStringLiteral("c0"), 10, 1, 1, QString(), priceList, 1);
    addItem(QStringLiteral("c0"), 10, 1, 1, QString(), QStringLiteral("Other list"), 0);
    addItem(QStringLiteral("b0"), 10, 1, 1, QString(), priceList, 0);
    const QList<TreatmentMenus::Item> items = chart->FillMenus(QStringLiteral("c0"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].tag, first);
    EXPECT_EQ(items[1].tag, second);
    EXPECT_EQ(items[0].caption, QStringLiteral("Item c0"));
    EXPECT_EQ(items[0].hint, QStringLiteral("c0"));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// Opening a chart for another patient must not change the first chart's list. The second item goes
// into the base list, which the other patient sees, while the listed item never reaches that
// patient.
TEST_F(TreatmentFixture, Menu_KeepsToItsChartsPatientsList_WhenAnotherChartOpens)
{
    const qlonglong listed = addItem(QStringLiteral("c0"), 10);
    addItem(QStringLiteral("c0"), 10, 1, 1, QString(), QString());
    const auto other = controllerFor(addPatient(QDate(1980, 1, 1)));
    for (const TreatmentMenus::Item &item : other->FillMenus(QStringLiteral("c0")))
        EXPECT_NE(item.tag, listed); // the other patient has the base list
    const QList<TreatmentMenus::Item> items = chart->FillMenus(QStringLiteral("c0"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].tag, listed);
}

TEST_F(TreatmentFixture, Menu_OfThePatientWithoutAList_OffersTheBaseListStoredNullOrEmpty)
{
    // Every catalogue row is removed first, so only the rows of this test count.
    db.conn().exec(QStringLiteral("Delete From MainEdit"));
    const qlonglong empty = addItem(QStringLiteral("x0"), 10, 1, 1, QString(), QString(), 1);
    const qlonglong null = addItem(QStringLiteral("x0"), 10, 1, 1, QString(), QVariant(), 2);
    addItem(QStringLiteral("x0"), 10, 1, 1, QString(), priceList, 3);
    // With Sub2 cleared, the chart offers base-list rows whether their list is stored as an empty
    // string or as NULL, still ordered by VerNo, and leaves out the row of the named list.
    ChartPatient p = chart->patient();
    p.Sub2.clear();
    chart->takePatient(p);
    const QList<TreatmentMenus::Item> items = chart->FillMenus(QStringLiteral("x0"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].tag, empty);
    EXPECT_EQ(items[1].tag, null);
}

// The catalogue row has a null price, colour and hach, and its units are nulled after addItem
// wrote 2. The stored line must still get a price of 0 rather than NULL, zero totals and units,
// Clr 255 and Hach 1, and its copy a fill of 255.
TEST_F(TreatmentFixture, EmptyCatalogueValues_AreStoredAsZeroPriceAndDefaultColours)
{
    const qlonglong itemId = addItem(QStringLiteral("c0"), QVariant(), QVariant(), QVariant());
    db.conn().exec(QStringLiteral("Update MainEdit Set Units = Null Where ID = :ID"),
                   {{"ID", itemId}});
    select({11, 12});
    const auto r = chart->PopUpClick(QStringLiteral("c0"), itemId);
    ASSERT_GT(r.lineId, 0);
    const auto row = line(r.lineId);
    EXPECT_EQ(row["Price"].toDouble(), 0.0);
    EXPECT_FALSE(row["Price"].isNull());
    EXPECT_EQ(row["TotalPrice"].toDouble(), 0.0);
    EXPECT_EQ(row["Units"].toDouble(), 0.0);
    EXPECT_EQ(row["Clr"].toInt(), 255);
    EXPECT_EQ(row["Hach"].toInt(), 1);
    EXPECT_EQ(r.copies[0]->Brush.Color, 255);
}

// The row keyed 5000 is inserted and removed again, and a row keyed 100 is kept. The new line's
// key must therefore be the one the database assigned on insert, which is looked up here by its
// code.
TEST_F(TreatmentFixture, LineKey_ComesFromTheEngine_NotFromTheLargestKey)
{
    // A later line of another patient with the same teeth, and a larger key already used.
    db.conn().exec(QStringLiteral("Insert Into Edit (ID, PatID, DentName) Values (5000, :P, "
                                  "'11-')"), {{"P", patId}});
    db.conn().exec(QStringLiteral("Delete From Edit Where ID = 5000"));
    db.conn().exec(QStringLiteral("Insert Into Edit (ID, PatID, DentName) Values (100, :P, "
                                  "'11-')"), {{"P", patId}});
    const qlonglong itemId = addItem(QStringLiteral("c0"), 10);
    select({11});
    const auto r = chart->PopUpClick(QStringLiteral("c0"), itemId);
    EXPECT_EQ(r.lineId, db.conn().scalar(QStringLiteral("Select ID From Edit Where Code = 'c0'"))
                            .toLongLong());
    EXPECT_NE(r.lineId, 100);
}

// Only the lower template is renamed. Teeth 41 and 42 are skipped with a single message between
// them, while 11 and 21 are treated and stored in selection order.
TEST_F(TreatmentFixture, SaysEachMissingTemplateOnce_AndTreatsTheOtherTeeth)
{
    const qlonglong itemId = addItem(QStringLiteral("c0"), 10);
    shape(QStringLiteral("c0d"))->Name = QStringLiteral("gone");
    select({11, 41, 42, 21});
    const auto r = chart->PopUpClick(QStringLiteral("c0"), itemId);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith(
        QStringLiteral("The chart drawing has no template \"c0d\"")))
        << prompts.messages[0].toStdString();
    ASSERT_GT(r.lineId, 0);
    EXPECT_EQ(line(r.lineId)["DentName"].toString(), QStringLiteral("11-21-"));
    EXPECT_EQ(line(r.lineId)["DentCount"].toInt(), 2);
}

// Covers three ways of treating nothing. With no selection, the result is 0 and there is no
// prompt. A milk tooth plus a surface selector gives two skipped shapes and one message. A tooth
// whose only template is missing gives a message naming that template.
TEST_F(TreatmentFixture, NoToothTreated_StoresNoLine)
{
    const qlonglong itemId = addItem(QStringLiteral("c0"), 10);
    // Nothing selected: nothing happens at all.
    auto r = chart->PopUpClick(QStringLiteral("c0"), itemId);
    EXPECT_EQ(r.lineId, 0);
    EXPECT_TRUE(prompts.messages.isEmpty());

    // A milk tooth and a surface selector: no copy, no line, and the user is told.
    TMyShape *milk = shape(QStringLiteral("D55"));
    chart->canvas().SelectShapeByCode(milk->ShapeId, true);
    chart->canvas().SelectShapeByCode(shape(QStringLiteral("am"))->ShapeId, false);
    r = chart->PopUpClick(QStringLiteral("c0"), itemId);
    EXPECT_EQ(r.lineId, 0);
    EXPECT_EQ(r.skippedShapes, 2);
    EXPECT_EQ(lineCount(), 0);
    EXPECT_TRUE(treatShapes().isEmpty());
    EXPECT_EQ(prompts.messages.size(), 1);

    // Every template missing: a sentence naming the template, and nothing else, is said.
    prompts.messages.clear();
    // With c0u renamed as well, the upper tooth 11 has no template either.
    shape(QStringLiteral("c0u"))->Name = QStringLiteral("gone");
    select({11});
    r = chart->PopUpClick(QStringLiteral("c0"), itemId);
    EXPECT_EQ(lineCount(), 0);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith(
        QStringLiteral("The chart drawing has no template \"c0u\"")))
        << prompts.messages[0].toStdString();
}

// A catalogue item whose template code the drawing has no shape for: the message was the bare
// template name ("zzu"), which told the user nothing.
TEST_F(TreatmentFixture, UnknownTemplateCode_IsSaidInASentenceNamingTheTemplate)
{
    // No drawing template exists for "zz", so the lookup for the upper teeth 11 and 12 asks for
    // "zzu". The single message must quote that name and end in a full stop.
    const qlonglong itemId = addItem(QStringLiteral("zz"), 10);
    select({11, 12});
    const auto r = chart->PopUpClick(QStringLiteral("zz"), itemId);
    EXPECT_EQ(r.lineId, 0);
    EXPECT_EQ(lineCount(), 0);
    ASSERT_EQ(prompts.messages.size(), 1);
    const QString said = prompts.messages[0];
    EXPECT_NE(said, QStringLiteral("zzu"));
    EXPECT_TRUE(said.startsWith(QStringLiteral("The chart drawing has no template \"zzu\"")))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith(u'.')) << said.toStdString();
}

// The copy just applied showed the locale's short date (5/7/24 in the United States), the same
// copy drawn again from its line "07/05/2024": one treatment, two dates on hover.
TEST_F(TreatmentFixture, CopyCaption_HasTheSameDateWhenAppliedAndWhenDrawnAgain)
{
    // The default locale is saved and then forced, because captions are formatted with it. It is
    // restored before the assertions that follow the redraw, so a failure there does not leave it
    // changed for later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const qlonglong itemId = addItem(QStringLiteral("c0"), 10);
    select({11});
    const auto r = chart->PopUpClick(QStringLiteral("c0"), itemId);
    ASSERT_EQ(r.copies.size(), 1);
    const QString applied = r.copies[0]->Caption;

    // Redraws the copies from the stored lines. The copy of this line is then picked out by its
    // tag.
    chart->CmdRefreshAllClick();
    const QList<TMyShape *> drawn = [&] {
        QList<TMyShape *> copies;
        for (TMyShape *copy : treatShapes()) {
            if (copy->Tag == r.lineId)
                copies.append(copy);
        }
        return copies;
    }();
    QLocale::setDefault(before);
    ASSERT_EQ(drawn.size(), 1);
    EXPECT_EQ(applied, QStringLiteral("07/05/2024-Item c0"));
    // The redrawn caption may carry more text after the applied one, hence startsWith rather than
    // equality.
    EXPECT_TRUE(drawn[0]->Caption.startsWith(applied)) << drawn[0]->Caption.toStdString();
}

TEST_F(TreatmentFixture, FailedInsert_IsSaid_AndTakesItsCopiesAndFadingBack)
{
    // This trigger makes every insert into Edit abort.
    db.conn().exec(QStringLiteral("Create Trigger NoLines Before Insert On Edit Begin "
                                  "Select Raise(Abort, 'lines are locked'); End"));
    const qlonglong itemId = addItem(QStringLiteral("x0"), 10);
    select({46, 47});
    // The database error must reach both the result and a prompt, the copies already drawn must be
    // removed, and the two extracted teeth must get back a brightness of 0.
    const auto r = chart->PopUpClick(QStringLiteral("x0"), itemId);
    EXPECT_EQ(r.lineId, 0);
    EXPECT_TRUE(r.error.contains(QStringLiteral("lines are locked")));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("lines are locked")));
    EXPECT_TRUE(treatShapes().isEmpty());
    EXPECT_EQ(dynamic_cast<TMyImage *>(tooth(46))->Brightness, 0);
    EXPECT_EQ(dynamic_cast<TMyImage *>(tooth(47))->Brightness, 0);
}

TEST_F(TreatmentFixture, AppliedLine_CountsInTheBalances)
{
    // Two teeth at 12.25 each must give the balance shown for Money::fromMinor(24500). The second
    // line, at state 1, must leave balall at that same amount.
    const qlonglong itemId = addItem(QStringLiteral("c0"), 12.25);
    select({11, 12});
    chart->PopUpClick(QStringLiteral("c0"), itemId);
    EXPECT_EQ(chart->balances().balnew, Money::fromMinor(24500).toString());
    // Another doctor's line is owed by nobody yet.
    chart->inputs().state = 1;
    select({13});
    chart->PopUpClick(QStringLiteral("c0"), itemId);
    EXPECT_EQ(chart->balances().balall, Money::fromMinor(24500).toString());
}

TEST_F(TreatmentFixture, FormulaItems_ChangeThePlan_AndStoreNoLine)
{
    // The n0 item is clicked as "N0". Afterwards the patient's Dent16 plan value reads 0, and
    // neither a line nor a copy appears.
    const qlonglong itemId = addItem(QStringLiteral("n0"), 0);
    select({16});
    chart->PopUpClick(QStringLiteral("N0"), itemId);
    EXPECT_EQ(db.conn().scalar(QStringLiteral("Select Dent16 From PatPlans Where PatID = :P"),
                               {{"P", patId}}).toInt(), 0);
    EXPECT_EQ(lineCount(), 0);
    EXPECT_TRUE(treatShapes().isEmpty());
}

TEST_F(TreatmentFixture, Clicks_KeepTheLastTwoTeeth_AndSwitchTheSurfaces)
{
    // Each tooth click shifts LastTooth into PrevTooth. Clicking the milk tooth D55 returns false
    // and leaves both values unchanged.
    chart->clickTooth(tooth(13));
    chart->clickTooth(tooth(11));
    EXPECT_EQ(chart->inputs().LastTooth, 11);
    EXPECT_EQ(chart->inputs().PrevTooth, 13);
    EXPECT_FALSE(chart->clickTooth(shape(QStringLiteral("D55"))));
    EXPECT_EQ(chart->inputs().LastTooth, 11);

    // A surface selector click toggles the selector's Tag, its fill style and its bit in the mask.
    // With am as 1 and al as 16, both on give 17, and turning am off again gives 16.
    TMyShape *am = shape(QStringLiteral("am"));
    chart->clickTooth(am);
    EXPECT_EQ(am->Tag, 1);
    EXPECT_EQ(SurfaceMasks::mask(chart->canvas()), 1);
    chart->clickTooth(shape(QStringLiteral("al")));
    EXPECT_EQ(SurfaceMasks::mask(chart->canvas()), 17);
    chart->clickTooth(am);
    EXPECT_EQ(am->Tag, 0);
    EXPECT_EQ(am->Brush.Style, 0);
    EXPECT_EQ(SurfaceMasks::mask(chart->canvas()), 16);

    // The drawing read again keeps the surfaces the user chose.
    chart->CmdRefreshAllClick();
    EXPECT_EQ(SurfaceMasks::mask(chart->canvas()), 16);
    EXPECT_EQ(shape(QStringLiteral("al"))->Brush.Style, 1);
}

TEST(TreatmentTexts, ObjectNameAndCaption_UseTheLocalesDate)
{
    const QDate day(2024, 5, 7);
    // objectName writes the locale's short date with a two-digit year and ends in a space.
    // copyCaption puts a four-digit-year date, with the locale's separator, before a dash and the
    // name. dentName ends each tooth with a dash.
    EXPECT_EQ(TreatmentLines::objectName(QStringLiteral("c0"), day, QStringLiteral("Crown"),
                                         QLocale(QLocale::English, QLocale::UnitedKingdom)),
              QStringLiteral("c0_07/05/24_Crown "));
    EXPECT_EQ(TreatmentLines::objectName(QStringLiteral("a0"), day, QStringLiteral("X"),
                                         QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("a0_07.05.24_X "));
    EXPECT_EQ(TreatmentApplier::copyCaption(day, QStringLiteral("Crown"),
                                            QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("07/05/2024-Crown"));
    EXPECT_EQ(TreatmentApplier::copyCaption(day, QStringLiteral("Crown"),
                                            QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("07.05.2024-Crown"));
    EXPECT_EQ(TreatmentApplier::dentName({13, 12, 11}), QStringLiteral("13-12-11-"));
}
