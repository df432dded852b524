#pragma once

#include "db/Money.h"

#include <QDate>
#include <QLocale>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CanvasModel;
class TMyShape;

namespace db {
class Connection;
}

// Applies a catalogue item to the selected teeth: a copy of the item's template is pasted onto
// each permanent tooth, placed by the one placement table (ChartTemplates), coloured, and one
// treatment line (table Edit) is written for all of them. Window-free: the chart controller
// drives it and turns its result into messages.
//
//     TreatmentApplier applier(canvas, conn);
//     auto item = TreatmentApplier::Item::read(conn, catalogueId);
//     TreatmentApplier::Result r = applier.apply(*item, inputs, patient);
//
// The line's key comes from the engine. When no tooth got a copy no line is written; when the
// line cannot be written its copies are taken off the chart again. Every copy of a stored line
// is named "treat" + the line's ID and tagged with the ID, as the redraw names them.
// A caller that writes more for the line (the laboratory order) passes it as alsoWrite: it runs
// in the line's transaction, so the line and what goes with it are stored together or not at all.
class TreatmentApplier
{
public:
    // A catalogue row (MainEdit) as a treatment line needs it; empty values already replaced
    // by what a line stores for them.
    struct Item
    {
        qlonglong ID = 0;
        QString Code;  // the template code as stored ("F1" included)
        QString Main;
        QString Sub1;
        QString No;
        Money Price;   // 0 when empty
        double Units = 0; // 0 when empty
        qint32 Clr = 255; // 255 when empty
        int Hach = 1;  // 1 when empty
        bool Posted = false; // laboratory flag

        // The row with that ID, or nothing. Throws db::DbError.
        static std::optional<Item> read(db::Connection &conn, qlonglong id);
    };

    // What the chart's controls say at the moment of the application.
    struct Inputs
    {
        QDate date;          // CmbDate
        QString plan;        // CmbPlan: the doctor text
        QString shade;       // CmbMat
        int state = 0;       // the checked state radio, 0 to 5
        bool range = false;  // ChkShift "Range"
        int LastTooth = 0;   // the last two permanent teeth clicked
        int PrevTooth = 0;
    };

    struct Patient
    {
        qlonglong PatID = 0;
        qlonglong PatNo = 0;
        QString name; // ChartPatName
    };

    struct Result
    {
        qlonglong lineId = 0;       // 0 when no line was written
        QList<int> teeth;           // the teeth that got a copy, in order
        QList<TMyShape *> copies;   // on layer "Treat"; empty when the line failed
        QStringList missingTemplates; // each name once
        int skippedShapes = 0;      // selected shapes that are no permanent tooth
        QString error;              // why the line could not be written
    };

    TreatmentApplier(CanvasModel &canvas, db::Connection &conn);

    // The tooth shapes an application treats, in order: the selected shapes in selection
    // order; with one shape selected and the "Range" box checked (always for a bridge, "b0"),
    // the teeth from PrevTooth to LastTooth along their arch when both are on it.
    QList<TMyShape *> teethToTreat(const QString &code, const Inputs &inputs) const;

    // Applies the item to the selected teeth. Nothing happens without a selection. Throws
    // nothing: a database failure is in Result::error.
    Result apply(const Item &item, const Inputs &inputs, const Patient &patient,
                 const std::function<void(qlonglong lineId)> &alsoWrite = {});

    // Writes the line and returns its ID. Throws db::DbError, also when the patient was deleted.
    qlonglong SaveTreat(const Item &item, const Inputs &inputs, const Patient &patient,
                        const QString &code, const QString &dentName, int count,
                        int surfaceMask, qint32 penColor, int state);

    // "11-12-": each tooth followed by "-".
    static QString dentName(const QList<int> &teeth);
    // The caption date (ChartTemplates::captionDate) + "-" + Sub1.
    static QString copyCaption(const QDate &date, const QString &sub1,
                               const QLocale &locale = QLocale());
    static QString lineShapeName(qlonglong lineId)
    {
        return QStringLiteral("treat") + QString::number(lineId);
    }

    static constexpr int fadedBrightness = 200;

private:
    TMyShape *pasteTemplate(const QString &name);
    void removeCopies(const QList<TMyShape *> &copies);

    CanvasModel &m_canvas;
    db::Connection &m_conn;
};
