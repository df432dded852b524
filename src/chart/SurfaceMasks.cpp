/*
 * Reads and sets the five surface selectors drawn on the chart's canvas. A selector counts as on
 * when its shape's Tag is 1, and its bit in the selectors table adds to the mask. toggle flips one
 * shape's Tag and brush and emits the canvas's changed signal. setMask reuses toggle for every
 * selector whose state differs from the mask asked for.
 */
#include "SurfaceMasks.h"

#include "CanvasModel.h"

#include "chart/file/TMyShape.h"

int SurfaceMasks::bitOf(const QString &name)
{
    for (const Selector &selector : selectors) {
        if (name == QLatin1String(selector.name))
            return selector.bit;
    }
    return 0;
}

int SurfaceMasks::mask(const CanvasModel &canvas)
{
    int mask = 0;
    for (const Selector &selector : selectors) {
        const TMyShape *shape = canvas.GetShapeByName(QLatin1String(selector.name));
        // Bits add up: am and ad switched on give 1 + 4 = 5, the mask behind template "a5".
        if (shape && shape->Tag == 1)
            mask += selector.bit;
    }
    return mask;
}

bool SurfaceMasks::toggle(CanvasModel &canvas, const QString &name)
{
    // Names outside the table are refused before any shape is looked up, so a click on another
    // shape changes nothing.
    if (bitOf(name) == 0)
        return false;
    TMyShape *shape = canvas.GetShapeByName(name);
    if (!shape)
        return false;
    if (shape->Tag == 1) {
        shape->Tag = 0;
        shape->Brush.Style = 0; // solid
    } else {
        shape->Tag = 1;
        shape->Brush.Style = 1; // clear, the gradient shows
        shape->GradientStyle = 0; // gsRadialC
    }
    Q_EMIT canvas.changed();
    return true;
}

void SurfaceMasks::setMask(CanvasModel &canvas, int mask)
{
    for (const Selector &selector : selectors) {
        const TMyShape *shape = canvas.GetShapeByName(QLatin1String(selector.name));
        // Only selectors whose state differs from their bit are toggled, so each change goes
        // through toggle's brush setting and changed signal. Selectors absent from the drawing are
        // skipped.
        if (shape && (shape->Tag == 1) != bool(mask & selector.bit))
            toggle(canvas, QLatin1String(selector.name));
    }
}
