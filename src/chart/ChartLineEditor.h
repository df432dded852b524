#pragma once

#include "treatment/TreatmentLines.h"

#include "db/Dataset.h"

#include <utility>

#include <QDate>
#include <QList>
#include <QString>

class CanvasModel;
class ChartController;
class TMyShape;
struct ChartPatient;

namespace db {
class Connection;
}

// The chart's editing of one treatment line: a copy clicked selects its line and loads the
// editing boxes and note choices; "Save" and "Delete" act on that line, and a line edited in
// the grid is written over the line as the grid read it. Every write goes through
// TreatmentLines, by the rules every window writes lines with.
class ChartLineEditor
{
public:
    // The editing boxes of a treatment line, as the window's combos hold them.
    struct LineBoxes
    {
        QString plan;  // CmbPlan
        QString main;  // CmbMain
        QString sub1;  // CmbSub1
        QString shade; // CmbMat
        QString price; // CmbPrice, as typed
        QDate date;    // CmbDate; left as it is when a line is selected
        QString note;  // CmbNote
        int noteIndex = -1; // the chosen note choice; -1 when typed or none
    };
    // A note choice of the selected line's template code (table SubEdit).
    struct NoteChoice
    {
        QString text;
        int brushStyle = 0; // Hach, 0 when empty
        qint32 colour = 255; // clr, 255 when empty
    };
    static constexpr int maxNoteChoices = 21;

    // Works on the chart's line list (FDQueryEdit) and its SelectedLineID.
    explicit ChartLineEditor(ChartController &chart);

    // A left click on a copy (a shape of the layer "Treat"): narrows the line list to the copy's
    // line and loads its boxes and note choices (lineSelected). A second click on the copy whose
    // line the boxes hold does nothing, and neither does a shape of another layer: false.
    bool selectLine(TMyShape *shape);
    const LineBoxes &lineBoxes() const { return m_lineBoxes; }
    const QList<NoteChoice> &noteChoices() const { return m_noteChoices; }
    // The line whose values the boxes hold; 0 when they hold none.
    qlonglong boxesLineId() const { return m_boxesLine; }
    // False while the past-lines lock protects the current line (or there is none).
    bool mayChangeCurrentLine() const;
    // "Save": the boxes into the line they were loaded from, by the statement's line rules; the
    // boxes then show the line as stored. False, after saying why, when they hold no line, the
    // line is locked or gone, the price is no number or too large, or the line could not be
    // written.
    bool CmdSaveClick(const LineBoxes &boxes);
    // The note a Save writes: the date and what the box holds beyond the note it was loaded
    // with, added once to the stored note; a box whose loaded part was changed is the note
    // itself. A chosen note choice is added like typed words. Unchanged: the stored note.
    static QString noteAfterSave(const QString &stored, const QString &loaded, const QString &box,
                                 bool chosen, const QString &dateText);
    // The grid's arithmetic when a cell of the line being edited is left: "Total Price" gives
    // the price, "Unit Price", "Count" and "Descount" give the total, as in the statement.
    void lineCellLeft(const QString &field);
    // "Delete": after the question, the current line, its laboratory orders (in one
    // transaction) and its copy; the chart is rebuilt and the boxes emptied. False when nothing
    // was deleted (a locked line is said).
    bool CmdDeleteClick();

    // Writes the grid's edited line (the list's post), over the line as the list read it.
    void writeEditedLine(const db::Dataset::AsRead &asRead);
    // True once after the grid's edited line was written.
    bool takeLineWritten() { return std::exchange(m_lineWritten, false); }

    // The note choices of a template code.
    db::Dataset FDQuerySubEdit;

private:
    void say(const QString &text);
    // Says why the lock keeps the current line and returns false; true when it may change.
    bool keepsToTheLock(const QString &action);
    void clearLineBoxes();
    // The boxes from the line list's current row.
    void loadLineBoxes();
    // The lines of the chart's patient, by the rules every window writes them with.
    TreatmentLines lines() const;

    ChartController &m_chart;
    db::Connection &m_conn;
    CanvasModel &m_canvas;
    const ChartPatient &m_patient;
    db::Dataset &FDQueryEdit;
    qlonglong &SelectedLineID;
    LineBoxes m_lineBoxes;
    qlonglong m_boxesLine = 0;
    QList<NoteChoice> m_noteChoices;
    bool m_lineWritten = false;
};
