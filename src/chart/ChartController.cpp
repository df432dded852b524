#include "ChartController.h"

#include "chart/drawing/ChartDrawingValidator.h"
#include "SurfaceMasks.h"
#include "chart/drawing/ChartTemplates.h"
#include "chart/drawing/ToothPositions.h"
#include "treatment/TreatmentLines.h"
#include "TreatmentRedraw.h"

#include "db/Money.h"
#include "treatment/WorkOrders.h"
#include "core/AppSettings.h"
#include "core/LoginContext.h"
#include "core/PastLinesLock.h"
#include "core/StoredPatient.h"
#include "chart/file/TMyImage.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "db/Statement.h"
#include "widgets/Prompts.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

const char *insertPlanSql =
    "INSERT INTO PatPlans (Dent11, Dent12, Dent13, Dent14, Dent15, Dent16, Dent17, Dent18, "
    "Dent21, Dent22, Dent23, Dent24, Dent25, Dent26, Dent27, Dent28, Dent31, Dent32, Dent33, "
    "Dent34, Dent35, Dent36, Dent37, Dent38, Dent41, Dent42, Dent43, Dent44, Dent45, Dent46, "
    "Dent47, Dent48,  PatNo, PatID, PlanName,  Date,Posted,Checked )   Values (:Dent11, :Dent12, "
    ":Dent13, :Dent14, :Dent15, :Dent16, :Dent17, :Dent18, :Dent21, :Dent22, :Dent23, :Dent24, "
    ":Dent25, :Dent26, :Dent27, :Dent28, :Dent31, :Dent32, :Dent33, :Dent34, :Dent35, :Dent36, "
    ":Dent37, :Dent38, :Dent41, :Dent42, :Dent43, :Dent44, :Dent45, :Dent46, :Dent47, :Dent48, "
    ":PatNo, :PatID, :PlanName,  :Date,:Posted,:Checked  ) ";

// The largest price a line can hold: its total, the price times its teeth, must fit.
constexpr qint64 maxPriceMinor = std::numeric_limits<qint64>::max();

// Digits with a sign and a decimal separator at most: a number, when Money refuses it too big.
bool isPlainNumber(const QString &typed)
{
    QString digits = typed.trimmed();
    if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')))
        digits.remove(0, 1);
    for (const QString &point : {QLocale().decimalPoint(), QStringLiteral(".")}) {
        const qsizetype at = digits.indexOf(point);
        if (at >= 0) {
            digits.remove(at, point.size());
            break;
        }
    }
    return !digits.isEmpty()
           && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c.isDigit(); });
}

// A stored tooth value: empty and anything that is no whole number count as 0.
int toothValue(const QVariant &stored)
{
    bool ok = false;
    const qlonglong value = db::SqlValue::toInt(stored, &ok);
    return ok ? int(value) : 0;
}

QString balanceText(const QVariant &stored)
{
    return Money::fromStored(stored).toString();
}

QString textOf(const QVariant &v)
{
    return db::SqlValue::isNull(v) ? QString() : v.toString();
}

} // namespace

ChartPatient ChartPatient::fromDataset(const db::Dataset &patients)
{
    ChartPatient p;
    p.PatID = db::SqlValue::toInt(patients.value(QStringLiteral("PatID")));
    p.PatNo = db::SqlValue::toInt(patients.value(QStringLiteral("PatNo")));
    p.FirstName = textOf(patients.value(QStringLiteral("FirstName")));
    p.LastName = textOf(patients.value(QStringLiteral("LastName")));
    p.BirthDay = patients.value(QStringLiteral("BirthDay"));
    p.Sub2 = textOf(patients.value(QStringLiteral("Sub2")));
    return p;
}

ChartController::ChartController(db::Connection &connection, QObject *parent)
    : QObject(parent),
      FDQueryPatient(&connection, QStringLiteral("Select * From Patients Where PatID=:PatID")),
      FDQueryPatPlans(&connection, QStringLiteral("Select * From PatPlans Where PatID=:PatID")),
      FDQueryPlan(&connection, QStringLiteral("Select * From  Plans ")),
      FDQueryPatSumBal(&connection, QStringLiteral("Select * From PatSumBal Where PatID =:PatID")),
      FDQueryEdit(&connection, QStringLiteral("Select * From Edit Where PatID =:PatID")),
      FDQueryToothInfo(&connection, QStringLiteral("Select  * From ToothInfo Where PatID=:PatID")),
      FDQuerySubEdit(&connection, QStringLiteral("Select * From SubEdit Where Code Like :Code")),
      FDQueryAcc(&connection, QStringLiteral("Select * From Accounts Where PatID =:PatID")),
      m_conn(connection)
{
    connect(&m_canvas, &CanvasModel::shapeMouseResizeFinished, this,
            &ChartController::MyCAD1ShapeMouseResizeFinished);
    // The card may delete the patient while the chart is open.
    const auto requirePatient = [this] {
        StoredPatient::require(m_conn, m_patient.PatID, ChartPatName());
    };
    FDQueryPatPlans.setPostCheck(requirePatient);
    // A line edited in the grid is written as the statement writes its lines, through
    // TreatmentLines, over the line as the grid read it.
    FDQueryEdit.setRowWriter([this](const db::Dataset::AsRead &asRead) { writeEditedLine(asRead); });
    connect(&FDQueryEdit, &db::Dataset::stateChanged, this, [this] {
        if (FDQueryEdit.state() != db::Dataset::State::Browse
            || !std::exchange(m_lineWritten, false))
            return;
        readBalances();
        Q_EMIT lineWritten();
    });
}

