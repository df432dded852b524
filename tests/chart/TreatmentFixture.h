/*
 * Opens a new adult patient's chart on the generated drawing at a zoom of 1.35, and adds catalogue
 * rows on demand. SetUp inserts the patient with a price list, builds the controller and sets the
 * date, plan and shade that every applied line stores. The helpers find shapes and teeth by name,
 * select teeth in a given order, and read back the Treat layer and the Edit table. Tests can then
 * compare what the chart drew with what it stored.
 */
#pragma once

#include "ChartFixture.h"

#include "chart/drawing/ChartTemplates.h"
#include "chart/drawing/ShapeGeometry.h"
#include "chart/drawing/ToothPositions.h"

#include "core/LoginContext.h"
#include "chart/file/TMyShape.h"
#include "db/Statement.h"

#include <QMap>

// A chart on the generated drawing for a grown-up patient whose price list holds a quote, at
// a zoom other than 1 so that displayed and drawing units differ, with catalogue rows made by
// the test.
class TreatmentFixture : public ChartFixture
{
protected:
    static constexpr double zoom = 1.35;
    // Always bound as a query parameter here, so the apostrophe needs no quoting.
    inline static const QString priceList = QStringLiteral("Dr. O'Neil's list");

    // patId must be set before controllerFor. DentalCharts is asserted because every test needs
    // the drawing loaded.
    void SetUp() override
    {
        db.conn().exec(QStringLiteral("Insert Into Patients (PatNo, FirstName, LastName, BirthDay,"
                                      " Sub2) Values (901, 'Omar', 'Said', :B, :L)"),
                       {{"B", QDate(1990, 4, 2)}, {"L", priceList}});
        patId = db.conn().lastInsertId();
        chart = controllerFor(patId);
        // A view height of drawingHeight × 1.35 makes displayed units 1.35 times the drawing
        // units.
        chart->setViewHeight(ChartController::drawingHeight * zoom);
        ASSERT_TRUE(chart->DentalCharts());
        // These inputs end up in the Date, Plan and MatColor columns of every applied line.
        chart->inputs().date = QDate(2024, 5, 7);
        chart->inputs().plan = QStringLiteral("Dr. Amal");
        chart->inputs().shade = QStringLiteral("A2");
    }

    // Inserts one catalogue row and returns its key. Without a menu, the menu code is the code's
    // first letter in lower case plus '0', so "F1" is filed under "f0". No becomes "N-" plus the
    // code, sub1 becomes "Item " plus the code, and Units is always 2. A null QVariant for price,
    // clr or hach binds NULL.
    qlonglong addItem(const QString &code, const QVariant &price, const QVariant &clr = 33023,
                      const QVariant &hach = 6, const QString &menu = QString(),
                      const QVariant &list = priceList, int verNo = 1)
    {
        db.conn().exec(
            QStringLiteral("Insert Into MainEdit (MnuCode, No, Code, Price, Units, Main, sub1, "
                           "sub2, VerNo, Clr, Hach, Posted) Values (:M, :No, :Code, :Price, 2, "
                           "'Group', :Sub1, :List, :V, :Clr, :Hach, 0)"),
            {{"M", menu.isEmpty() ? code.left(1).toLower() + QLatin1Char('0') : menu},
             {"No", QStringLiteral("N-") + code},
             {"Code", code},
             {"Price", price},
             {"Sub1", QStringLiteral("Item ") + code},
             {"List", list},
             {"V", verNo},
             {"Clr", clr},
             {"Hach", hach}});
        return db.conn().lastInsertId();
    }

    TMyShape *shape(const QString &name) { return chart->canvas().GetShapeByName(name); }
    TMyShape *tooth(int number) { return shape(ToothPositions::shapeName(number)); }

    // Clears the selection, then adds the teeth in list order, which the bridge case relies on to
    // keep 26, 24, 25.
    void select(const QList<int> &teeth)
    {
        CanvasModel &canvas = chart->canvas();
        canvas.DeSelectedAllShapesByCode();
        for (int t : teeth)
            canvas.SelectShapeByCode(tooth(t)->ShapeId, false);
    }

    // The shapes on the layer "Treat", in drawing order.
    QList<TMyShape *> treatShapes()
    {
        const qint32 layer = chart->canvas().GetLayerIdByName(QStringLiteral("Treat"));
        QList<TMyShape *> list;
        for (const auto &s : chart->canvas().drawing().MyShapes) {
            if (s->LayerID == layer)
                list.append(s.get());
        }
        return list;
    }

    // Maps each column name to its value for the line with that key. It returns an empty map when
    // no line exists, so a missing row shows up as invalid values.
    QMap<QString, QVariant> line(qlonglong id)
    {
        db::Statement st(db.conn(), QStringLiteral("Select * From Edit Where ID = :ID"));
        st.bind({{"ID", id}});
        QMap<QString, QVariant> row;
        if (st.next()) {
            for (int c = 0; c < st.columnCount(); ++c)
                row.insert(st.columnName(c), st.value(c));
        }
        return row;
    }

    qlonglong lineCount()
    {
        // Counts the lines of every patient, not only this fixture's.
        return db.conn().scalar(QStringLiteral("Select Count(*) From Edit")).toLongLong();
    }

    qlonglong patId = 0;
    std::unique_ptr<ChartController> chart;
};
