#include "TreatmentPlacement.h"

#include "CanvasModel.h"
#include "ToothPositions.h"

void TreatmentPlacement::place(CanvasModel &canvas, TMyShape *tooth, TMyShape *copy,
                               const QString &code, ChartTemplates::Pass pass)
{
    if (!tooth || !copy)
        return;
    const ChartTemplates::Placement rule = ChartTemplates::placement(code, pass);
    auto pt = [&canvas](const TMyShape *shape, int handle) {
        return canvas.GetPointInZoom(shape, handle);
    };
    if (rule.offsetMove) {
        canvas.Move(copy, pt(tooth, 0).x() - pt(copy, 0).x() + 10, -5);
    } else if (rule.surfaceMove) {
        const int position = ToothPositions::positionOf(tooth->Tag);
        if (ToothPositions::jaw(position) == QLatin1String("u"))
            canvas.Move(copy, pt(tooth, 0).x() - pt(copy, 0).x(), pt(tooth, 6).y() - pt(copy, 0).y());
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
            canvas.SizeShape(copy, k, QPointF(pt(tooth, k).x() + inset[k], pt(copy, k).y()));
    }
}