ChartController::~ChartController() = default;

QString ChartController::drawingFile() const
{
    if (!m_drawingFile.isEmpty())
        return m_drawingFile;
    return QDir(LoginContext::instance().AppFolder).filePath(QStringLiteral("Data.idx"));
}

void ChartController::setViewHeight(double height)
{
    if (height > 0)
        m_viewHeight = height;
    m_canvas.SetZoom(m_viewHeight / drawingHeight);
}

QDate ChartController::today() const
{
    return m_today.isValid() ? m_today : QDate::currentDate();
}

void ChartController::takePatient(const ChartPatient &patient)
{
    m_patient = patient;
    LoginContext::instance().CurrentPriceList = patient.Sub2;
    FDQueryPatient.setParam(QStringLiteral("PatID"), patient.PatID);
    FDQueryPatPlans.setParam(QStringLiteral("PatID"), patient.PatID);
    FDQueryPatSumBal.setParam(QStringLiteral("PatID"), patient.PatID);
    FDQueryEdit.setParam(QStringLiteral("PatID"), patient.PatID);
    FDQueryToothInfo.setParam(QStringLiteral("PatID"), patient.PatID);
    FDQueryAcc.setParam(QStringLiteral("PatID"), patient.PatID);
    // The next build reads the line list anew, unfiltered.
    FDQueryEdit.clearFilter();
    FDQueryEdit.close();
}

PatientRef ChartController::patientRef() const
{
    PatientRef ref;
    ref.patId = m_patient.PatID;
    ref.patNo = m_patient.PatNo;
    ref.name = ChartPatName();
    return ref;
}

QString ChartController::windowCaption() const
{
    return QStringLiteral("Dental Chart :") + ChartPatName();
}

void ChartController::say(const QString &text)
{
    Prompts::instance().message(m_dialogParent, text, QStringLiteral("Dental Chart"),
                                Prompts::Icon::Warning);
}

void ChartController::FormCreate()
{
    if (m_patient.PatID <= 0)
        return;
    try {
        m_conn.exec(QStringLiteral("Update Patients Set Date=:P1 Where PatID=:P2 "),
                    {{QStringLiteral("P1"), today()}, {QStringLiteral("P2"), m_patient.PatID}});
    } catch (const db::DbError &e) {
        say(e.displayText());
        return;
    }
    ensurePlanRow();
}

int ChartController::ageFor(const QDate &birthDay, const QDate &today)
{
    const int age = today.year() - birthDay.year();
    return age <= 1 ? 18 : age;
}

QList<int> ChartController::bandValues(int age)
{
    QList<int> values(32, 0);
    if (!FDQueryPlan.isActive())
        FDQueryPlan.open();
    const int from = FDQueryPlan.fieldIndex(QStringLiteral("FromAge"));
    const int to = FDQueryPlan.fieldIndex(QStringLiteral("ToAge"));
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

bool ChartController::ensurePlanRow(bool userAsked)
{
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
        const QList<int> values = bandValues(ageFor(birthDay, today()));
        db::Params params;
        const QList<int> &positions = ToothPositions::permanent();
        for (int i = 0; i < 32; ++i)
            params.set(ToothPositions::columnName(positions[i]), values[i]);
        params.set(QStringLiteral("PatNo"), m_patient.PatNo);
        params.set(QStringLiteral("PatID"), m_patient.PatID);
        params.set(QStringLiteral("PlanName"), QString());
        params.set(QStringLiteral("Date"), QDateTime(today(), QTime::currentTime()));
        params.set(QStringLiteral("Posted"), 0);
        params.set(QStringLiteral("Checked"), 0);
        db::Transaction tx(m_conn);
        StoredPatient::require(m_conn, m_patient.PatID, ChartPatName());
        m_conn.exec(QString::fromLatin1(insertPlanSql), params);
        tx.commit();
        FDQueryPatPlans.close();
        FDQueryPatPlans.open();
        return !FDQueryPatPlans.isEmpty();
    } catch (const db::DbError &e) {
        say(e.displayText());
        return false;
    }
}

QList<int> ChartController::planValues() const
{
    if (!FDQueryPatPlans.isActive() || FDQueryPatPlans.isEmpty())
        return {};
    QList<int> values;
    for (int i = 0; i < 32; ++i)
        values.append(toothValue(FDQueryPatPlans.value(i + 1)));
    return values;
}

