#pragma once

#include "CanvasModel.h"
#include "ChartLineEditor.h"
#include "ChartPatient.h"
#include "ToothPlan.h"
#include "TreatmentApplier.h"
#include "treatment/TreatmentLines.h"
#include "treatment/TreatmentMenus.h"

#include "treatment/WorkOrders.h"

#include "core/PatientRef.h"
#include "db/Dataset.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;
class TMyShape;

namespace db {
class Connection;
}

// The dental chart without its window: the canvas model with the drawing Data.idx, the patient's
// line list and balance labels, and the wiring of its parts: the tooth plan and its Formulas
// (ToothPlan), the editing of one treatment line (ChartLineEditor) and the laboratory orders of
// the lines (WorkOrders). Messages go through Prompts.
//
// Typical use by the window: takePatient, FormCreate once, then DentalCharts at every showing
// and refresh (followed by the treatment redraw of later steps).
class ChartController : public QObject
{
    Q_OBJECT
public:
    explicit ChartController(db::Connection &connection, QObject *parent = nullptr);
    ~ChartController() override;

    CanvasModel &canvas() { return m_canvas; }
    db::Connection &connection() { return m_conn; }

    // The window that owns the messages (may stay null).
    void setDialogParent(QWidget *parent) { m_dialogParent = parent; }
    QWidget *dialogParent() const { return m_dialogParent; }
    // Data.idx in the program folder unless set.
    void setDrawingFile(const QString &path) { m_drawingFile = path; }
    QString drawingFile() const;
    // The canvas's height in device pixels; the zoom is that over the drawing's 600 units.
    void setViewHeight(double height);
    // Tests set the day; the real clock otherwise.
    void setToday(const QDate &today) { m_today = today; }
    QDate today() const;

    // Takes the patient: ChartPatID, ChartPatNo, ChartPatName, and CurrentPriceList of the
    // login context.
    void takePatient(const ChartPatient &patient);
    const ChartPatient &patient() const { return m_patient; }
    qlonglong ChartPatID() const { return m_patient.PatID; }
    qlonglong ChartPatNo() const { return m_patient.PatNo; }
    QString ChartPatName() const { return m_patient.ChartPatName(); }
    // The chart's patient as the windows it opens are bound to it.
    PatientRef patientRef() const;
    QString windowCaption() const;

    // Creation for the patient: the visit date, the plan row from the age band.
    void FormCreate();
    // Reloads the drawing, makes sure the patient has a plan row, shows the tooth set, sets
    // the balances and redraws the line list's treatments. False when the drawing could not be
    // loaded (that was said).
    bool DentalCharts();
    // The line list's treatments again on the layer "Treat", then the markers' captions; a
    // template that the drawing lacks is said once.
    void RedrawTreat();
    void GetToothInfo();
    // "Refresh All": every line of the patient, read again. "Refresh One": only the lines of
    // one state (0 to 5) until the next "Refresh All".
    void CmdRefreshAllClick();
    void CmdRefreshFillterClick(int state);
    // A resized copy of a one-tooth "m0" line keeps its handle points in the line.
    void MyCAD1ShapeMouseResizeFinished(TMyShape *shape);

    // The age band's 32 tooth values for an age (the current year minus the birth year; 1 or
    // less counts as 18); all 0 when no band holds the age.
    QList<int> bandValues(int age) { return m_plan.bandValues(age); }
    static int ageFor(const QDate &birthDay, const QDate &today)
    {
        return ToothPlan::ageFor(birthDay, today);
    }
    // Inserts the plan row when the patient has none. False when there is none afterwards.
    // Without a birth date it says so once per chart, or each time when the user asked.
    bool ensurePlanRow(bool userAsked = false) { return m_plan.ensurePlanRow(userAsked); }
    // The 32 tooth values of the plan row in column order; empty when there is no row.
    QList<int> planValues() const { return m_plan.planValues(); }
    // Shows the tooth set of 32 plan values on the drawing.
    void showPlan(const QList<int> &values) { m_plan.showPlan(values); }

    // The Formulas on the selected shapes, in selection order.
    void MisDents() { m_plan.MisDents(); }
    void PermDents() { m_plan.PermDents(); }
    void MilkDents() { m_plan.MilkDents(); }
    // Not reached by any command: fade or restore the selected pictures.
    void HideTreat();
    void RedoLastTreat();
    void UnHideTreat();

    struct Balances
    {
        QString balnew = QStringLiteral("0");
        QString balold = QStringLiteral("0");
        QString balall = QStringLiteral("0");
    };
    const Balances &balances() const { return m_balances; }
    void readBalances();

    // Treatments. The window keeps inputs() in step with its controls (date, doctor, shade,
    // state radio, "Range"); clickTooth keeps LastTooth and PrevTooth.
    TreatmentApplier::Inputs &inputs() { return m_inputs; }
    // The items of a treatment button's menu for the chart patient's price list; an error is
    // said and gives no items, and so is a list that has no items for the menu.
    QList<TreatmentMenus::Item> FillMenus(const QString &menuCode);
    // Applies a menu item (hint: its template code, tag: its catalogue ID) to the selected
    // teeth, or runs the Formula of "n0", "n1", "n2". Missing templates and a line that could
    // not be stored are said; the balances are read again after a stored line.
    TreatmentApplier::Result PopUpClick(const QString &hint, qlonglong catalogueId);
    // A left click that left one shape selected: a permanent tooth becomes LastTooth (the one
    // before PrevTooth), a surface selector is switched. False for any other shape.
    bool clickTooth(TMyShape *shape);

