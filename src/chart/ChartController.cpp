/*
 * Drives the dental chart for one patient: it binds the patient's id to the datasets, loads the
 * drawing into the CanvasModel, redraws the treatment lines of the Edit dataset onto it, reads the
 * balances and stores treatments picked from the menus. Canvas mouse releases come back through
 * MyCAD1MouseUp and the resize signal, where they pick teeth, toggle surfaces, request tooth
 * records or open and create laboratory orders. takePatient has to run before FormCreate and
 * DentalCharts, because every query reads its PatID from it. The filter on FDQueryEdit is shared
 * state: refresh, resize, right-click and AddToLab each replace it and leave it set.
 */
#include "ChartController.h"

#include "chart/drawing/ChartDrawingValidator.h"
#include "SurfaceMasks.h"
#include "chart/drawing/ChartTemplates.h"
#include "chart/drawing/ToothPositions.h"
#include "TreatmentRedraw.h"

#include "db/Money.h"
#include "treatment/WorkOrders.h"
#include "core/AppSettings.h"
#include "core/LoginContext.h"
#include "core/StoredPatient.h"
#include "chart/file/TMyImage.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "db/Statement.h"
#include "widgets/Prompts.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace {

// The stored money value is turned into its display text by Money; readBalances uses it for each
// of the three balances.
QString balanceText(const QVariant &stored)
{
    return Money::fromStored(stored).toString();
}

// An SQL null gives an empty string, so a null column never reaches the prompt texts as whatever
// QVariant's toString makes of it.
QString textOf(const QVariant &v)
{
    return db::SqlValue::isNull(v) ? QString() : v.toString();
}

} // namespace

// Each dataset is bound to the connection with a PatID parameter that takePatient fills in; none
// of them is opened here.
ChartController::ChartController(db::Connection &connection, QObject *parent)
    : QObject(parent),
      FDQueryPatient(&connection, QStringLiteral("Select * From Patients Where PatID=:PatID")),
      FDQueryPatSumBal(&connection, QStringLiteral("Select * From PatSumBal Where PatID =:PatID")),
      FDQueryEdit(&connection, QStringLiteral("Select * From Edit Where PatID =:PatID")),
      FDQueryToothInfo(&connection, QStringLiteral("Select  * From ToothInfo Where PatID=:PatID")),
      FDQueryAcc(&connection, QStringLiteral("Select * From Accounts Where PatID =:PatID")),
      m_conn(connection),
      m_plan(*this),
      m_lineEditor(*this)
{
    connect(&m_canvas, &CanvasModel::shapeMouseResizeFinished, this,
            &ChartController::MyCAD1ShapeMouseResizeFinished);
    // A line edited in the grid is written as the statement writes its lines, through
    // TreatmentLines, over the line as the grid read it.
    FDQueryEdit.setRowWriter(
        [this](const db::Dataset::AsRead &asRead) { m_lineEditor.writeEditedLine(asRead); });
    // Only the return to Browse after the line editor reports a written line rereads the balances
    // and emits lineWritten; every other state change is ignored.
    connect(&FDQueryEdit, &db::Dataset::stateChanged, this, [this] {
        if (FDQueryEdit.state() != db::Dataset::State::Browse || !m_lineEditor.takeLineWritten())
            return;
        readBalances();
        Q_EMIT lineWritten();
    });
}

ChartController::~ChartController() = default;

QString ChartController::drawingFile() const
{
    // A drawing file set on the controller wins; otherwise Data.idx in the application folder is
    // used.
    if (!m_drawingFile.isEmpty())
        return m_drawingFile;
    return QDir(LoginContext::instance().AppFolder).filePath(QStringLiteral("Data.idx"));
}

void ChartController::setViewHeight(double height)
{
    // A height of zero or less keeps the previous height, but the zoom is still recomputed, as
    // view height over drawingHeight, so doubling the height doubles the zoom.
    if (height > 0)
        m_viewHeight = height;
    m_canvas.SetZoom(m_viewHeight / drawingHeight);
}

QDate ChartController::today() const
{
    // A valid m_today overrides the clock, which pins the date used for stamps and new lines.
    return m_today.isValid() ? m_today : QDate::currentDate();
}

