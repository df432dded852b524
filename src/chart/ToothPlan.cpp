/*
 * Keeps the patient's tooth plan, one PatPlans row of 32 tooth values, and shows it on the chart
 * canvas. ensurePlanRow creates the row when it is missing, filling it from the Plans age band
 * that matches the patient's age. planValues reads the row back, and showPlan applies each value
 * to a permanent tooth shape and its twin at position + 40. The formulas write one value for each
 * selected tooth shape into the row, then update those shapes at once. A value equal to the
 * position shows the permanent tooth, a deciduous value of that position shows the twin, and
 * anything else shows the tooth faded.
 */
#include "ToothPlan.h"

#include "CanvasModel.h"
#include "ChartController.h"
#include "chart/drawing/ToothPositions.h"

#include "core/StoredPatient.h"
#include "chart/file/TMyImage.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "db/Statement.h"

#include <QDateTime>

#include <utility>

namespace {

// The 32 Dent columns come first, then the owner, an empty plan name, the creation time, and
// Posted and Checked at 0.
const char *insertPlanSql =
    "INSERT INTO PatPlans (Dent11, Dent12, Dent13, Dent14, Dent15, Dent16, Dent17, Dent18, "
    "Dent21, Dent22, Dent23, Dent24, Dent25, Dent26, Dent27, Dent28, Dent31, Dent32, Dent33, "
    "Dent34, Dent35, Dent36, Dent37, Dent38, Dent41, Dent42, Dent43, Dent44, Dent45, Dent46, "
    "Dent47, Dent48,  PatNo, PatID, PlanName,  Date,Posted,Checked )   Values (:Dent11, :Dent12, "
    ":Dent13, :Dent14, :Dent15, :Dent16, :Dent17, :Dent18, :Dent21, :Dent22, :Dent23, :Dent24, "
    ":Dent25, :Dent26, :Dent27, :Dent28, :Dent31, :Dent32, :Dent33, :Dent34, :Dent35, :Dent36, "
    ":Dent37, :Dent38, :Dent41, :Dent42, :Dent43, :Dent44, :Dent45, :Dent46, :Dent47, :Dent48, "
    ":PatNo, :PatID, :PlanName,  :Date,:Posted,:Checked  ) ";

// A stored tooth value: empty and anything that is no whole number count as 0.
int toothValue(const QVariant &stored)
{
    // For example "13" gives 13, while "" or "abc" gives 0.
    bool ok = false;
    const qlonglong value = db::SqlValue::toInt(stored, &ok);
    return ok ? int(value) : 0;
}

} // namespace

ToothPlan::ToothPlan(ChartController &chart)
    : FDQueryPatPlans(&chart.connection(),
                      QStringLiteral("Select * From PatPlans Where PatID=:PatID")),
      FDQueryPlan(&chart.connection(), QStringLiteral("Select * From  Plans ")),
      m_chart(chart),
      m_conn(chart.connection()),
      m_canvas(chart.canvas()),
      m_patient(chart.patient())
{
    // The card may delete the patient while the chart is open.
    FDQueryPatPlans.setPostCheck([this] {
        // Each post of the plan row first requires the patient still to be stored under this
        // PatID.
        StoredPatient::require(m_conn, m_patient.PatID, m_patient.ChartPatName());
    });
}

void ToothPlan::say(const QString &text)
{
    m_chart.say(text);
}

int ToothPlan::ageFor(const QDate &birthDay, const QDate &today)
{
    // Counts years only, so a birthday not yet reached this year still adds a year. A difference
    // of 1 or less, including a birth year after today's, is taken as 18.
    const int age = today.year() - birthDay.year();
    return age <= 1 ? 18 : age;
}

