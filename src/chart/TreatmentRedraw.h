#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class CanvasModel;
class TMyShape;

namespace db {
class Dataset;
}

// Draws the patient's stored treatment lines again: the layer "Treat" is emptied and every line
// of the line list (in its current filter) gets one copy of its template per tooth, placed by
// the same table as when the treatment was applied (the redraw pass), coloured from the line,
// named "treat" + the line's ID and captioned with its date, item and note. A one-tooth "m0"
// line whose handle points were stored gets them back. Then the tooth-record markers take the
// count descriptions of the patient's tooth records.
//
// Lines with an empty or unknown template code are passed over; so is a tooth that the drawing
// lacks. A template missing from the drawing is named in the outcome for the window to say.
class TreatmentRedraw
{
public:
    struct Outcome
    {
        int lines = 0;       // lines that got at least one copy
        int copies = 0;
        int skippedLines = 0; // empty or unknown code
        QStringList missingTemplates; // each name once, in the order met
    };

    explicit TreatmentRedraw(CanvasModel &canvas) : m_canvas(canvas) {}

    // Rebuilds the layer "Treat" from the visible rows of lines (columns of table Edit).
    Outcome RedrawTreat(db::Dataset &lines);
    // Captions each marker named by a record's ToothNo with its CountNote. A record whose
    // marker the drawing lacks is passed over. Returns the markers captioned.
    int GetToothInfo(db::Dataset &records);

    // The eight point columns of a line, handle points 0 to 7.
    static const QStringList &pointColumns();
    // A handle point in drawing units as stored: X, ",", Y, "," with "." as decimal separator
    // and the shortest digits that read back to the same value.
    static QString pointText(QPointF drawingUnits);
    // The point of a stored text; none unless it holds exactly two numbers.
    static std::optional<QPointF> readPoint(const QString &text);
    // The stored texts of a shape's handle points 0 to 7, in pointColumns() order.
    static QStringList pointTexts(const TMyShape &shape);
    // Puts the shape's box back where the stored points 0 to 3 say. False, with the shape as it
    // was up to the failing point, when a text cannot be read.
    static bool restorePoints(TMyShape &shape, const QStringList &texts);

    // The teeth of a DentName ("11-12-"), empty parts dropped.
    static QStringList teethOf(const QString &dentName);
    static QString copyName(qlonglong lineId) { return QStringLiteral("treat%1").arg(lineId); }
    // "dd/mm/yyyy" with the locale's date separator, "-", the item and " " and the note
    // (a Null item or note counts as empty).
    static QString caption(const QVariant &date, const QVariant &sub1, const QVariant &note);

private:
    TMyShape *drawCopy(const QString &templateName);

    CanvasModel &m_canvas;
};