void ChartController::takePatient(const ChartPatient &patient)
{
    m_patient = patient;
    // The shared price list follows the newest patient; FillMenus reads the patient's own Sub2 for
    // this reason.
    LoginContext::instance().CurrentPriceList = patient.Sub2;
    FDQueryPatient.setParam(QStringLiteral("PatID"), patient.PatID);
    m_plan.FDQueryPatPlans.setParam(QStringLiteral("PatID"), patient.PatID);
    FDQueryPatSumBal.setParam(QStringLiteral("PatID"), patient.PatID);
    FDQueryEdit.setParam(QStringLiteral("PatID"), patient.PatID);
    FDQueryToothInfo.setParam(QStringLiteral("PatID"), patient.PatID);
    FDQueryAcc.setParam(QStringLiteral("PatID"), patient.PatID);
    // The next build reads the line list anew, unfiltered.
    FDQueryEdit.clearFilter();
    // Closing forces the next open to read the new patient's lines; the other datasets reopen
    // themselves when read.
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
    // Without a patient (PatID zero or less) nothing is stamped or created.
    if (m_patient.PatID <= 0)
        return;
    try {
        m_conn.exec(QStringLiteral("Update Patients Set Date=:P1 Where PatID=:P2 "),
                    {{QStringLiteral("P1"), today()}, {QStringLiteral("P2"), m_patient.PatID}});
    } catch (const db::DbError &e) {
        say(e.displayText());
        // A failed date stamp skips ensurePlanRow as well.
        return;
    }
    ensurePlanRow();
}

bool ChartController::DentalCharts()
{
    const QString file = drawingFile();
    QString error;
    // The surface selectors are the user's choice, not the drawing's: a rebuild keeps them.
    const bool rebuilding = m_canvas.drawing().shapeCount() > 0;
    // The mask is read before the load, which replaces every shape it came from.
    const int surfaces = SurfaceMasks::mask(m_canvas);
    if (!m_canvas.LoadFromFile(file, &error)) {
        say(QStringLiteral("The chart drawing cannot be loaded.\n%1").arg(error));
        return false;
    }
    if (rebuilding)
        SurfaceMasks::setMask(m_canvas, surfaces);
    m_drawingProblems = ChartDrawingValidator::check(m_canvas.drawing());
    // m_reportedProblems remembers the file already reported, so rebuilding the same drawing does
    // not repeat the message; another file is reported again.
    if (!m_drawingProblems.isEmpty() && m_reportedProblems != file) {
        m_reportedProblems = file;
        say(QStringLiteral("The chart drawing %1 lacks what the chart needs:\n%2")
                .arg(QDir::toNativeSeparators(file),
                     ChartDrawingValidator::summary(m_drawingProblems)));
    }
    // After each load the Edit layer is hidden and the zoom is set from the view height again, as
    // in setViewHeight.
    m_canvas.InVisibleLayerByName(QStringLiteral("Edit"));
    m_canvas.SetZoom(m_viewHeight / drawingHeight);

    // The plan is shown only when ensurePlanRow reports a plan row to read.
    if (m_plan.ensurePlanRow()) {
        m_plan.FDQueryPatPlans.first();
        m_plan.showPlan(m_plan.planValues());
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
        // An open failure is reported, yet the redraw still runs with the dataset as it is.
        say(e.displayText());
    }
    const TreatmentRedraw::Outcome outcome = TreatmentRedraw(m_canvas).RedrawTreat(FDQueryEdit);
    // Tooth captions are read after the treatments are drawn, and changed is emitted once for
    // both.
    GetToothInfo();
    Q_EMIT m_canvas.changed();
    if (!outcome.missingTemplates.isEmpty())
        say(ChartTemplates::missingTemplatesText(outcome.missingTemplates,
                                                 ChartTemplates::Pass::Redraw));
}

void ChartController::GetToothInfo()
{
    try {
        // Closing and reopening rereads the rows each time; a failure is silent.
        FDQueryToothInfo.close();
        FDQueryToothInfo.open();
    } catch (const db::DbError &) {
        return; // the markers keep the captions of the drawing
    }
    TreatmentRedraw(m_canvas).GetToothInfo(FDQueryToothInfo);
}

