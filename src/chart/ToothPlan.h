#pragma once

#include "db/Dataset.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class CanvasModel;
class ChartController;
class TMyShape;
struct ChartPatient;

namespace db {
class Connection;
}

// The chart patient's tooth plan: the row of PatPlans, made from the age bands of Plans when
// missing, the tooth set it shows on the drawing, and the Formulas that change it.
class ToothPlan
{
public:
    explicit ToothPlan(ChartController &chart);

    // The age band's 32 tooth values for an age (the current year minus the birth year; 1 or
    // less counts as 18); all 0 when no band holds the age.
    QList<int> bandValues(int age);
    static int ageFor(const QDate &birthDay, const QDate &today);
    // Inserts the plan row when the patient has none. False when there is none afterwards.
    // Without a birth date it says so once per chart, or each time when the user asked.
    bool ensurePlanRow(bool userAsked = false);
    // The 32 tooth values of the plan row in column order; empty when there is no row.
    QList<int> planValues() const;
    // Shows the tooth set of 32 plan values on the drawing.
    void showPlan(const QList<int> &values);

    // The Formulas on the selected shapes, in selection order.
    void MisDents();
    void PermDents();
    void MilkDents();

    db::Dataset FDQueryPatPlans;
    db::Dataset FDQueryPlan;

private:
    enum class Formula { Missing, Permanent, Milk };
    void runFormula(Formula formula);
    // The plan position of a tooth shape ("D" + Tag, permanent or milk); 0 for other shapes.
    static int positionOfShape(const TMyShape *shape);
    void setBrightness(const QString &name, int brightness, std::optional<bool> captionShow = {});
    void setVisible(const QString &name, bool visible);
    void showPosition(int position, int value);
    void writePlanValue(int position, int value);
    void say(const QString &text);

    ChartController &m_chart;
    db::Connection &m_conn;
    CanvasModel &m_canvas;
    const ChartPatient &m_patient;
    bool m_saidNoBirthDate = false; // creation and the first showing both look for the plan
};
