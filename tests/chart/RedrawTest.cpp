/*
 * Checks that stored treatment lines are redrawn on the chart's "Treat" layer just as applying
 * them placed them. insert writes Edit rows, DentalCharts or the refresh commands draw them, and
 * treatShapes collects the copies. Each copy's box is compared with appliedBox, which places the
 * same template again on a fresh canvas at the same zoom. Further tests cover filtering by state,
 * skipping bad lines with a single message, and resize points stored and read back under a
 * comma-decimal locale. The last test covers count notes shown as marker captions.
 */
#include "ChartFixture.h"

#include "chart/drawing/ChartTemplates.h"
#include "chart/drawing/ShapeGeometry.h"
#include "chart/drawing/ToothPositions.h"
#include "chart/TreatmentPlacement.h"
#include "chart/TreatmentRedraw.h"

#include "chart/file/TMyImage.h"
#include "db/SqlValue.h"

#include <QLocale>

namespace {

// A stored treatment line, written with the columns the chart writes when applying.
struct Line
{
    QString code;
    QString dentName;
    // Index into penOfState, also written to ClrNDX, TfClrNDX and TrClrNDX; it must stay within 0
    // to 5.
    int state = 0;
    // Written to QurtOfCircle; a QVariant so a test can store text such as "x" that is not a
    // number.
    QVariant surfaces = 0;
    // Written to MasterClr, Clr and Hclr; when it is Null the redraw is expected to fill the copy
    // with 255.
    QVariant clr = 33023;
    // The Sub1 item text, which the expected caption is built from together with the date and the
    // note.
    QVariant sub1 = QStringLiteral("Item");
    QVariant note = QString();
};

// Pen colour written to TFClr and TRClr for each state index; a redrawn copy's Pen.Color must
// equal the entry for its line's state.
const qint32 penOfState[6] = {255, 16711680, 32768, 128, 65280, 8421376};

// One line of every code family, on both jaws, the states spread over them.
const QList<Line> &everyFamily()
{
    // Held in one static list so that every loop sees the same lines in the same order, letting
    // ids[i] pair with everyFamily()[i]; ids[13] is the milk-tooth "55-" line.
    static const QList<Line> lines = {
        {"c0", "11-12-", 0},                  // one template per jaw, two teeth
        {"C0", "31-", 1},                     // stored in capitals
        {"F1", "36-", 2},                     // per-tooth template, "f1" read as "f0"
        {"a0", "14-", 3, 5},                  // surfaces under an upper tooth
        {"a0", "45-", 4, 3},                  // ... and in a lower tooth's column
        {"b0", "13-12-11-", 5},               // bridge units
        {"h1", "21-", 0},                     // posts beside the tooth's corner
        {"r0", "22-", 1, 0, QVariant(), QVariant(), "seen"}, // Null colour and item
        {"y0", "46-", 2},
        {"z0", "17-", 3},
        {"x0", "38-", 3},                     // extraction fades the tooth
        {"m0", "23-", 4},
        {"d0", "41-", 5},
        {"c0", "55-", 0},                     // a milk tooth takes its position's template
    };
    return lines;
}

class RedrawTest : public ChartFixture
{
protected:
    // The view height is set from this factor so the chart's canvas uses the same zoom that
    // appliedBox sets on its own canvas, keeping both boxes in one scale.
    static constexpr double zoom = 1.35;

    void SetUp() override
    {
        // The fixture's own patient; insert uses this ID when no other patient is given.
        patId = addPatient(QDate(1990, 4, 2));
        chart = controllerFor(patId);
        chart->setViewHeight(ChartController::drawingHeight * zoom);
    }

