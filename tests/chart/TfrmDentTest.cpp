/*
 * Opens the chart window on a patients dataset positioned at a nine-year-old patient with one Edit
 * row, and checks its title, its price total, the zoom, the milk tooth D55 shown and the Edit
 * layer hidden.
 */
#include "ChartFixture.h"

#include "chart/CadCanvas.h"
#include "chart/TfrmDent.h"

#include <QDir>
#include <QLabel>

// The chart window for the current patient of a patients dataset. With CLINIC_SCREENSHOT_DIR
// set, the window's picture is written there for a look.
TEST_F(ChartFixture, Window_ShowsTheCurrentPatientsChart)
{
    const qlonglong patId = addPatient(QDate(today().year() - 9, 5, 5), QStringLiteral("Sara"),
                                       QStringLiteral("Haddad"));
    // The single row's TotalPrice of 75 is the amount Label1 is expected to show.
    db.conn().exec(
        QStringLiteral("Insert Into Edit (PatID, TotalPrice, ClrNDX) Values (:P, 75, 0)"),
        {{"P", patId}});
    db::Dataset patients(&db.conn(), QStringLiteral("Select * From Patients"));
    patients.open();
    ASSERT_TRUE(patients.locate(QStringLiteral("PatID"), patId));

    TfrmDent window(db.conn(), patients);
    window.controller().setDrawingFile(generatedDrawingFile());
    window.resize(1200, 700);
    window.show();
    EXPECT_EQ(planRows(patId), 1);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Dental Chart :Sara Haddad"));
    EXPECT_EQ(window.Label1->text(), QStringLiteral("75"));
    CanvasModel &canvas = window.controller().canvas();
    // The zoom follows the height of the drawing widget divided by 600.
    EXPECT_DOUBLE_EQ(canvas.zoom(), window.MyCAD1->height() / 600.0);
    EXPECT_TRUE(canvas.GetShapeByName(QStringLiteral("D55"))->isVisible());
    EXPECT_FALSE(canvas.isLayerVisible(canvas.GetLayerIdByName(QStringLiteral("Edit"))));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();

    // The picture is saved only when the variable is set, so the test does not depend on it.
    const QString folder = qEnvironmentVariable("CLINIC_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window.grab().save(QDir(folder).filePath(QStringLiteral("chart-window.png")));
}