bool ChartController::DentalCharts()
{
    const QString file = drawingFile();
    QString error;
    // The surface selectors are the user's choice, not the drawing's: a rebuild keeps them.
    const bool rebuilding = m_canvas.drawing().shapeCount() > 0;
    const int surfaces = SurfaceMasks::mask(m_canvas);
    if (!m_canvas.LoadFromFile(file, &error)) {
        say(QStringLiteral("The chart drawing cannot be loaded.\n%1").arg(error));
        return false;
    }
    if (rebuilding)
        SurfaceMasks::setMask(m_canvas, surfaces);
    m_drawingProblems = ChartDrawingValidator::check(m_canvas.drawing());
    if (!m_drawingProblems.isEmpty() && m_reportedProblems != file) {
        m_reportedProblems = file;
        say(QStringLiteral("The chart drawing %1 lacks what the chart needs:\n%2")
                .arg(QDir::toNativeSeparators(file),
                     ChartDrawingValidator::summary(m_drawingProblems)));
    }
    m_canvas.InVisibleLayerByName(QStringLiteral("Edit"));
    m_canvas.SetZoom(m_viewHeight / drawingHeight);

    if (ensurePlanRow()) {
        FDQueryPatPlans.first();
        showPlan(planValues());
    }
    readBalances();
    RedrawTreat();
    return true;
}

void ChartController::RedrawTreat()
{
    try {
        if (!FDQueryEdit.isActive())
            FDQueryEdit.open();
    } catch (const db::DbError &e) {
        say(e.displayText());
    }
    const TreatmentRedraw::Outcome outcome = TreatmentRedraw(m_canvas).RedrawTreat(FDQueryEdit);
    GetToothInfo();
    Q_EMIT m_canvas.changed();
    if (!outcome.missingTemplates.isEmpty())
        say(ChartTemplates::missingTemplatesText(outcome.missingTemplates,
                                                 ChartTemplates::Pass::Redraw));
}

void ChartController::GetToothInfo()
{
    try {
        FDQueryToothInfo.close();
        FDQueryToothInfo.open();
    } catch (const db::DbError &) {
        return; // the markers keep the captions of the drawing
    }
    TreatmentRedraw(m_canvas).GetToothInfo(FDQueryToothInfo);
}

void ChartController::CmdRefreshAllClick()
{
    try {
        FDQueryEdit.clearFilter();
        FDQueryEdit.close();
        FDQueryEdit.open();
    } catch (const db::DbError &) {
    }
    DentalCharts();
}

void ChartController::CmdRefreshFillterClick(int state)
{
    try {
        FDQueryEdit.clearFilter();
        FDQueryEdit.close();
        FDQueryEdit.open();
        FDQueryEdit.setFilter([state](const db::Dataset::RowView &row) {
            bool ok = false;
            const qlonglong stored = db::SqlValue::toInt(row.value(QStringLiteral("ClrNDX")), &ok);
            return ok && stored == state;
        });
    } catch (const db::DbError &) {
    }
    DentalCharts();
}

void ChartController::MyCAD1ShapeMouseResizeFinished(TMyShape *shape)
{
    if (!shape)
        return;
    try {
        if (!FDQueryEdit.isActive())
            FDQueryEdit.open();
        FDQueryEdit.post(); // a line typed in the grid is written before the list is narrowed
        const qlonglong id = shape->Tag;
        FDQueryEdit.setFilter([id](const db::Dataset::RowView &row) {
            return db::SqlValue::toInt(row.value(QStringLiteral("ID"))) == id;
        });
        if (!FDQueryEdit.first())
            return;
        if (db::SqlValue::toInt(FDQueryEdit.value(QStringLiteral("DentCount"))) != 1
            || ChartTemplates::normalisedCode(textOf(FDQueryEdit.value(QStringLiteral("Code"))))
                   != QLatin1String("m0"))
            return;
        // The points are the copy's, not among the line's values: written on their own.
        const QStringList texts = TreatmentRedraw::pointTexts(*shape);
        QStringList sets;
        db::Params params{{QStringLiteral("ID"), id}, {QStringLiteral("PatID"), m_patient.PatID}};
        for (int k = 0; k < texts.size(); ++k) {
            const QString &column = TreatmentRedraw::pointColumns().at(k);
            sets.append(column + QStringLiteral("=:") + column);
            params.set(column, texts.at(k));
        }
        db::Transaction tx(m_conn);
        StoredPatient::require(m_conn, m_patient.PatID, ChartPatName());
        m_conn.exec(QStringLiteral("Update Edit Set %1 Where ID=:ID And PatID=:PatID")
                        .arg(sets.join(QStringLiteral(", "))),
                    params);
        tx.commit();
        FDQueryEdit.refresh();
    } catch (const std::exception &) {
        // The copy stays as sized; the line keeps its points.
    }
}

void ChartController::readBalances()
{
    try {
        FDQueryPatSumBal.close();
        FDQueryPatSumBal.open();
        Balances b;
        if (!FDQueryPatSumBal.isEmpty()) {
            b.balnew = balanceText(FDQueryPatSumBal.value(QStringLiteral("balnew")));
            b.balold = balanceText(FDQueryPatSumBal.value(QStringLiteral("balold")));
            b.balall = balanceText(FDQueryPatSumBal.value(QStringLiteral("balall")));
        }
        m_balances = b;
    } catch (const db::DbError &e) {
        say(e.displayText());
    }
    Q_EMIT balancesChanged();
}