    // Writes one Edit row, with fixed values for every column the tests do not vary. DentCount is
    // the number of teeth in dentName and TotalPrice is 10 per tooth. For example, "13-12-11-"
    // gives Count 3 and Total 30.
    qlonglong insert(const Line &line, qlonglong forPatient = 0)
    {
        const int dentCount = int(TreatmentRedraw::teethOf(line.dentName).size());
        db.conn().exec(
            QStringLiteral(
                "insert into Edit(PatNo,PatID,Drno,Code,Date,Main,MainID,Plan,patname,Sub1,"
                "Price,Units,MatColor,FirstDentName,LastDentName,DentCount,Sub2,QurtOfCircle,"
                "TotalPrice,TotalUnits,DentName,MasterClr,Clr,Hclr,TFClr,TRClr,ClrNDX,TfClrNDX,"
                "TrClrNDX,Hach,Note,ObjectName,Posted,Checked) values(:PatNo,:PatID,'',:Code,"
                ":Date,'Group',1,'Dr',:Name,:Sub1,10,1,'A2','','',:Count,'N1',:Surfaces,:Total,"
                ":Count,:Teeth,:Clr,:Clr,:Clr,:Pen,:Pen,:State,:State,:State,6,:Note,'',0,0)"),
            {{"PatNo", 701}, {"PatID", forPatient ? forPatient : patId}, {"Code", line.code},
             {"Date", QDate(2024, 5, 7)}, {"Name", QStringLiteral("Ann Lee")},
             {"Sub1", line.sub1}, {"Count", dentCount}, {"Surfaces", line.surfaces},
             {"Total", 10 * dentCount}, {"Teeth", line.dentName}, {"Clr", line.clr},
             {"Pen", penOfState[line.state]}, {"State", line.state}, {"Note", line.note}});
        // The new row's ID is what the drawn copies carry in Tag and in their copyName.
        return db.conn().lastInsertId();
    }

    QList<TMyShape *> treatShapes(const QString &name = {})
    {
        // Copies are told apart from the drawing's own shapes only by the Treat layer's ID.
        const qint32 layer = chart->canvas().GetLayerIdByName(QStringLiteral("Treat"));
        QList<TMyShape *> list;
        for (const auto &s : chart->canvas().drawing().MyShapes) {
            // An empty name keeps every copy on the layer; otherwise only exact name matches are
            // kept.
            if (s->LayerID == layer && (name.isEmpty() || s->Name == name))
                list.append(s.get());
        }
        return list;
    }

    // Where applying puts a copy of the line's template on a tooth: a fresh canvas on the same
    // drawing and zoom, the template pasted and placed as when the treatment is applied.
    QRectF appliedBox(const QString &code, int toothShape, int surfaces)
    {
        CanvasModel canvas;
        // A failed load is recorded but does not stop the test, so a missing template is reported
        // below instead.
        EXPECT_TRUE(canvas.LoadFromFile(generatedDrawingFile()));
        canvas.SetZoom(zoom);
        // The template depends on the tooth's position and, for surface codes, on the surfaces
        // value, so a milk tooth takes the template of its position.
        const int position = ToothPositions::positionOf(toothShape);
        const QString name = ChartTemplates::templateName(code, position, surfaces);
        TMyShape *source = canvas.GetShapeByName(name);
        // Returning an empty rectangle makes the box comparison fail for this line instead of
        // dereferencing null.
        if (!source) {
            ADD_FAILURE() << "no template " << name.toStdString();
            return {};
        }
        canvas.SelectShapeByCode(source->ShapeId, true);
        canvas.Copy();
        canvas.Paste();
        // The test relies on Paste leaving the pasted copy as the selected shape.
        TMyShape *copy = canvas.GetSelectedShape();
        // Placement runs in the Application pass with the normalised code, as applying a treatment
        // does.
        TreatmentPlacement::place(canvas, canvas.GetShapeByName(ToothPositions::shapeName(
                                              toothShape)),
                                  copy, ChartTemplates::normalisedCode(code),
                                  ChartTemplates::Pass::Application);
        return ShapeGeometry::boundingRect(*copy);
    }

    static void expectSameBox(const QRectF &actual, const QRectF &expected, const QString &what)
    {
        // Each of the four edges may differ by up to 0.001; the streamed text names the line whose
        // box differs.
        constexpr double tolerance = 1e-3;
        EXPECT_NEAR(actual.left(), expected.left(), tolerance) << what.toStdString();
        EXPECT_NEAR(actual.top(), expected.top(), tolerance) << what.toStdString();
        EXPECT_NEAR(actual.right(), expected.right(), tolerance) << what.toStdString();
        EXPECT_NEAR(actual.bottom(), expected.bottom(), tolerance) << what.toStdString();
    }

