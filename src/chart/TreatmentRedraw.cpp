/*
 * Rebuilds the "Treat" layer of a chart canvas from rows of treatment lines, and captions
 * tooth-record markers from tooth records. RedrawTreat first deletes the shapes of layer "Treat".
 * Then, for each row with a known code, it copies the matching template once per named tooth
 * through drawCopy (select, copy, paste), styles and places the copy, and names it after the row's
 * ID. Handle points stored as text by pointText and pointTexts are read back with readPoint and
 * applied with restorePoints, which RedrawTreat does for the last copy of each line. The canvas
 * selection is cleared before the rows, after each row and at the end.
 */
#include "TreatmentRedraw.h"

#include "CanvasModel.h"
#include "chart/drawing/ChartTemplates.h"
#include "chart/drawing/ShapeGeometry.h"
#include "chart/drawing/ToothPositions.h"
#include "TreatmentPlacement.h"

#include "chart/file/TMyImage.h"
#include "db/Dataset.h"
#include "db/SqlValue.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace {

constexpr qint32 white = 16777215;
constexpr qint32 red = 255;
constexpr quint8 brushClear = 1;
constexpr quint8 gsRadialC = 0;
// Upper bound on the teeth drawn for one line; names after the 32nd in DentName are ignored.
constexpr int maxTeethPerLine = 32;

// A Null database value reads as an empty string rather than the variant's own text.
QString textOf(const QVariant &v)
{
    return db::SqlValue::isNull(v) ? QString() : v.toString();
}

// Narrows to float and writes the shortest digits that read back to that float, always with "."
// whatever the user's locale; 12.5 gives "12.5" and 0.1 gives "0.1".
QString numberText(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, float(value));
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// Looks up every column index once per redraw so the row loop reads values by index; points
// follows pointColumns order, so points[0] is LeftTop.
struct LineColumns
{
    explicit LineColumns(const db::Dataset &lines)
        : id(lines.fieldIndex(QStringLiteral("ID"))),
          dentName(lines.fieldIndex(QStringLiteral("DentName"))),
          code(lines.fieldIndex(QStringLiteral("Code"))),
          surfaces(lines.fieldIndex(QStringLiteral("QurtOfCircle"))),
          pen(lines.fieldIndex(QStringLiteral("TFClr"))),
          fill(lines.fieldIndex(QStringLiteral("Clr"))),
          date(lines.fieldIndex(QStringLiteral("Date"))),
          sub1(lines.fieldIndex(QStringLiteral("Sub1"))),
          note(lines.fieldIndex(QStringLiteral("Note")))
    {
        for (const QString &column : TreatmentRedraw::pointColumns())
            points.append(lines.fieldIndex(column));
    }

    int id, dentName, code, surfaces, pen, fill, date, sub1, note;
    QList<int> points;
};

} // namespace

const QStringList &TreatmentRedraw::pointColumns()
{
    static const QStringList columns = {"LeftTop", "RightTop", "RightBottom", "LeftBottom",
                                        "MedTop",  "RightMed", "MedBottom",   "LeftMed"};
    return columns;
}

QString TreatmentRedraw::pointText(QPointF drawingUnits)
{
    // For (12.5, 30) this gives "12.5,30,"; the trailing comma is dropped again by the split in
    // readPoint.
    return numberText(drawingUnits.x()) + u',' + numberText(drawingUnits.y()) + u',';
}