QList<int> ToothPlan::bandValues(int age)
{
    // All 32 stay 0 when no band matches or Plans has no rows.
    QList<int> values(32, 0);
    if (!FDQueryPlan.isActive())
        FDQueryPlan.open();
    const int from = FDQueryPlan.fieldIndex(QStringLiteral("FromAge"));
    const int to = FDQueryPlan.fieldIndex(QStringLiteral("ToAge"));
    // The first row whose FromAge to ToAge range holds the age wins, with both ends inclusive;
    // rows with non-numeric bounds are skipped. Its columns 1 to 32 are the tooth values, in the
    // order of ToothPositions::permanent used below.
    for (int row = 0; row < FDQueryPlan.rowCount(); ++row) {
        bool okFrom = false;
        bool okTo = false;
        const qlonglong low = db::SqlValue::toInt(FDQueryPlan.valueAt(row, from), &okFrom);
        const qlonglong high = db::SqlValue::toInt(FDQueryPlan.valueAt(row, to), &okTo);
        if (okFrom && okTo && low <= age && high >= age) {
            for (int i = 0; i < 32; ++i)
                values[i] = toothValue(FDQueryPlan.valueAt(row, i + 1));
            break;
        }
    }
    return values;
}

bool ToothPlan::ensurePlanRow(bool userAsked)
{
    // A plan row that already exists is returned as found.
    if (m_patient.PatID <= 0)
        return false; // no current patient: the drawing shows as stored
    try {
        FDQueryPatPlans.open();
        if (!FDQueryPatPlans.isEmpty())
            return true;
        const QDate birthDay = db::SqlValue::toDate(m_patient.BirthDay);
        if (!birthDay.isValid()) {
            // Creation and the first showing both look for the plan and say it once; a
            // formula the user chose says it every time it cannot act.
            if (std::exchange(m_saidNoBirthDate, true) && !userAsked)
                return false;
            say(QStringLiteral("The patient has no birth date, so no tooth plan could be made "
                               "from the age bands. Enter the birth date on the patient card."));
            return false;
        }
        // For example, 40 years picks the band holding 40 and copies its values onto the Dent
        // column of each permanent position.
        const QList<int> values = bandValues(ageFor(birthDay, m_chart.today()));
        db::Params params;
        const QList<int> &positions = ToothPositions::permanent();
        for (int i = 0; i < 32; ++i)
            params.set(ToothPositions::columnName(positions[i]), values[i]);
        params.set(QStringLiteral("PatNo"), m_patient.PatNo);
        params.set(QStringLiteral("PatID"), m_patient.PatID);
        params.set(QStringLiteral("PlanName"), QString());
        params.set(QStringLiteral("Date"), QDateTime(m_chart.today(), QTime::currentTime()));
        params.set(QStringLiteral("Posted"), 0);
        params.set(QStringLiteral("Checked"), 0);
        // The patient check and the insert share one transaction, so a patient deleted by the card
        // gets no plan row.
        db::Transaction tx(m_conn);
        StoredPatient::require(m_conn, m_patient.PatID, m_patient.ChartPatName());
        m_conn.exec(QString::fromLatin1(insertPlanSql), params);
        tx.commit();
        // Reopening loads the new row. The result reports whether it can now be read.
        FDQueryPatPlans.close();
        FDQueryPatPlans.open();
        return !FDQueryPatPlans.isEmpty();
    } catch (const db::DbError &e) {
        say(e.displayText());
        return false;
    }
}

QList<int> ToothPlan::planValues() const
{
    // No row gives an empty list, which showPlan ignores as not 32 values.
    if (!FDQueryPatPlans.isActive() || FDQueryPatPlans.isEmpty())
        return {};
    QList<int> values;
    for (int i = 0; i < 32; ++i)
        values.append(toothValue(FDQueryPatPlans.value(i + 1)));
    return values;
}

void ToothPlan::setBrightness(const QString &name, int brightness,
                              std::optional<bool> captionShow)
{
    // Only image shapes carry brightness; the caption flag is set on any shape found.
    TMyShape *shape = m_canvas.GetShapeByName(name);
    if (auto image = dynamic_cast<TMyImage *>(shape))
        image->Brightness = brightness;
    if (shape && captionShow)
        shape->CaptionShow = *captionShow;
}