    qlonglong patId = 0;
    std::unique_ptr<ChartController> chart;
};

TEST_F(RedrawTest, EveryLineIsDrawnWhereApplyingPutIt_NamedColouredAndCaptioned)
{
    QList<qlonglong> ids;
    for (const Line &line : everyFamily())
        ids.append(insert(line));
    // A line of a second patient, which must not be drawn; the total count further down proves
    // this.
    insert({"c0", "24-", 0}, addPatient(QDate(1980, 1, 1))); // another patient's line
    ASSERT_TRUE(chart->DentalCharts());
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();

    int copies = 0;
    TMyShape *lastDrawn = nullptr;
    for (int i = 0; i < everyFamily().size(); ++i) {
        const Line &line = everyFamily()[i];
        const QString what = line.code + QLatin1Char(' ') + line.dentName;
        const QList<TMyShape *> drawn = treatShapes(TreatmentRedraw::copyName(ids[i]));
        const QStringList teeth = TreatmentRedraw::teethOf(line.dentName);
        // A fatal assertion, so that drawn[k] is never indexed past the copies when the counts
        // differ.
        ASSERT_EQ(drawn.size(), teeth.size()) << what.toStdString();
        // The copies of one line are expected in the same order as the teeth in its dentName.
        for (int k = 0; k < teeth.size(); ++k) {
            TMyShape *copy = drawn[k];
            expectSameBox(ShapeGeometry::boundingRect(*copy),
                          appliedBox(line.code, teeth[k].toInt(), line.surfaces.toInt()), what);
            EXPECT_EQ(copy->Tag, ids[i]);
            EXPECT_EQ(copy->Pen.Color, penOfState[line.state]) << what.toStdString();
            // A Null colour is drawn as 255; any other value is drawn as given.
            const qint32 fill = line.clr.isNull() ? 255 : line.clr.toInt();
            EXPECT_EQ(copy->Brush.Color, fill);
            EXPECT_EQ(copy->ColorEnd, fill);
            EXPECT_EQ(copy->Brush.Style, 1);
            EXPECT_EQ(copy->GradientStyle, 0);
            EXPECT_EQ(copy->ColorBegin, 16777215);
            EXPECT_TRUE(copy->HotShow);
            EXPECT_EQ(copy->Caption, TreatmentRedraw::caption(QDate(2024, 5, 7), line.sub1,
                                                              line.note));
        }
        copies += drawn.size();
    }
    EXPECT_EQ(treatShapes().size(), copies); // nothing of the other patient
    // Only the very last copy is locked: that of the list's last line.
    const qlonglong lastLine = chart->FDQueryEdit
                                   .value(chart->FDQueryEdit.rowCount() - 1, QStringLiteral("ID"))
                                   .toLongLong();
    lastDrawn = treatShapes(TreatmentRedraw::copyName(lastLine)).last();
    for (TMyShape *copy : treatShapes())
        EXPECT_EQ(copy->isLocked(), copy == lastDrawn) << copy->Name.toStdString();
    // The extraction line on tooth 38 sets D38's image Brightness to 200.
    EXPECT_EQ(dynamic_cast<TMyImage *>(chart->canvas().GetShapeByName("D38"))->Brightness, 200);
    // The milk-tooth line is captioned too; its caption starts with the "07" of the stored date.
    EXPECT_TRUE(treatShapes(TreatmentRedraw::copyName(ids[13])).first()->Caption.startsWith(
        QStringLiteral("07")));

    // A second build draws the same again, not twice.
    ASSERT_TRUE(chart->DentalCharts());
    // Rebuilding replaces the copies rather than adding new ones, so the count does not change.
    EXPECT_EQ(treatShapes().size(), copies);
}

TEST_F(RedrawTest, RefreshOne_DrawsOnlyTheLinesOfThatState_RefreshAllDrawsThemAll)
{
    QMap<qlonglong, int> stateOf;
    for (const Line &line : everyFamily())
        stateOf.insert(insert(line), line.state);
    ASSERT_TRUE(chart->DentalCharts());
    const int all = treatShapes().size();

    for (int state = 0; state < 6; ++state) {
        // Refresh One with a state index draws only lines of that state and narrows FDQueryEdit to
        // their rows. Every state from 0 to 5 has at least one line in everyFamily, so each pass
        // must draw something.
        chart->CmdRefreshFillterClick(state);
        const QList<TMyShape *> drawn = treatShapes();
        EXPECT_FALSE(drawn.isEmpty()) << state;
        for (TMyShape *copy : drawn)
            EXPECT_EQ(stateOf.value(copy->Tag, -1), state) << copy->Name.toStdString();
        EXPECT_EQ(chart->FDQueryEdit.rowCount(), stateOf.keys(state).size());
    }
    // Refresh All restores every line and every row.
    chart->CmdRefreshAllClick();
    EXPECT_EQ(treatShapes().size(), all);
    EXPECT_EQ(chart->FDQueryEdit.rowCount(), stateOf.size());
}

TEST_F(RedrawTest, BadLinesAreSkipped_AMissingTemplateIsSaid_TheRestIsDrawn)
{
    insert({"", "11-"});               // no code
    insert({"q7", "12-"});             // no such template code
    insert({"n1", "13-"});             // a formula: never a line to draw
    insert({"c0", ""});                // no teeth
    // Text in the surfaces column cannot become a template name, so the line is skipped without a
    // message.
    insert({"a0", "14-", 0, "x"});     // surfaces not a number
    insert({"a0", "15-", 0, 40});      // a surface template the drawing lacks
    // Unknown teeth are skipped one at a time; the good "16-" at the end is still drawn.
    insert({"c0", "99-D11-16-"});      // teeth the drawing lacks, then a good one
    const qlonglong good = insert({"e0", "47-"});
    ASSERT_TRUE(chart->DentalCharts());
    // Only the surface template "a40", absent from the drawing, produces a message; every other
    // bad line is skipped silently.
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages.first().startsWith(
        QStringLiteral("The chart drawing has no template \"a40\"")))
        << prompts.messages.first().toStdString();
    // The two copies are the "16-" tooth of the mixed line and the good e0 line.
    EXPECT_EQ(treatShapes().size(), 2);
    EXPECT_EQ(treatShapes(TreatmentRedraw::copyName(good)).size(), 1);
}

