#pragma once

#include "chart/drawing/ChartTemplates.h"

class CanvasModel;
class TMyShape;

// Puts a pasted template copy on a tooth by the rules of its code (ChartTemplates::placement,
// one table for applying and redrawing), through the canvas operations (handle points read
// just before use; the offsets below are drawing units, whatever the zoom):
//  - offset codes: handle point 0 to 10 right of the tooth's point 0, and 5 up;
//  - "a0": under an upper tooth (its point 6), in the tooth's column for a lower one;
//  - width fitting: points 0 to 7 to the tooth's X, each keeping the copy's Y;
//  - "b0": the bridge sizing: points 0 to 7 to X = P0 + 5, P1 - 5, P2 - 5, P3 + 5, P4,
//    P5 + 5, P6, P7 - 5 of the tooth; the middle handles come last and win, so a unit reaches
//    5 beyond each side of its tooth and the units of a bridge join up.
// The copy must be unlocked: the canvas does not move a locked shape.
class TreatmentPlacement
{
public:
    static void place(CanvasModel &canvas, TMyShape *tooth, TMyShape *copy, const QString &code,
                      ChartTemplates::Pass pass);
};