std::optional<QPointF> TreatmentRedraw::readPoint(const QString &text)
{
    // Empty parts are skipped, so "12.5,30," and "12.5,,30" both give two parts, while an empty
    // text or a single number fails.
    const QStringList parts = text.split(u',', Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return std::nullopt;
    double xy[2];
    for (int i = 0; i < 2; ++i) {
        bool ok = false;
        // The C locale requires "." as the decimal separator; infinities and NaN are rejected so a
        // bad text cannot move a shape to a non-finite place.
        xy[i] = QLocale::c().toDouble(parts[i].trimmed(), &ok);
        if (!ok || !std::isfinite(xy[i]))
            return std::nullopt;
    }
    return QPointF(xy[0], xy[1]);
}

QStringList TreatmentRedraw::pointTexts(const TMyShape &shape)
{
    QStringList texts;
    for (int handle = 0; handle < ShapeGeometry::handleCount; ++handle)
        texts.append(pointText(ShapeGeometry::handlePoint(shape, handle)));
    return texts;
}

bool TreatmentRedraw::restorePoints(TMyShape &shape, const QStringList &texts)
{
    // Point 0 by moving, so the copy keeps its size when only that point is good; then the
    // other corners, which give the box back exactly.
    for (int handle = 0; handle < 4; ++handle) {
        // texts.value gives an empty string for a missing index, so a list shorter than four fails
        // at that point.
        const std::optional<QPointF> point = readPoint(texts.value(handle));
        if (!point)
            return false;
        if (handle == 0)
            ShapeGeometry::moveBy(shape, *point - ShapeGeometry::handlePoint(shape, 0));
        else
            ShapeGeometry::setHandle(shape, handle, *point);
    }
    return true;
}

QStringList TreatmentRedraw::teethOf(const QString &dentName)
{
    // For "11-12-" this gives "11" and "12"; an empty DentName gives no teeth.
    return (dentName + u'-').split(u'-', Qt::SkipEmptyParts);
}

QString TreatmentRedraw::caption(const QVariant &date, const QVariant &sub1, const QVariant &note)
{
    // A Null item and note leave the date followed by "- ".
    return ChartTemplates::captionDate(db::SqlValue::toDate(date)) + u'-' + textOf(sub1) + u' '
           + textOf(note);
}

TMyShape *TreatmentRedraw::drawCopy(const QString &templateName)
{
    // Templates are looked up by name on the whole canvas; nullptr tells the caller the drawing
    // lacks this template.
    TMyShape *source = m_canvas.GetShapeByName(templateName);
    if (!source)
        return nullptr;
    m_canvas.SelectShapeByCode(source->ShapeId, true);
    m_canvas.Copy();
    m_canvas.Paste();
    // The result is whatever the canvas reports as selected after the paste, which RedrawTreat
    // uses as the new copy.
    return m_canvas.GetSelectedShape();
}

TreatmentRedraw::Outcome TreatmentRedraw::RedrawTreat(db::Dataset &lines)
{
    Outcome outcome;
    m_canvas.DeSelectedAllShapesByCode();
    const qint32 treatLayer = m_canvas.GetLayerIdByName(QStringLiteral("Treat"));
    // A drawing without a "Treat" layer is not cleared, but its lines are still drawn.
    if (treatLayer >= 0) {
        m_canvas.SelectAllShapesByLayerId(treatLayer);
        m_canvas.DeleteSelectedShapes(); // none at all while one of them is locked
        m_canvas.DeSelectedAllShapesByCode();
    }
    // The layer is cleared even when there is nothing to draw, so an inactive dataset gives an
    // emptied layer and a zero outcome.
    if (!lines.isActive())
        return outcome;

    const LineColumns col(lines);
    const QStringList &known = ChartTemplates::codes();
    TMyShape *lastCopy = nullptr;
    for (int row = 0; row < lines.rowCount(); ++row) {
        const QString code = ChartTemplates::normalisedCode(textOf(lines.valueAt(row, col.code)));
        // Codes are compared after normalisation; a row whose code is empty or not among the known
        // codes counts in skippedLines and draws nothing.
        if (code.isEmpty() || !known.contains(code)) {
            ++outcome.skippedLines;
            continue;
        }
        const qlonglong id = db::SqlValue::toInt(lines.valueAt(row, col.id));
        const QString caption = TreatmentRedraw::caption(lines.valueAt(row, col.date),
                                                         lines.valueAt(row, col.sub1),
                                                         lines.valueAt(row, col.note));
        bool penOk = false;
        const qint32 pen = qint32(db::SqlValue::toInt(lines.valueAt(row, col.pen), &penOk));
        bool fillOk = false;
        const qlonglong storedFill = db::SqlValue::toInt(lines.valueAt(row, col.fill), &fillOk);
        // An unreadable fill colour falls back to red, while an unreadable pen colour becomes 0
        // further down.
        const qint32 fill = fillOk ? qint32(storedFill) : red;

        TMyShape *lineCopy = nullptr;
        const QStringList teeth
            = teethOf(textOf(lines.valueAt(row, col.dentName))).mid(0, maxTeethPerLine);
        for (const QString &toothText : teeth) {
            // Tooth pictures are named "D" plus the number, so " 12" in DentName finds "D12"; a
            // number the drawing lacks is passed over.
            TMyShape *tooth = m_canvas.GetShapeByName(QStringLiteral("D") + toothText.trimmed());
            if (!tooth)
                continue;
            const int number = ToothPositions::positionOf(tooth->Tag);
            // A position of 0 from the tooth's tag skips that tooth.
            if (number == 0)
                continue;
            int mask = 0;
            if (code == QLatin1String("a0")) {
                bool ok = false;
                // Only "a0" reads the surfaces column; its mask picks the template, and an
                // unreadable mask draws nothing on that tooth.
                mask = int(db::SqlValue::toInt(lines.valueAt(row, col.surfaces), &ok));
                if (!ok)
                    continue;
            }
            const QString name = ChartTemplates::templateName(code, number, mask);
            TMyShape *copy = drawCopy(name);
            if (!copy) {
                if (!outcome.missingTemplates.contains(name))
                    outcome.missingTemplates.append(name);
                continue;
            }
            // The template's own styling is overwritten with the line's pen and fill colours.
            copy->Locked = 0;
            copy->ColorBegin = white;
            copy->Pen.Color = penOk ? pen : 0;
            copy->Brush.Color = fill;
            copy->ColorEnd = fill;
            copy->Brush.Style = brushClear;
            copy->GradientStyle = gsRadialC;
            if (ChartTemplates::fadesTooth(code)) {
                // Only picture teeth are faded; a tooth of another shape class keeps its look.
                if (auto image = dynamic_cast<TMyImage *>(tooth))
                    image->Brightness = 200;
            }
            TreatmentPlacement::place(m_canvas, tooth, copy, code, ChartTemplates::Pass::Redraw);
            copy->Caption = caption;
            copy->Tag = qint32(id);
            // Tag and name both carry the row ID, so ID 57 gives "treat57"; every copy of a
            // multi-tooth line shares them.
            copy->Name = copyName(id);
            copy->HotShow = 1;
            // Only the last tooth drawn for a line is kept, and only that copy gets the stored
            // points back.
            lineCopy = copy;
            ++outcome.copies;
        }
        m_canvas.DeSelectedAllShapesByCode();
        // A line where no tooth got a copy is not counted in lines, and its stored points are
        // ignored.
        if (!lineCopy)
            continue;
        ++outcome.lines;
        lastCopy = lineCopy;
        QStringList stored;
        for (int column : col.points)
            stored.append(textOf(lines.valueAt(row, column)));
        // Points are restored only when LeftTop holds text; an empty first column keeps the placed
        // position.
        if (!stored.value(0).isEmpty())
            restorePoints(*lineCopy, stored); // an unreadable text leaves the copy as placed
    }
    // Only the last copy of the last drawn line is locked; all other copies stay unlocked.
    if (lastCopy)
        lastCopy->Locked = 1;
    m_canvas.DeSelectedAllShapesByCode();
    return outcome;
}

int TreatmentRedraw::GetToothInfo(db::Dataset &records)
{
    if (!records.isActive())
        return 0;
    // The ToothNo text is used as the marker's shape name as it stands.
    const int toothNo = records.fieldIndex(QStringLiteral("ToothNo"));
    const int countNote = records.fieldIndex(QStringLiteral("CountNote"));
    int captioned = 0;
    for (int row = 0; row < records.rowCount(); ++row) {
        const QString marker = textOf(records.valueAt(row, toothNo));
        TMyShape *shape = marker.isEmpty() ? nullptr : m_canvas.GetShapeByName(marker);
        if (!shape)
            continue;
        shape->Caption = textOf(records.valueAt(row, countNote));
        // Captioned markers get a red ColorEnd; markers with no record keep theirs.
        shape->ColorEnd = red;
        ++captioned;
    }
    // The change signal goes out even when no marker was captioned, but not for an inactive
    // dataset.
    Q_EMIT m_canvas.changed();
    return captioned;
}