TEST_F(RedrawTest, ResizedOrthodonticCopy_ComesBackExactly_UnderACommaLocale)
{
    // The default locale is restored at the end. Under German the decimal separator is a comma,
    // which the stored "x,y," point text must survive.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // A one-tooth line with colour 255, item "Ortho" and a Null note. Its caption is the
    // German-format date, the item and a trailing space.
    const qlonglong ortho = insert({"M0", "23-", 4, 0, 255, "Ortho", QVariant()});
    const qlonglong twoTeeth = insert({"m0", "24-25-", 4});
    ASSERT_TRUE(chart->DentalCharts());
    CanvasModel &canvas = chart->canvas();

    TMyShape *copy = treatShapes(TreatmentRedraw::copyName(ortho)).value(0);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Caption, QStringLiteral("07.05.2024-Ortho "));
    // The user drags two corners; the canvas reports the resize.
    const QPointF p0 = canvas.GetPointInZoom(copy, 0) + QPointF(-7.3, 3.1);
    const QPointF p2 = canvas.GetPointInZoom(copy, 2) + QPointF(21.7, 12.9);
    canvas.SizeShape(copy, 0, p0);
    canvas.SizeShape(copy, 2, p2);
    // Emitting the resize-finished signal is what makes the controller store the copy's points in
    // its Edit row.
    Q_EMIT canvas.shapeMouseResizeFinished(copy);
    QList<QPointF> resized;
    for (int k = 0; k < 8; ++k)
        resized.append(ShapeGeometry::handlePoint(*copy, k));

    const QVariant stored = db.conn().scalar(
        QStringLiteral("Select LeftTop From Edit Where ID=:ID"), {{"ID", ortho}});
    // readPoint parses the LeftTop text; only its x is compared, against handle 0 after the
    // resize.
    const std::optional<QPointF> read = TreatmentRedraw::readPoint(stored.toString());
    ASSERT_TRUE(read) << stored.toString().toStdString();
    EXPECT_NEAR(read->x(), resized[0].x(), 1e-4);

    // Another zoom, then "Refresh All": the copy is where it was left, all eight points.
    chart->setViewHeight(ChartController::drawingHeight * 0.8);
    chart->CmdRefreshAllClick();
    copy = treatShapes(TreatmentRedraw::copyName(ortho)).value(0);
    ASSERT_TRUE(copy);
    for (int k = 0; k < 8; ++k) {
        const QPointF p = ShapeGeometry::handlePoint(*copy, k);
        EXPECT_FLOAT_EQ(float(p.x()), float(resized[k].x())) << k;
        EXPECT_FLOAT_EQ(float(p.y()), float(resized[k].y())) << k;
    }

    // Only a one-tooth line keeps points.
    TMyShape *bridgeLike = treatShapes(TreatmentRedraw::copyName(twoTeeth)).value(0);
    ASSERT_TRUE(bridgeLike);
    canvas.SizeShape(bridgeLike, 2, canvas.GetPointInZoom(bridgeLike, 2) + QPointF(9, 9));
    Q_EMIT canvas.shapeMouseResizeFinished(bridgeLike);
    EXPECT_TRUE(db::SqlValue::isNull(db.conn().scalar(
        QStringLiteral("Select LeftTop From Edit Where ID=:ID"), {{"ID", twoTeeth}})));
    QLocale::setDefault(before);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
}

