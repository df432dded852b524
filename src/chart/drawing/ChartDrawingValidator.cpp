/*
 * Checks a chart drawing for the layers and named shapes the chart code uses. It looks for the
 * three layers, with "Treat" current, and for each permanent and milk tooth picture with its
 * number as Tag. It also looks for the five surface selectors, each tooth-record marker, and each
 * template, which must sit on layer "Edit" with eight handle points. check returns one readable
 * problem per failed condition, so an empty list means the drawing passed, and summary shortens
 * that list for display.
 */
#include "ChartDrawingValidator.h"

#include "ChartTemplates.h"
#include "ShapeGeometry.h"
#include "ToothPositions.h"

#include "chart/file/ChartDrawing.h"
#include "chart/file/TMyImage.h"

#include <QHash>

namespace {

const char *selectorNames[] = {"am", "au", "ad", "ar", "al"};

} // namespace

QStringList ChartDrawingValidator::check(const ChartDrawing &drawing)
{
    QStringList problems;
    QHash<QString, qint32> layers;
    for (const LayerRec &layer : drawing.MyLayers)
        layers.insert(layer.LayerName, layer.LayerId);
    // Each missing layer is reported as its own problem.
    for (const char *name : {"Dent", "Treat", "Edit"}) {
        if (!layers.contains(QLatin1String(name)))
            problems.append(QStringLiteral("no layer \"%1\"").arg(QLatin1String(name)));
    }
    // A missing "Treat" is reported once above, not again as a wrong current layer.
    if (layers.contains(QStringLiteral("Treat"))
        && drawing.CurrentLayerId != layers.value(QStringLiteral("Treat")))
        problems.append(QStringLiteral("layer \"Treat\" is not the current layer"));

    // The first shape of each name, as the chart finds them.
    QHash<QString, const TMyShape *> byName;
    // Walking from last to first lets earlier shapes overwrite later ones of the same name, so the
    // lowest index wins on duplicates.
    for (int i = drawing.shapeCount() - 1; i >= 0; --i)
        byName.insert(drawing.shape(i)->Name, drawing.shape(i));

    auto checkTooth = [&](int tooth) {
        const QString name = ToothPositions::shapeName(tooth);
        const TMyShape *shape = byName.value(name);
        if (!shape) {
            problems.append(QStringLiteral("no tooth picture %1").arg(name));
            return;
        }
        // A wrongly classed shape is still checked for its tag, so one tooth can give two
        // problems.
        if (!dynamic_cast<const TMyImage *>(shape))
            problems.append(QStringLiteral("%1 is not a picture shape").arg(name));
        if (shape->Tag != tooth)
            problems.append(QStringLiteral("%1 has the tag %2").arg(name).arg(shape->Tag));
    };
    for (int tooth : ToothPositions::permanent())
        checkTooth(tooth);
    for (int tooth : ToothPositions::deciduous())
        checkTooth(tooth);

    for (const char *name : selectorNames) {
        const TMyShape *shape = byName.value(QLatin1String(name));
        if (!shape)
            problems.append(QStringLiteral("no surface selector %1").arg(QLatin1String(name)));
    }
    // Markers are checked only for presence, not for class or layer.
    for (int position : ToothPositions::permanent()) {
        const QString name = ToothPositions::markerName(position);
        if (!byName.contains(name))
            problems.append(QStringLiteral("no tooth-record marker %1").arg(name));
    }

    // Without an "Edit" layer this is -1, so every template that is found is also reported as off
    // that layer.
    const qint32 editLayer = layers.value(QStringLiteral("Edit"), -1);
    for (const QString &name : ChartTemplates::allTemplateNames()) {
        const TMyShape *shape = byName.value(name);
        if (!shape) {
            problems.append(QStringLiteral("no template %1").arg(name));
            continue;
        }
        if (shape->LayerID != editLayer)
            problems.append(QStringLiteral("template %1 is not on layer \"Edit\"").arg(name));
        if (!ShapeGeometry::isRectangleFamily(*shape))
            problems.append(QStringLiteral("template %1 is a %2, not a shape with eight "
                                           "handle points")
                                .arg(name, shape->ClassName()));
    }
    return problems;
}

QString ChartDrawingValidator::summary(const QStringList &problems, int shown)
{
    // For example, 12 problems with shown 10 give ten lines plus "and 2 more".
    QStringList lines = problems.mid(0, shown);
    if (problems.size() > shown)
        lines.append(QStringLiteral("and %1 more").arg(problems.size() - shown));
    return lines.join(QLatin1String("\n"));
}
