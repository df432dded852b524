/*
 * Turns a catalogue row into template copies on the chart and one stored treatment line. apply
 * first collects the teeth through teethToTreat, because pasteTemplate works through the canvas
 * selection and clipboard and so destroys the selection. It then pastes, colours and places one
 * copy per permanent tooth and writes the line through SaveTreat together with the caller's
 * alsoWrite under one transaction. On a db::DbError, removeCopies takes the copies off again and
 * faded teeth get their old brightness back. On success, every copy is renamed and tagged with the
 * new line's ID.
 */
#include "TreatmentApplier.h"

#include "ArchRanges.h"
#include "CanvasModel.h"
#include "chart/drawing/ChartTemplates.h"
#include "SurfaceMasks.h"
#include "chart/drawing/ToothPositions.h"
#include "treatment/TreatmentLines.h"
#include "treatment/TreatmentMenus.h"
#include "TreatmentPlacement.h"

#include "core/StoredPatient.h"
#include "chart/file/TMyImage.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/SqlValue.h"
#include "db/Statement.h"

#include <utility>

namespace {

constexpr qint32 white = 16777215;
constexpr quint8 brushClear = 1;
constexpr quint8 gsRadialC = 0;

// A null column reads as an empty string, and any other value as its text.
QString textOf(const QVariant &v)
{
    return db::SqlValue::isNull(v) ? QString() : v.toString();
}

} // namespace

// Only the first row of the query counts; no row gives nullopt.
std::optional<TreatmentApplier::Item> TreatmentApplier::Item::read(db::Connection &conn,
                                                                   qlonglong id)
{
    db::Statement st(conn, QStringLiteral("Select * From MainEdit Where ID = :ID"));
    st.bind({{QStringLiteral("ID"), id}});
    if (!st.next())
        return std::nullopt;
    Item item;
    item.ID = db::SqlValue::toInt(st.value(QStringLiteral("ID")));
    item.Code = textOf(st.value(QStringLiteral("Code")));
    item.Main = textOf(st.value(QStringLiteral("Main")));
    item.Sub1 = textOf(st.value(QStringLiteral("sub1")));
    item.No = textOf(st.value(QStringLiteral("No")));
    item.Price = Money::fromStored(st.value(QStringLiteral("Price")));
    item.Units = db::SqlValue::toDouble(st.value(QStringLiteral("Units")));
    bool ok = false;
    // ok is false when the column cannot be read as an integer (a null, for one), so Clr keeps
    // 255; the same flag is reused for Hach, which falls back to 1.
    const qlonglong clr = db::SqlValue::toInt(st.value(QStringLiteral("Clr")), &ok);
    item.Clr = ok ? qint32(clr) : 255;
    const qlonglong hach = db::SqlValue::toInt(st.value(QStringLiteral("Hach")), &ok);
    item.Hach = ok ? int(hach) : 1;
    item.Posted = db::SqlValue::toFlag(st.value(QStringLiteral("Posted")));
    return item;
}

TreatmentApplier::TreatmentApplier(CanvasModel &canvas, db::Connection &conn)
    : m_canvas(canvas), m_conn(conn)
{
}

QList<TMyShape *> TreatmentApplier::teethToTreat(const QString &code, const Inputs &inputs) const
{
    const QList<TMyShape *> selected = m_canvas.GetSelectedShapes();
    const bool ranged = ChartTemplates::normalisedCode(code) == QLatin1String("b0") || inputs.range;
    // With two or more shapes selected, the selection is used as it stands, even for a bridge.
    if (!ranged || selected.size() != 1)
        return selected;
    const QList<int> teeth = ArchRanges::range(inputs.LastTooth, inputs.PrevTooth);
    // An empty range falls back to the single selected shape.
    if (teeth.isEmpty())
        return selected;
    QList<TMyShape *> shapes;
    for (int tooth : teeth)
        shapes.append(m_canvas.GetShapeByName(ToothPositions::shapeName(tooth)));
    return shapes;
}

// Selects the named template alone, copies it and pastes it, then takes the one selected shape to
// be the pasted copy. Returns null when no shape has that name.
TMyShape *TreatmentApplier::pasteTemplate(const QString &name)
{
    m_canvas.DeSelectedAllShapesByCode();
    TMyShape *source = m_canvas.GetShapeByName(name);
    if (!source)
        return nullptr;
    m_canvas.SelectShapeByCode(source->ShapeId, true);
    m_canvas.Copy();
    m_canvas.Paste();
    return m_canvas.GetSelectedShape();
}