void ChartController::CmdRefreshAllClick()
{
    // Database errors are swallowed so the drawing is still rebuilt below.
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
        // The filter is set after the open; rows whose ClrNDX is not an integer never match, and a
        // state of 2 keeps only the rows stored with ClrNDX 2.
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
    // Reached through the canvas signal connected in the constructor; a null shape is ignored.
    if (!shape)
        return;
    try {
        if (!FDQueryEdit.isActive())
            FDQueryEdit.open();
        FDQueryEdit.post(); // a line typed in the grid is written before the list is narrowed
        const qlonglong id = shape->Tag;
        // The copy's Tag holds the line id; FDQueryEdit stays filtered to that line afterwards.
        FDQueryEdit.setFilter([id](const db::Dataset::RowView &row) {
            return db::SqlValue::toInt(row.value(QStringLiteral("ID"))) == id;
        });
        if (!FDQueryEdit.first())
            return;
        // Only a line for exactly one tooth whose normalised code is m0 has its points written;
        // any other sized copy changes the drawing only.
        if (db::SqlValue::toInt(FDQueryEdit.value(QStringLiteral("DentCount"))) != 1
            || ChartTemplates::normalisedCode(textOf(FDQueryEdit.value(QStringLiteral("Code"))))
                   != QLatin1String("m0"))
            return;
        // The points are the copy's, not among the line's values: written on their own.
        const QStringList texts = TreatmentRedraw::pointTexts(*shape);
        QStringList sets;
        db::Params params{{QStringLiteral("ID"), id}, {QStringLiteral("PatID"), m_patient.PatID}};
        // Columns and texts are paired by index, so pointColumns needs at least as many entries as
        // pointTexts returns; each column gets a same-named parameter.
        for (int k = 0; k < texts.size(); ++k) {
            const QString &column = TreatmentRedraw::pointColumns().at(k);
            sets.append(column + QStringLiteral("=:") + column);
            params.set(column, texts.at(k));
        }
        db::Transaction tx(m_conn);
        // The patient row is required inside the transaction before the update; any exception
        // thrown before the commit ends in the catch below.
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
        // An empty result leaves all three texts at their defaults, so a patient without a balance
        // row shows none.
        if (!FDQueryPatSumBal.isEmpty()) {
            b.balnew = balanceText(FDQueryPatSumBal.value(QStringLiteral("balnew")));
            b.balold = balanceText(FDQueryPatSumBal.value(QStringLiteral("balold")));
            b.balall = balanceText(FDQueryPatSumBal.value(QStringLiteral("balall")));
        }
        m_balances = b;
    } catch (const db::DbError &e) {
        // On a database error the previous balances stay, yet balancesChanged is still emitted.
        say(e.displayText());
    }
    Q_EMIT balancesChanged();
}

void ChartController::HideTreat()
{
    // Only selected image shapes are dimmed, with Brightness 200; UnHideTreat puts 0 back, and
    // other shape kinds are skipped.
    for (TMyShape *shape : m_canvas.GetSelectedShapes()) {
        if (auto image = dynamic_cast<TMyImage *>(shape))
            image->Brightness = 200;
    }
    Q_EMIT m_canvas.changed();
}