void ChartController::setBrightness(const QString &name, int brightness,
                                    std::optional<bool> captionShow)
{
    TMyShape *shape = m_canvas.GetShapeByName(name);
    if (auto image = dynamic_cast<TMyImage *>(shape))
        image->Brightness = brightness;
    if (shape && captionShow)
        shape->CaptionShow = *captionShow;
}

void ChartController::setVisible(const QString &name, bool visible)
{
    if (TMyShape *shape = m_canvas.GetShapeByName(name))
        shape->Visible = visible ? 1 : 0;
}

void ChartController::showPosition(int position, int value)
{
    const QString permanent = ToothPositions::shapeName(position);
    const QString twin = ToothPositions::shapeName(position + 40);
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

void ChartController::showPlan(const QList<int> &values)
{
    if (values.size() != 32)
        return;
    const QList<int> &positions = ToothPositions::permanent();
    for (int i = 0; i < 32; ++i)
        showPosition(positions[i], values[i]);
    Q_EMIT m_canvas.changed();
}

int ChartController::positionOfShape(const TMyShape *shape)
{
    if (!shape || shape->Name != ToothPositions::shapeName(shape->Tag))
        return 0;
    return ToothPositions::positionOf(shape->Tag);
}

void ChartController::writePlanValue(int position, int value)
{
    FDQueryPatPlans.first();
    FDQueryPatPlans.setValue(ToothPositions::columnName(position), value);
    FDQueryPatPlans.post();
}

void ChartController::runFormula(Formula formula)
{
    if (!FDQueryPatPlans.isActive() || FDQueryPatPlans.isEmpty()) {
        if (!ensurePlanRow(true))
            return;
    }
    for (TMyShape *shape : m_canvas.GetSelectedShapes()) {
        const int position = positionOfShape(shape);
        if (position == 0)
            continue;
        if (formula == Formula::Milk && !ToothPositions::hasTwin(position))
            continue;
        const int value = formula == Formula::Missing   ? 0
                          : formula == Formula::Permanent ? position
                                                          : position + 40;
        try {
            writePlanValue(position, value);
        } catch (const db::DbError &e) {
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
    Q_EMIT m_canvas.changed();
}

void ChartController::MisDents()
{
    runFormula(Formula::Missing);
}

void ChartController::PermDents()
{
    runFormula(Formula::Permanent);
}

void ChartController::MilkDents()
{
    runFormula(Formula::Milk);
}

void ChartController::HideTreat()
{
    for (TMyShape *shape : m_canvas.GetSelectedShapes()) {
        if (auto image = dynamic_cast<TMyImage *>(shape))
            image->Brightness = 200;
    }
    Q_EMIT m_canvas.changed();
}

void ChartController::RedoLastTreat()
{
    HideTreat();
}

void ChartController::UnHideTreat()
{
    for (TMyShape *shape : m_canvas.GetSelectedShapes()) {
        if (auto image = dynamic_cast<TMyImage *>(shape))
            image->Brightness = 0;
    }
    Q_EMIT m_canvas.changed();
}

QStringList ChartController::shadesFromIni(const QString &appFolder)
{
    QStringList shades;
    AppSettings settings(appFolder);
    for (int i = 0; i < AppSettings::colorCount; ++i) {
        const QString shade = settings.color(i);
        if (!shade.isEmpty())
            shades.append(shade);
    }
    return shades;
}

QList<TreatmentMenus::Item> ChartController::FillMenus(const QString &menuCode)
{
    // The chart's own patient's list: another chart opened since has set the shared one.
    const QString list = m_patient.Sub2;
    QList<TreatmentMenus::Item> items;
    try {
        items = TreatmentMenus::items(m_conn, menuCode, list);
    } catch (const db::DbError &e) {
        say(e.displayText());
        return {};
    }
    if (items.isEmpty()) {
        QString menu = menuCode;
        for (const TreatmentMenus::Button &button : TreatmentMenus::buttons()) {
            if (menuCode == QLatin1String(button.menuCode))
                menu = QLatin1String(button.caption);
        }
        const QString which = list.isEmpty()
                                  ? QStringLiteral("The base price list")
                                  : QStringLiteral("The price list \"%1\"").arg(list);
        say(QStringLiteral("%1 has no treatments under \"%2\". Add them in Treatments Setup.")
                .arg(which, menu));
    }
    return items;
}

TreatmentApplier::Result ChartController::PopUpClick(const QString &hint, qlonglong catalogueId)
{
    const QString code = ChartTemplates::normalisedCode(hint);
    if (code == QLatin1String("n0")) {
        MisDents();
        return {};
    }
    if (code == QLatin1String("n1")) {
        PermDents();
        return {};
    }
    if (code == QLatin1String("n2")) {
        MilkDents();
        return {};
    }
    if (m_canvas.GetSelectedShapesCount() == 0)
        return {};
    if (m_patient.PatID <= 0) {
        say(QStringLiteral("The chart has no patient; nothing was stored."));
        return {};
    }
    std::optional<TreatmentApplier::Item> item;
    try {
        item = TreatmentApplier::Item::read(m_conn, catalogueId);
    } catch (const db::DbError &e) {
        say(e.displayText());
        return {};
    }
    if (!item) {
        say(QStringLiteral("This treatment is no longer in the catalogue."));
        return {};
    }
    TreatmentApplier::Inputs inputs = m_inputs;
    if (!inputs.date.isValid())
        inputs.date = today();
    const TreatmentApplier::Patient patient{m_patient.PatID, m_patient.PatNo, ChartPatName()};
    TreatmentApplier applier(m_canvas, m_conn);
    // A laboratory item's order is written with its line, in the line's transaction.
    std::function<void(qlonglong)> order;
    if (item->Posted) {
        order = [this, &inputs](qlonglong lineId) {
            db::Dataset line(&m_conn, QStringLiteral("Select * From Edit Where ID=:ID"));
            line.setParam(QStringLiteral("ID"), lineId);
            line.open();
            WorkOrders(m_conn).addForLine(orderLine(line, inputs.date));
        };
    }
    TreatmentApplier::Result result = applier.apply(*item, inputs, patient, order);

    if (!result.missingTemplates.isEmpty())
        say(ChartTemplates::missingTemplatesText(result.missingTemplates,
                                                 ChartTemplates::Pass::Application));
    if (!result.error.isEmpty()) {
        say(QStringLiteral("The treatment was not stored.\n%1").arg(result.error));
    } else if (result.lineId == 0 && result.missingTemplates.isEmpty()
               && result.skippedShapes > 0) {
        say(QStringLiteral("Select the permanent teeth to treat."));
    }
    if (result.lineId == 0)
        return result;
    try {
        if (FDQueryEdit.isActive())
            FDQueryEdit.refresh();
    } catch (const db::DbError &) {
        // The line is stored; the list shows it at the next refresh.
    }
    readBalances();
    Q_EMIT treatmentApplied(result.lineId);
    return result;
}

bool ChartController::clickTooth(TMyShape *shape)
{
    if (!shape)
        return false;
    if (ToothPositions::isPermanent(shape->Tag) && shape->Name.startsWith(QLatin1Char('D'))) {
        m_inputs.PrevTooth = m_inputs.LastTooth;
        m_inputs.LastTooth = shape->Tag;
        return true;
    }
    if (SurfaceMasks::toggle(m_canvas, shape->Name)) {
        m_canvas.DeSelectedAllShapesByCode();
        return true;
    }
    return false;
}

void ChartController::MyCAD1MouseUp(Qt::MouseButton button)
{
    if (button == Qt::RightButton) {
        rightClick();
        return;
    }
    if (button != Qt::LeftButton || m_canvas.GetSelectedShapesCount() != 1)
        return;
    TMyShape *shape = m_canvas.GetSelectedShape();
    if (!shape)
        return;
    try {
        if (clickTooth(shape)) {
            Q_EMIT teethClicked();
            Q_EMIT m_canvas.changed();
            return;
        }
        if (shape->Name.size() == 3 && shape->Name.startsWith(QLatin1Char('i'))) {
            Q_EMIT toothRecordsRequested(shape->Name);
            return;
        }
        selectLine(shape);
    } catch (const std::exception &) {
        Q_EMIT m_canvas.changed();
    }
}

bool ChartController::filterToLine(qlonglong lineId)
{
    if (!FDQueryEdit.isActive())
        FDQueryEdit.open();
    FDQueryEdit.setFilter([lineId](const db::Dataset::RowView &row) {
        bool ok = false;
        return db::SqlValue::toInt(row.value(QStringLiteral("ID")), &ok) == lineId && ok;
    });
    return FDQueryEdit.first();
}

bool ChartController::selectLine(TMyShape *shape)
{
    // Teeth, markers and selectors carry tags too, which are no line keys.
    if (!shape || shape->LayerID != m_canvas.GetLayerIdByName(QStringLiteral("Treat")))
        return false;
    if (shape->Tag == SelectedLineID && m_boxesLine == SelectedLineID)
        return false;
    SelectedLineID = shape->Tag;
    try {
        if (!filterToLine(SelectedLineID))
            return true; // a copy of no line: the list shows no row
    } catch (const db::DbError &e) {
        say(e.displayText());
        return true;
    }
    loadLineBoxes();

    m_noteChoices.clear();
    try {
        FDQuerySubEdit.close();
        FDQuerySubEdit.setParam(QStringLiteral("Code"),
                                textOf(FDQueryEdit.value(QStringLiteral("Code"))));
        FDQuerySubEdit.open();
        for (int row = 0; row < FDQuerySubEdit.rowCount() && row < maxNoteChoices; ++row) {
            NoteChoice choice;
            choice.text = textOf(FDQuerySubEdit.value(row, QStringLiteral("Notes")));
            bool ok = false;
            const qlonglong hach =
                db::SqlValue::toInt(FDQuerySubEdit.value(row, QStringLiteral("Hach")), &ok);
            choice.brushStyle = ok ? int(hach) : 0;
            const qlonglong clr =
                db::SqlValue::toInt(FDQuerySubEdit.value(row, QStringLiteral("clr")), &ok);
            choice.colour = ok ? qint32(clr) : 255;
            m_noteChoices.append(choice);
        }
    } catch (const db::DbError &e) {
        say(e.displayText());
    }
    Q_EMIT lineSelected();
    return true;
}

void ChartController::loadLineBoxes()
{
    LineBoxes boxes;
    boxes.plan = textOf(FDQueryEdit.value(QStringLiteral("Plan")));
    boxes.main = textOf(FDQueryEdit.value(QStringLiteral("Main")));
    boxes.sub1 = textOf(FDQueryEdit.value(QStringLiteral("Sub1")));
    boxes.shade = textOf(FDQueryEdit.value(QStringLiteral("MatColor")));
    boxes.price = Money::fromStored(FDQueryEdit.value(QStringLiteral("Price"))).toString();
    boxes.note = textOf(FDQueryEdit.value(QStringLiteral("Note")));
    m_lineBoxes = boxes;
    m_boxesLine = db::SqlValue::toInt(FDQueryEdit.value(QStringLiteral("ID")));
}

TreatmentLines ChartController::lines() const
{
    return TreatmentLines(m_conn, {m_patient.PatID, m_patient.PatNo, ChartPatName()});
}

void ChartController::writeEditedLine(const db::Dataset::AsRead &asRead)
{
    const TreatmentLines::Written written =
        lines().write([this](const QString &column) { return FDQueryEdit.value(column); }, asRead);
    // The row shows what the table holds now: its key, and what the rules filled in.
    db::Statement stored(m_conn, QStringLiteral("Select * From Edit Where ID=:ID"));
    stored.bind({{QStringLiteral("ID"), written.id}});
    if (stored.next()) {
        for (int c = 0; c < stored.columnCount(); ++c) {
            const QString column = stored.columnName(c);
            const QVariant value = stored.value(c);
            const QVariant shown = FDQueryEdit.value(column);
            if (FDQueryEdit.hasField(column)
                && (db::SqlValue::isNull(shown) != db::SqlValue::isNull(value) || shown != value))
                FDQueryEdit.setValue(column, value);
        }
    }
    m_lineWritten = true;
}

void ChartController::lineCellLeft(const QString &field)
{
    const auto is = [&field](const char *name) {
        return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    const bool givesPrice = is("TotalPrice");
    const bool givesTotal = is("Price") || is("DentCount") || is("Del");
    if (!(givesPrice || givesTotal) || FDQueryEdit.currentRow() < 0
        || FDQueryEdit.state() == db::Dataset::State::Browse)
        return;
    // A count that is no whole number of 1 or more gives nothing here: the write says so.
    const std::optional<qint64> count =
        TreatmentLines::countOf(FDQueryEdit.value(QStringLiteral("DentCount")));
    if (!count || *count < 1)
        return;
    const auto amount = [this](const QString &column) {
        const QVariant cell = FDQueryEdit.value(column);
        if (db::SqlValue::isNull(cell) || cell.toString().trimmed().isEmpty())
            FDQueryEdit.setValue(column, 0);
        return Money::fromStored(FDQueryEdit.value(column));
    };
    if (db::SqlValue::isNull(FDQueryEdit.value(QStringLiteral("DentCount"))))
        FDQueryEdit.setValue(QStringLiteral("DentCount"), 1);
    const Money discount = amount(QStringLiteral("Del"));
    const Money total = amount(QStringLiteral("TotalPrice"));
    const Money price = amount(QStringLiteral("Price"));
    if (givesPrice) {
        FDQueryEdit.setValue(QStringLiteral("Price"),
                             TreatmentLines::priceOf(total, discount, *count)->toStored());
    } else {
        FDQueryEdit.setValue(QStringLiteral("TotalPrice"),
                             TreatmentLines::totalOf(price, *count, discount).toStored());
    }
}

bool ChartController::mayChangeCurrentLine() const
{
    if (!FDQueryEdit.isActive() || FDQueryEdit.currentRow() < 0)
        return false;
    return PastLinesLock::mayChange(LoginContext::instance().LockAfter24Hours,
                                    FDQueryEdit.value(QStringLiteral("Date")), today());
}

bool ChartController::keepsToTheLock(const QString &action)
{
    if (mayChangeCurrentLine())
        return true;
    const QDate date = db::SqlValue::toDate(FDQueryEdit.value(QStringLiteral("Date")));
    const QString dated = date.isValid()
                              ? QStringLiteral("is dated %1")
                                    .arg(QLocale().toString(date, QLocale::ShortFormat))
                              : QStringLiteral("has no date");
    say(QStringLiteral("This treatment line %1 and cannot be %2: the clinic's option \"Do not "
                       "change data after 24 hours\" allows changes only on the line's own "
                       "day (%3).")
            .arg(dated, action, QLocale().toString(today(), QLocale::ShortFormat)));
    return false;
}

void ChartController::clearLineBoxes()
{
    m_boxesLine = 0;
    m_lineBoxes = LineBoxes();
    m_noteChoices.clear();
    Q_EMIT lineSelected();
}

QString ChartController::noteAfterSave(const QString &stored, const QString &loaded,
                                       const QString &box, bool chosen, const QString &dateText)
{
    QString added;
    if (chosen)
        added = box.trimmed();
    else if (box.startsWith(loaded))
        added = box.mid(loaded.size()).trimmed();
    else
        return box; // the user rewrote the note itself
    if (added.isEmpty())
        return stored;
    return stored + QLatin1Char(' ') + dateText + QLatin1Char(' ') + added;
}

bool ChartController::CmdSaveClick(const LineBoxes &boxes)
{
    if (m_boxesLine <= 0) {
        say(QStringLiteral("Click a treatment on the chart first: the boxes show no treatment "
                           "line to save."));
        return false;
    }
    // The list may have moved since the line was loaded (a refresh, the grid); the boxes belong
    // to their own line. A line typed in the grid is written first.
    try {
        FDQueryEdit.post();
        const bool shown = FDQueryEdit.isActive()
                           && db::SqlValue::toInt(FDQueryEdit.value(QStringLiteral("ID")))
                                  == m_boxesLine;
        if (!shown && !FDQueryEdit.locate(QStringLiteral("ID"), m_boxesLine)
            && !filterToLine(m_boxesLine)) {
            say(QStringLiteral("The treatment line was deleted; it was not saved."));
            clearLineBoxes();
            return false;
        }
    } catch (const db::DbError &e) {
        say(QStringLiteral("The treatment was not saved.\n%1").arg(e.displayText()));
        return false;
    }
    if (!keepsToTheLock(QStringLiteral("changed")))
        return false;
    const std::optional<Money> price = Money::parse(boxes.price);
    const qlonglong count = db::SqlValue::toInt(FDQueryEdit.value(QStringLiteral("DentCount")));
    const bool fits = price && (count == 0 || qAbs(price->minor()) <= maxPriceMinor / qAbs(count));
    if (!fits) {
        say(price || isPlainNumber(boxes.price)
                ? QStringLiteral("The price %1 is too large.").arg(boxes.price.trimmed())
                : QStringLiteral("The price \"%1\" is not a number.").arg(boxes.price));
        return false;
    }
    const QDate date = boxes.date.isValid() ? boxes.date : today();
    const bool chosen = boxes.noteIndex >= 0 && boxes.noteIndex < m_noteChoices.size();

    // The boxes over the line as the list holds it.
    QVariantMap changed{
        {QStringLiteral("Plan"), boxes.plan},
        {QStringLiteral("Note"),
         noteAfterSave(textOf(FDQueryEdit.value(QStringLiteral("Note"))), m_lineBoxes.note,
                       boxes.note, chosen, QLocale().toString(date, QLocale::ShortFormat))},
        {QStringLiteral("Main"), boxes.main},
        {QStringLiteral("Sub1"), boxes.sub1},
        {QStringLiteral("MatColor"), boxes.shade},
        {QStringLiteral("Price"), price->toStored()},
        {QStringLiteral("Date"), db::SqlValue::dateText(date)},
    };
    const std::optional<qint64> teeth =
        TreatmentLines::countOf(FDQueryEdit.value(QStringLiteral("DentCount")));
    const Money discount = Money::fromStored(FDQueryEdit.value(QStringLiteral("Del")));
    changed.insert(QStringLiteral("TotalPrice"),
                   TreatmentLines::totalOf(*price, teeth.value_or(count), discount).toStored());
    if (chosen) {
        const NoteChoice &choice = m_noteChoices.at(boxes.noteIndex);
        changed.insert(QStringLiteral("Hach"), choice.brushStyle);
        if (choice.colour != 0)
            changed.insert(QStringLiteral("Clr"), choice.colour);
    }
    const auto row = [this, &changed](const QString &column) {
        for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
            if (it.key().compare(column, Qt::CaseInsensitive) == 0)
                return it.value();
        }
        return FDQueryEdit.value(column);
    };
    const qint32 brush = qint32(db::SqlValue::toInt(row(QStringLiteral("Hach"))));
    try {
        // Over the line as the list read it: a change made since elsewhere is not written over.
        lines().write(row, [this](const QString &column) { return FDQueryEdit.value(column); });
    } catch (const db::DbError &e) {
        say(QStringLiteral("The treatment was not saved.\n%1").arg(e.displayText()));
        return false;
    }
    try {
        FDQueryEdit.refresh();
        if (FDQueryEdit.locate(QStringLiteral("ID"), m_boxesLine))
            loadLineBoxes();
    } catch (const db::DbError &) {
        // The line is stored; the list shows it at the next refresh.
    }
    if (m_canvas.GetSelectedShapesCount() == 1) {
        TMyShape *copy = m_canvas.GetSelectedShape();
        copy->Locked = 0;
        if (chosen) {
            copy->ColorBegin = m_noteChoices.at(boxes.noteIndex).colour;
            copy->ColorEnd = m_noteChoices.at(boxes.noteIndex).colour;
        }
        copy->Brush.Style = brush;
    }
    m_canvas.DeSelectedAllShapesByCode();
    Q_EMIT m_canvas.changed();
    // The boxes show the line as stored, so that the next Save adds only what is typed then.
    Q_EMIT lineSelected();
    readBalances();
    return true;
}

bool ChartController::CmdDeleteClick()
{
    if (!FDQueryEdit.isActive() || FDQueryEdit.currentRow() < 0)
        return false;
    // The lock holds whether or not a copy was clicked before.
    if (!keepsToTheLock(QStringLiteral("deleted")))
        return false;
    const qlonglong lineId = db::SqlValue::toInt(FDQueryEdit.value(QStringLiteral("ID")));
    const QString question = QStringLiteral(" Delete Treatment...\r\n")
                             + textOf(FDQueryEdit.value(QStringLiteral("Main"))) + QLatin1Char(' ')
                             + textOf(FDQueryEdit.value(QStringLiteral("Sub1")));
    if (!Prompts::instance().confirm(m_dialogParent, question))
        return false;
    try {
        lines().remove(lineId);
    } catch (const db::DbError &e) {
        say(QStringLiteral("The treatment was not deleted.\n%1").arg(e.displayText()));
        return false;
    }
    if (m_canvas.GetSelectedShapesCount() == 1) {
        TMyShape *copy = m_canvas.GetSelectedShape();
        copy->Locked = 0;
        copy->Tag = 0;
        copy->Visible = 0;
        m_canvas.DeleteSelectedShapes();
    }
    try {
        FDQueryEdit.clearFilter();
        FDQueryEdit.close();
        FDQueryEdit.open();
    } catch (const db::DbError &) {
        // DentalCharts reads the list again.
    }
    // The boxes held this line or another one: either way "Save" must not write them now.
    clearLineBoxes();
    DentalCharts();
    return true;
}

void ChartController::rightClick()
{
    if (m_canvas.GetSelectedShapesCount() != 1)
        return;
    TMyShape *shape = m_canvas.GetSelectedShape();
    // Only a treatment's copy names a line; a tooth's tag is its number.
    if (!shape || shape->LayerID != m_canvas.GetLayerIdByName(QStringLiteral("Treat")))
        return;
    SelectedLineID = shape->Tag;
    const qlonglong order = orderOfLine(SelectedLineID);
    if (order > 0) {
        if (m_orderOpener)
            m_orderOpener(order);
        return;
    }
    // Only a line's copy can go to the laboratory.
    if (SelectedLineID <= 0 || shape->Name != TreatmentApplier::lineShapeName(SelectedLineID))
        return;
    try {
        if (!filterToLine(SelectedLineID))
            return;
        const QString question = QStringLiteral(" Add Traetment To  Labratory ...\r\n")
                                 + textOf(FDQueryEdit.value(QStringLiteral("Main")))
                                 + QLatin1Char(' ')
                                 + textOf(FDQueryEdit.value(QStringLiteral("Sub1")));
        if (!Prompts::instance().confirm(m_dialogParent, question))
            return;
        const qlonglong made = AddToLab(QString::number(SelectedLineID));
        if (made > 0 && m_orderOpener)
            m_orderOpener(made);
    } catch (const db::DbError &e) {
        say(QStringLiteral("The laboratory order was not written.\n%1").arg(e.displayText()));
    }
}

qlonglong ChartController::AddToLab(const QString &lineId)
{
    if (m_patient.PatID <= 0)
        return 0;
    bool ok = false;
    const qlonglong id = lineId.trimmed().toLongLong(&ok);
    FDQueryEdit.clearFilter();
    if (!ok || !filterToLine(id))
        return 0;
    const QDate date = m_inputs.date.isValid() ? m_inputs.date : today();
    return WorkOrders(m_conn).addForLine(orderLine(FDQueryEdit, date));
}

WorkOrders::Line ChartController::orderLine(const db::Dataset &lines, const QDate &date) const
{
    WorkOrders::Line line;
    line.editId = db::SqlValue::toInt(lines.value(QStringLiteral("ID")));
    line.patId = m_patient.PatID;
    line.patName = ChartPatName();
    line.main = textOf(lines.value(QStringLiteral("Main")));
    line.sub1 = textOf(lines.value(QStringLiteral("Sub1")));
    line.dentName = textOf(lines.value(QStringLiteral("DentName")));
    line.dentCount = int(db::SqlValue::toInt(lines.value(QStringLiteral("DentCount"))));
    line.date = date;
    return line;
}

qlonglong ChartController::orderOfLine(qlonglong lineId)
{
    // A copy still carrying a template's tag (0 or another number) names no line of this
    // patient: only the patient's own orders are opened.
    if (lineId <= 0)
        return 0;
    try {
        WorkOrders orders(m_conn);
        const qlonglong id = orders.orderOfLine(lineId);
        const std::optional<WorkOrders::Order> order = id > 0 ? orders.read(id) : std::nullopt;
        return order && order->patId == m_patient.PatID ? id : 0;
    } catch (const std::exception &) {
        return 0;
    }
}

int ChartController::zoomBarValue(double zoom)
{
    return std::clamp(int(std::lround(zoom * 100)), zoomBarMinimum, zoomBarMaximum);
}