void ToothPlan::setVisible(const QString &name, bool visible)
{
    if (TMyShape *shape = m_canvas.GetShapeByName(name))
        shape->Visible = visible ? 1 : 0;
}

void ToothPlan::showPosition(int position, int value)
{
    const QString permanent = ToothPositions::shapeName(position);
    const QString twin = ToothPositions::shapeName(position + 40);
    // For example, at position p a deciduous value p+40 dims the permanent tooth without a caption
    // and shows the twin. Value p shows the tooth in full with its caption and hides the twin.
    // Value 0 shows it faded with its caption.
    if (ToothPositions::isDeciduous(value) && ToothPositions::positionOf(value) == position) {
        setBrightness(permanent, 200, false);
        setVisible(twin, true);
    } else if (value == position) {
        setBrightness(permanent, 0, true);
        setVisible(permanent, true);
        if (ToothPositions::hasTwin(position))
            setVisible(twin, false);
    } else {
        // Missing, or a value that belongs to no tooth of this position.
        setBrightness(permanent, 200, true);
        setVisible(permanent, true);
        if (ToothPositions::hasTwin(position))
            setVisible(twin, false);
    }
}

void ToothPlan::showPlan(const QList<int> &values)
{
    if (values.size() != 32)
        return;
    const QList<int> &positions = ToothPositions::permanent();
    for (int i = 0; i < 32; ++i)
        showPosition(positions[i], values[i]);
    Q_EMIT m_canvas.changed();
}

int ToothPlan::positionOfShape(const TMyShape *shape)
{
    // A shape counts as a tooth only when its name is the shape name of its own Tag; any other
    // shape gives 0 and is skipped.
    if (!shape || shape->Name != ToothPositions::shapeName(shape->Tag))
        return 0;
    return ToothPositions::positionOf(shape->Tag);
}

void ToothPlan::writePlanValue(int position, int value)
{
    // Writes into the first row of the patient's plans and posts it at once, which runs the
    // patient check.
    FDQueryPatPlans.first();
    FDQueryPatPlans.setValue(ToothPositions::columnName(position), value);
    FDQueryPatPlans.post();
}

void ToothPlan::runFormula(Formula formula)
{
    // Passing true repeats the no-birth-date message on every attempt.
    if (!FDQueryPatPlans.isActive() || FDQueryPatPlans.isEmpty()) {
        if (!ensurePlanRow(true))
            return;
    }
    for (TMyShape *shape : m_canvas.GetSelectedShapes()) {
        const int position = positionOfShape(shape);
        if (position == 0)
            continue;
        // Positions with no twin have no milk tooth, so they keep their value.
        if (formula == Formula::Milk && !ToothPositions::hasTwin(position))
            continue;
        // For position 21: Missing writes 0, Permanent writes 21, Milk writes 61.
        const int value = formula == Formula::Missing   ? 0
                          : formula == Formula::Permanent ? position
                                                          : position + 40;
        try {
            writePlanValue(position, value);
        } catch (const db::DbError &e) {
            // Stops at the first failure; shapes already written keep their new values.
            FDQueryPatPlans.cancel();
            say(e.displayText());
            break;
        }
        if (formula == Formula::Missing) {
            // The tooth goes at once; the next rebuild shows it faded.
            setBrightness(shape->Name, 200);
            shape->Visible = 0;
            if (ToothPositions::hasTwin(position))
                setVisible(ToothPositions::shapeName(position + 40), false);
        } else {
            showPosition(position, value);
        }
    }
    // One change signal after all the selected shapes are done.
    Q_EMIT m_canvas.changed();
}

void ToothPlan::MisDents()
{
    runFormula(Formula::Missing);
}

void ToothPlan::PermDents()
{
    runFormula(Formula::Permanent);
}

void ToothPlan::MilkDents()
{
    runFormula(Formula::Milk);
}