void ChartController::RedoLastTreat()
{
    // The same as HideTreat: the selected images are dimmed again.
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
        // Empty colour entries are skipped, so the list can be shorter than colorCount; the order
        // of the settings is kept.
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
        // A database error gives an empty menu without the no-treatments message below.
        return {};
    }
    if (items.isEmpty()) {
        QString menu = menuCode;
        // The caption of the matching button names the menu in the message; a code no button has
        // is shown as it is.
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
    // The tooth-set codes n0, n1 and n2 are handled before the selection check, so they work with
    // nothing selected.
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
    // With no shape selected nothing is stored and no message is shown.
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
        // Only posted items get the order callback; it holds inputs by reference and so may run
        // only inside the apply call below.
        order = [this, &inputs](qlonglong lineId) {
            db::Dataset line(&m_conn, QStringLiteral("Select * From Edit Where ID=:ID"));
            line.setParam(QStringLiteral("ID"), lineId);
            line.open();
            WorkOrders(m_conn).addForLine(
                WorkOrders::lineOf(line, m_patient.PatID, ChartPatName(), inputs.date));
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
    // A lineId of 0 means nothing was stored, so neither the list nor the balances are reread.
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
    // A permanent tooth whose name starts with D records the last two picks: clicking 11 and then
    // 21 leaves PrevTooth 11 and LastTooth 21.
    if (ToothPositions::isPermanent(shape->Tag) && shape->Name.startsWith(QLatin1Char('D'))) {
        m_inputs.PrevTooth = m_inputs.LastTooth;
        m_inputs.LastTooth = shape->Tag;
        return true;
    }
    // A surface selector toggles and clears the selection; the return value tells the caller the
    // click was used up.
    if (SurfaceMasks::toggle(m_canvas, shape->Name)) {
        m_canvas.DeSelectedAllShapesByCode();
        return true;
    }
    return false;
}

void ChartController::MyCAD1MouseUp(Qt::MouseButton button)
{
    // A right release always goes to rightClick; a left release is handled only with exactly one
    // shape selected.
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
        // A three-letter name starting with i asks for the tooth's records instead of selecting a
        // line.
        if (shape->Name.size() == 3 && shape->Name.startsWith(QLatin1Char('i'))) {
            Q_EMIT toothRecordsRequested(shape->Name);
            return;
        }
        selectLine(shape);
    } catch (const std::exception &) {
        // Any failure still repaints the canvas.
        Q_EMIT m_canvas.changed();
    }
}

bool ChartController::filterToLine(qlonglong lineId)
{
    if (!FDQueryEdit.isActive())
        FDQueryEdit.open();
    // Any earlier filter is replaced; an ID that does not read as an integer never matches, even
    // when the conversion returns lineId. The result tells whether a row matched.
    FDQueryEdit.setFilter([lineId](const db::Dataset::RowView &row) {
        bool ok = false;
        return db::SqlValue::toInt(row.value(QStringLiteral("ID")), &ok) == lineId && ok;
    });
    return FDQueryEdit.first();
}

void ChartController::rightClick()
{
    if (m_canvas.GetSelectedShapesCount() != 1)
        return;
    TMyShape *shape = m_canvas.GetSelectedShape();
    // Only a treatment's copy names a line; a tooth's tag is its number.
    if (!shape || shape->LayerID != m_canvas.GetLayerIdByName(QStringLiteral("Treat")))
        return;
    // SelectedLineID is set even when the steps below return early.
    SelectedLineID = shape->Tag;
    const qlonglong order = orderOfLine(SelectedLineID);
    // A line that already has an order opens that order instead of offering a new one.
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
        // A positive result is the new order, which is opened right away.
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
    // Text that is not a number returns 0 before any filter is set.
    bool ok = false;
    const qlonglong id = lineId.trimmed().toLongLong(&ok);
    // The old filter is cleared first; on success FDQueryEdit is left filtered to the line, which
    // lineOf reads.
    FDQueryEdit.clearFilter();
    if (!ok || !filterToLine(id))
        return 0;
    const QDate date = m_inputs.date.isValid() ? m_inputs.date : today();
    return WorkOrders(m_conn).addForLine(
        WorkOrders::lineOf(FDQueryEdit, m_patient.PatID, ChartPatName(), date));
}

qlonglong ChartController::orderOfLine(qlonglong lineId)
{
    // A copy still carrying a template's tag (0 or another number) names no line of this
    // patient: only the patient's own orders are opened.
    try {
        // Any exception is taken as no order, which rightClick treats as a line free for a new
        // one.
        return WorkOrders(m_conn).orderOfPatientLine(m_patient.PatID, lineId);
    } catch (const std::exception &) {
        return 0;
    }
}

int ChartController::zoomBarValue(double zoom)
{
    // The zoom becomes a rounded percentage clamped to the bar's range: a zoom of 1.234 gives 123,
    // as long as 123 lies between zoomBarMinimum and zoomBarMaximum.
    return std::clamp(int(std::lround(zoom * 100)), zoomBarMinimum, zoomBarMaximum);
}
