/*
 * Drives the real chart window, TfrmDent, against the fixture database. openWindow opens a
 * Patients dataset positioned on the fixture patient, builds the window on it and points its
 * controller at a generated drawing file. The tests press treatment buttons, pick a menu entry and
 * click teeth on the canvas, then read the outcome from the Edit table and the window's label. The
 * last test uses only the controller, to count how often a missing birth date is reported.
 */
#include "TreatmentFixture.h"

#include "chart/CadCanvas.h"
#include "chart/TfrmDent.h"
#include "treatment/TreatmentMenus.h"
#include "chart/TreatmentPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

// The chart window forwards the treatment buttons, the menu and the controls to its controller.
class TreatmentWindow : public TreatmentFixture
{
protected:
    // The dataset is held in the patients member, so it stays alive for the whole test after this
    // function returns; the drawing file is set before any test shows the window.
    std::unique_ptr<TfrmDent> openWindow()
    {
        patients = std::make_unique<db::Dataset>(&db.conn(),
                                                 QStringLiteral("Select * From Patients"));
        patients->open();
        patients->locate(QStringLiteral("PatID"), patId);
        auto window = std::make_unique<TfrmDent>(db.conn(), *patients);
        window->controller().setDrawingFile(generatedDrawingFile());
        return window;
    }

    std::unique_ptr<db::Dataset> patients;
};

TEST_F(TreatmentWindow, ButtonsRadiosAndRange_HaveTheirCaptions_OwnerChecked)
{
    auto window = openWindow();
    // Titled before it is shown: the tab host takes the title when it adds the tab.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Dental Chart :Omar Said"));
    // Each button listed by TreatmentMenus must exist in the panel under its name and show its
    // caption.
    for (const TreatmentMenus::Button &b : TreatmentMenus::buttons()) {
        QPushButton *button = window->treatments->button(QLatin1String(b.name));
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->text(), QLatin1String(b.caption));
    }
    // Six colour options; the first is checked when the window opens.
    ASSERT_EQ(window->treatments->OptClr.size(), 6);
    EXPECT_TRUE(window->treatments->OptClr[0]->isChecked());
    EXPECT_EQ(window->treatments->OptClr[2]->text(), QStringLiteral("Futuer Plan1"));
    EXPECT_EQ(window->treatments->ChkShift->text(), QStringLiteral("Range"));
    EXPECT_EQ(window->treatments->CmbDate->date(), QDate::currentDate());
}

TEST_F(TreatmentWindow, MenuItemChosen_AppliesItWithTheControlsValues)
{
    // Two c0 items; the menu must list both, and the first entry must carry the id of the
    // 100-priced item as its data.
    const qlonglong crown = addItem(QStringLiteral("c0"), 100);
    addItem(QStringLiteral("c0"), 150, 255, 6, QString(), priceList, 2);
    auto window = openWindow();
    window->resize(1200, 760);
    window->show();
    TreatmentPanel &panel = *window->treatments;

    panel.button(QStringLiteral("CmdC"))->click();
    const QList<QAction *> actions = panel.PopupMenu1->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Item c0"));
    EXPECT_EQ(actions[0]->data().toLongLong(), crown);
    panel.PopupMenu1->hide();

    // Clicks on 13 then 11, "Range" and "Old": the crown goes on 13, 12 and 11.
    CanvasModel &canvas = window->controller().canvas();
    auto toothOf = [&canvas](int number) {
        return canvas.GetShapeByName(ToothPositions::shapeName(number));
    };
    auto click = [&](int number) {
        // A tooth click is a left press and release at one spot, 20 pixels above the zoomed point
        // the canvas gives for the tooth shape.
        const QPointF at = canvas.GetPointInZoom(toothOf(number), 6) - QPointF(0, 20);
        canvas.mousePress(at, Qt::LeftButton, Qt::NoModifier);
        canvas.mouseRelease(at, Qt::LeftButton);
    };
    click(13);
    click(11);
    // After the clicks on 13 then 11, the last tooth clicked is the selected shape; with "Range"
    // on, the span runs from 13 to it.
    ASSERT_EQ(canvas.GetSelectedShape(), toothOf(11));
    panel.ChkShift->setChecked(true);
    panel.OptClr[3]->setChecked(true);
    panel.CmbDate->setDate(QDate(2024, 2, 29));
    actions[0]->trigger();

    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    const qlonglong id = db.conn().scalar(QStringLiteral("Select Max(ID) From Edit")).toLongLong();
    const auto row = line(id);
    // Each covered tooth is written followed by a dash, in the order 13, 12, 11.
    EXPECT_EQ(row["DentName"].toString(), QStringLiteral("13-12-11-"));
    // The colour index is the position of the checked option, 3.
    EXPECT_EQ(row["ClrNDX"].toInt(), 3);
    EXPECT_EQ(row["TFClr"].toInt(), 128);
    EXPECT_EQ(row["Date"].toString(), QStringLiteral("2024-02-29"));
    // 300 is the chosen item's price of 100 on each of the three teeth; Label2 shows the same
    // total.
    EXPECT_DOUBLE_EQ(row["TotalPrice"].toDouble(), 300);
    EXPECT_EQ(window->Label2->text(), QStringLiteral("300"));
}

TEST_F(ChartFixture, MissingBirthDate_IsSaidOnce_WhenTheChartIsMadeAndShown)
{
    // An empty birth date string.
    const qlonglong patId = addPatient(QString());
    auto chart = controllerFor(patId);
    // FormCreate and two DentalCharts calls together may raise the message only once.
    chart->FormCreate();
    chart->DentalCharts();
    chart->DentalCharts();
    EXPECT_EQ(prompts.messages.size(), 1);
}