void TreatmentApplier::removeCopies(const QList<TMyShape *> &copies)
{
    m_canvas.DeSelectedAllShapesByCode();
    for (TMyShape *copy : copies) {
        // apply locked each copy, so Locked is cleared on it before it is selected for deletion.
        copy->Locked = 0;
        m_canvas.SelectShapeByCode(copy->ShapeId, false);
    }
    m_canvas.DeleteSelectedShapes();
}

TreatmentApplier::Result TreatmentApplier::apply(const Item &item, const Inputs &inputs,
                                                 const Patient &patient,
                                                 const std::function<void(qlonglong)> &alsoWrite)
{
    Result result;
    // Checked before teethToTreat, so even a range needs a selected shape.
    if (m_canvas.GetSelectedShapesCount() == 0)
        return result;
    const QString code = ChartTemplates::normalisedCode(item.Code);
    const QList<TMyShape *> teeth = teethToTreat(code, inputs);
    // The tooth list was taken just above, because clearing the selection empties
    // GetSelectedShapes.
    m_canvas.DeSelectedAllShapesByCode();

    // Only "a0" reads a surface mask. The same mask picks the template name and is stored as
    // QurtOfCircle.
    const int mask = code == QLatin1String("a0") ? SurfaceMasks::mask(m_canvas) : 0;
    const qint32 penColor = TreatmentMenus::colorOf(inputs.state);
    const bool fades = ChartTemplates::fadesTooth(code);
    const QString caption = copyCaption(inputs.date, item.Sub1);
    QList<std::pair<TMyImage *, qint32>> faded; // to restore when the line fails

    for (TMyShape *tooth : teeth) {
        // Null range entries, teeth that are not permanent, and shapes whose name does not start
        // with 'D' are all counted as skipped.
        if (!tooth || !ToothPositions::isPermanent(tooth->Tag)
            || !tooth->Name.startsWith(QLatin1Char('D'))) {
            ++result.skippedShapes;
            continue;
        }
        const QString name = ChartTemplates::templateName(code, tooth->Tag, mask);
        TMyShape *copy = pasteTemplate(name);
        // A missing template is not counted as a skip: the tooth gets nothing, and the name is
        // listed once even when several teeth need it.
        if (!copy) {
            if (!result.missingTemplates.contains(name))
                result.missingTemplates.append(name);
            continue;
        }
        // The copy is unlocked here so that TreatmentPlacement can move and size it; it is locked
        // again only after placement.
        copy->Locked = 0;
        copy->ColorBegin = white;
        copy->Pen.Color = penColor;
        copy->Brush.Color = item.Clr;
        copy->ColorEnd = item.Clr;
        copy->Brush.Style = brushClear;
        copy->GradientStyle = gsRadialC;
        if (fades) {
            // Only an image tooth fades. Its old brightness is kept so that a failed write can
            // restore it.
            if (auto image = dynamic_cast<TMyImage *>(tooth)) {
                faded.append({image, image->Brightness});
                image->Brightness = fadedBrightness;
            }
        }
        TreatmentPlacement::place(m_canvas, tooth, copy, code,
                                  ChartTemplates::Pass::Application);
        result.teeth.append(tooth->Tag);
        result.copies.append(copy);
        copy->Caption = caption;
        copy->Locked = 1;
        copy->HotShow = 1;
    }
    // pasteTemplate leaves the last copy selected; the chart ends with nothing selected.
    m_canvas.DeSelectedAllShapesByCode();
    // No copy means no line: lineId stays 0 and only skips and missing templates are reported.
    if (result.copies.isEmpty())
        return result;

    // SaveTreat and alsoWrite run under the same tx, and commit is reached only when both return.
    // Only db::DbError is caught here.
    try {
        db::Transaction tx(m_conn);
        // For teeth 11 and 12, dentName gives "11-12-" and count is 2.
        result.lineId = SaveTreat(item, inputs, patient, code, dentName(result.teeth),
                                  int(result.teeth.size()), mask, penColor, inputs.state);
        if (alsoWrite)
            alsoWrite(result.lineId);
        tx.commit();
    } catch (const db::DbError &e) {
        result.lineId = 0;
        result.error = e.displayText();
        // The copies come off the chart and faded teeth are restored, so a failed line leaves the
        // drawing as it was before the application.
        removeCopies(result.copies);
        for (const auto &[image, brightness] : faded)
            image->Brightness = brightness;
        result.copies.clear();
        result.teeth.clear();
        return result;
    }
    // Copies get the line's ID only after the commit, so no copy is named after a line that was
    // not stored. The ID is narrowed to qint32 for Tag.
    for (TMyShape *copy : std::as_const(result.copies)) {
        copy->Tag = qint32(result.lineId);
        copy->Name = lineShapeName(result.lineId);
    }
    Q_EMIT m_canvas.changed();
    return result;
}