    // The canvas's mouse release, after the selection was updated: a right click asks for the
    // line's laboratory order; a left click on a permanent tooth keeps LastTooth and PrevTooth,
    // on a surface selector switches it, on a tooth-record marker asks for its records
    // (toothRecordsRequested) and on any other shape selects its line.
    void MyCAD1MouseUp(Qt::MouseButton button);

    // The editing boxes of a treatment line, as the window's combos hold them.
    using LineBoxes = ChartLineEditor::LineBoxes;
    // A note choice of the selected line's template code (table SubEdit).
    using NoteChoice = ChartLineEditor::NoteChoice;
    static constexpr int maxNoteChoices = ChartLineEditor::maxNoteChoices;

    // The Tag of the copy clicked last in this chart, which is its line's ID. Each chart keeps
    // its own: a line selected in a chart since closed is no selection here.
    qlonglong SelectedLineID = 0;

    // A left click on a copy (a shape of the layer "Treat"): narrows the line list to the copy's
    // line and loads its boxes and note choices (lineSelected). A second click on the copy whose
    // line the boxes hold does nothing, and neither does a shape of another layer: false.
    bool selectLine(TMyShape *shape) { return m_lineEditor.selectLine(shape); }
    const LineBoxes &lineBoxes() const { return m_lineEditor.lineBoxes(); }
    const QList<NoteChoice> &noteChoices() const { return m_lineEditor.noteChoices(); }
    // The line whose values the boxes hold; 0 when they hold none.
    qlonglong boxesLineId() const { return m_lineEditor.boxesLineId(); }
    // False while the past-lines lock protects the current line (or there is none).
    bool mayChangeCurrentLine() const { return m_lineEditor.mayChangeCurrentLine(); }
    // "Save": the boxes into the line they were loaded from, by the statement's line rules; the
    // boxes then show the line as stored. False, after saying why, when they hold no line, the
    // line is locked or gone, the price is no number or too large, or the line could not be
    // written.
    bool CmdSaveClick(const LineBoxes &boxes) { return m_lineEditor.CmdSaveClick(boxes); }
    // The note a Save writes: the date and what the box holds beyond the note it was loaded
    // with, added once to the stored note; a box whose loaded part was changed is the note
    // itself. A chosen note choice is added like typed words. Unchanged: the stored note.
    static QString noteAfterSave(const QString &stored, const QString &loaded, const QString &box,
                                 bool chosen, const QString &dateText)
    {
        return ChartLineEditor::noteAfterSave(stored, loaded, box, chosen, dateText);
    }
    // The grid's arithmetic when a cell of the line being edited is left: "Total Price" gives
    // the price, "Unit Price", "Count" and "Descount" give the total, as in the statement.
    void lineCellLeft(const QString &field) { m_lineEditor.lineCellLeft(field); }
    // "Delete": after the question, the current line, its laboratory orders (in one
    // transaction) and its copy; the chart is rebuilt and the boxes emptied. False when nothing
    // was deleted (a locked line is said).
    bool CmdDeleteClick() { return m_lineEditor.CmdDeleteClick(); }
    // A right click on a copy: opens its line's laboratory order, or offers to make one.
    void rightClick();
    // Writes a laboratory order for the line (list narrowed to it) dated by the chart's date;
    // returns its ID, 0 when there is no such line. Throws db::DbError.
    qlonglong AddToLab(const QString &lineId);
    // Who opens the work-order editor on an order ID (the window sets it).
    void setOrderOpener(std::function<void(qlonglong orderId)> opener)
    {
        m_orderOpener = std::move(opener);
    }
    // Narrows the line list to one line; false when the list does not hold it.
    bool filterToLine(qlonglong lineId);
    // The patient's order made from a line; 0 when there is none.
    qlonglong orderOfLine(qlonglong lineId);

    // The zoom track bar's position for a zoom, so that the bar starts where the chart is.
    static int zoomBarValue(double zoom);
    static double zoomOfBar(int value) { return value / 100.0; }
    static constexpr int zoomBarMinimum = 1;
    static constexpr int zoomBarMaximum = 200;

    // What the last loaded drawing lacks for the chart.
    QStringList drawingProblems() const { return m_drawingProblems; }

    // The material shades of Main.ini [Color] Color0 to Color75, the empty ones left out.
    static QStringList shadesFromIni(const QString &appFolder);

    // The chart's patient, for the report.
    db::Dataset FDQueryPatient;
    db::Dataset FDQueryPatSumBal;
    // The patient's treatment lines (the line list, filtered at times) and tooth records.
    db::Dataset FDQueryEdit;
    db::Dataset FDQueryToothInfo;
    // The patient's ledger rows for the report.
    db::Dataset FDQueryAcc;

    static constexpr double drawingHeight = 600.0;

Q_SIGNALS:
    void balancesChanged();
    // A treatment line was stored and its copies drawn.
    void treatmentApplied(qlonglong lineId);
    // A line edited in the grid was written.
    void lineWritten();
    // A copy's line was selected: lineBoxes() and noteChoices() hold its values.
    void lineSelected();
    // LastTooth and PrevTooth changed.
    void teethClicked();
    void toothRecordsRequested(const QString &marker);

private:
    // The parts of the chart that say things in its name.
    friend class ChartLineEditor;
    friend class ToothPlan;

    void say(const QString &text);

    db::Connection &m_conn;
    CanvasModel m_canvas;
    ChartPatient m_patient;
    QWidget *m_dialogParent = nullptr;
    QString m_drawingFile;
    double m_viewHeight = drawingHeight;
    QDate m_today;
    Balances m_balances;
    QStringList m_drawingProblems;
    TreatmentApplier::Inputs m_inputs;
    QString m_reportedProblems; // said once per drawing file
    std::function<void(qlonglong)> m_orderOpener;
    ToothPlan m_plan;
    ChartLineEditor m_lineEditor;
};
