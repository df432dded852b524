#include "TreatmentPlacement.h"

#include "CanvasModel.h"
#include "chart/drawing/ToothPositions.h"

void TreatmentPlacement::place(CanvasModel &canvas, TMyShape *tooth, TMyShape *copy,
                               const QString &code, ChartTemplates::Pass pass)
{
    if (!tooth || !copy)
        return;
    const ChartTemplates::Placement rule = ChartTemplates::placement(code, pass);
    auto pt = [&canvas](const TMyShape *shape, int handle) {
        return canvas.GetPointInZoom(shape, handle);
    };
    // The offsets are drawing units, so that a copy lies on the same spot of its tooth at
    // every zoom: the window's height may change between applying and redrawing.
    const double unit = canvas.zoom();
    if (rule.offsetMove) {
        canvas.Move(copy, pt(tooth, 0).x() - pt(copy, 0).x() + 10 * unit, -5 * unit);
    } else if (rule.surfaceMove) {
        const int position = ToothPositions::positionOf(tooth->Tag);
        if (ToothPositions::jaw(position) == QLatin1String("u"))
            canvas.Move(copy, pt(tooth, 0).x() - pt(copy, 0).x(),
                        pt(tooth, 6).y() - pt(copy, 0).y());
        else
            canvas.Move(copy, pt(tooth, 0).x() - pt(copy, 0).x(), 0);
    }
    if (rule.widthFit) {
        for (int k = 0; k < 8; ++k)
            canvas.SizeShape(copy, k, QPointF(pt(tooth, k).x(), pt(copy, k).y()));
    }
    if (rule.bridgeSizing) {
        const double inset[8] = {5, -5, -5, 5, 0, 5, 0, -5};
        for (int k = 0; k < 8; ++k)
            canvas.SizeShape(copy, k,
                             QPointF(pt(tooth, k).x() + inset[k] * unit, pt(copy, k).y()));
    }
}