TEST_F(RedrawTest, UnreadableStoredPoints_LeaveTheCopyAsPlaced)
{
    const qlonglong placed = insert({"m0", "26-", 4});
    const qlonglong broken = insert({"m0", "27-", 4});
    // Four numbers are not a readable point, so the copy is expected to keep its applied
    // placement.
    db.conn().exec(QStringLiteral("Update Edit Set LeftTop='12,5,30,25,' Where ID=:ID"),
                   {{"ID", broken}});
    ASSERT_TRUE(chart->DentalCharts());
    const QRectF expected = appliedBox(QStringLiteral("m0"), 27, 0);
    expectSameBox(ShapeGeometry::boundingRect(
                      *treatShapes(TreatmentRedraw::copyName(broken)).value(0)),
                  expected, QStringLiteral("broken points"));
    EXPECT_EQ(treatShapes(TreatmentRedraw::copyName(placed)).size(), 1);

    // Accepted forms are two numbers, each followed by a comma, with spaces allowed around them, a
    // sign and an exponent.
    for (const char *text : {"1.5,2.25,", " 3 , 4 ,", "-0.5,1e2,"})
        EXPECT_TRUE(TreatmentRedraw::readPoint(QLatin1String(text))) << text;
    // Rejected forms include the empty text, four numbers, a semicolon, letters, one or three
    // numbers, and nan.
    for (const char *text : {"", "12,5,30,25,", "1;2", "a,b,", "1,", "1,2,3,", "nan,1,"})
        EXPECT_FALSE(TreatmentRedraw::readPoint(QLatin1String(text))) << text;
    // pointText writes each coordinate with a trailing comma, in the form readPoint reads back.
    EXPECT_EQ(TreatmentRedraw::pointText(QPointF(12.5, 301.25)), QStringLiteral("12.5,301.25,"));
}

TEST_F(RedrawTest, MarkersShowThePatientsCountNotes_AMissingMarkerIsPassedOver)
{
    const qlonglong other = addPatient(QDate(1985, 2, 2));
    // Writes one ToothInfo row holding a patient, a marker name and a count note, which may be
    // Null.
    const auto record = [this](qlonglong pat, const char *marker, const QVariant &note) {
        db.conn().exec(QStringLiteral("Insert Into ToothInfo (PatID, ToothNo, CountNote) "
                                      "Values (:P, :T, :N)"),
                       {{"P", pat}, {"T", QLatin1String(marker)}, {"N", note}});
    };
    record(patId, "i11", "2 canals");
    // A marker absent from the drawing and an empty marker are both passed over without a message.
    record(patId, "i99", "lost marker");
    record(patId, "", "no marker");
    record(patId, "i36", "3 canals");
    record(patId, "i21", QVariant());
    record(other, "i46", "not hers");
    ASSERT_TRUE(chart->DentalCharts());
    CanvasModel &canvas = chart->canvas();
    const QString before46 = canvas.GetShapeByName("i46")->Caption;
    EXPECT_EQ(canvas.GetShapeByName("i11")->Caption, QStringLiteral("2 canals"));
    EXPECT_EQ(canvas.GetShapeByName("i36")->Caption, QStringLiteral("3 canals"));
    // A marker with a record of this patient gets ColorEnd 255, even when its count note is Null.
    EXPECT_EQ(canvas.GetShapeByName("i36")->ColorEnd, 255);
    EXPECT_EQ(canvas.GetShapeByName("i21")->Caption, QString());
    EXPECT_EQ(canvas.GetShapeByName("i21")->ColorEnd, 255);
    EXPECT_EQ(canvas.GetShapeByName("i46")->Caption, before46);
    // The other patient's record leaves i46's colour untouched.
    EXPECT_NE(canvas.GetShapeByName("i46")->ColorEnd, 255);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
}

} // namespace