// Binds every column of the line by name for TreatmentLines::insertSql. Drno, FirstDentName,
// LastDentName and Note are stored empty, and Posted and Checked are stored as 0.
qlonglong TreatmentApplier::SaveTreat(const Item &item, const Inputs &inputs,
                                      const Patient &patient, const QString &code,
                                      const QString &dentName, int count, int surfaceMask,
                                      qint32 penColor, int state)
{
    db::Params p;
    p.set(QStringLiteral("PatNo"), patient.PatNo);
    p.set(QStringLiteral("PatID"), patient.PatID);
    p.set(QStringLiteral("Drno"), QString());
    p.set(QStringLiteral("Code"), code);
    p.set(QStringLiteral("Date"), inputs.date);
    p.set(QStringLiteral("Main"), item.Main);
    p.set(QStringLiteral("MainID"), item.ID);
    p.set(QStringLiteral("Plan"), inputs.plan);
    p.set(QStringLiteral("patname"), patient.name);
    p.set(QStringLiteral("Sub1"), item.Sub1);
    p.set(QStringLiteral("Price"), item.Price.toStored());
    p.set(QStringLiteral("Units"), item.Units);
    p.set(QStringLiteral("MatColor"), inputs.shade);
    p.set(QStringLiteral("FirstDentName"), QString());
    p.set(QStringLiteral("LastDentName"), QString());
    p.set(QStringLiteral("DentCount"), count);
    p.set(QStringLiteral("Sub2"), item.No);
    // The mask is stored only for "a0", whatever a caller passes for other codes.
    p.set(QStringLiteral("QurtOfCircle"), code == QLatin1String("a0") ? surfaceMask : 0);
    // A price keeps its thousandths; the line's total is money, kept to the cent.
    p.set(QStringLiteral("TotalPrice"), (item.Price * count).roundedToCent().toStored());
    // A price of 12.345 for two teeth totals 24.690 and is stored as 24.69; units of 1.5 for the
    // same two teeth total 3.
    p.set(QStringLiteral("TotalUnits"), item.Units * count);
    p.set(QStringLiteral("DentName"), dentName);
    // The item's colour fills all three fill columns, the pen colour fills both pen columns, and
    // the state fills the three index columns.
    p.set(QStringLiteral("MasterClr"), item.Clr);
    p.set(QStringLiteral("Clr"), item.Clr);
    p.set(QStringLiteral("Hclr"), item.Clr);
    p.set(QStringLiteral("TFClr"), penColor);
    p.set(QStringLiteral("TRClr"), penColor);
    p.set(QStringLiteral("ClrNDX"), state);
    p.set(QStringLiteral("TfClrNDX"), state);
    p.set(QStringLiteral("TrClrNDX"), state);
    p.set(QStringLiteral("Hach"), item.Hach);
    p.set(QStringLiteral("Note"), QString());
    p.set(QStringLiteral("ObjectName"), TreatmentLines::objectName(code, inputs.date, item.Sub1));
    p.set(QStringLiteral("Posted"), 0);
    p.set(QStringLiteral("Checked"), 0);
    // Runs in the caller's transaction, with the order the line may send to the laboratory.
    StoredPatient::require(m_conn, patient.PatID, patient.name);
    m_conn.exec(TreatmentLines::insertSql(), p);
    // The ID is the key the database assigned to the insert above.
    return m_conn.lastInsertId();
}

QString TreatmentApplier::dentName(const QList<int> &teeth)
{
    // An empty list gives an empty string, and a tooth listed twice appears twice.
    QString text;
    for (int tooth : teeth)
        text += QString::number(tooth) + QLatin1Char('-');
    return text;
}

QString TreatmentApplier::copyCaption(const QDate &date, const QString &sub1,
                                      const QLocale &locale)
{
    // For Sub1 "MOD" this gives the caption date followed by "-MOD"; by default the locale is the
    // system one.
    return ChartTemplates::captionDate(date, locale) + QLatin1Char('-') + sub1;
}
