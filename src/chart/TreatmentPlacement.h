#pragma once

#include "ChartTemplates.h"

class CanvasModel;
class TMyShape;

// Puts a pasted template copy on a tooth by the rules of its code, through the canvas
// operations (displayed units, handle points read just before use):
//  - offset codes: handle point 0 to 10 right of the tooth's point 0, and 5 up;
//  - "a0": under an upper tooth (its point 6), in the tooth's column for a lower one;
//  - width fitting: points 0 to 7 to the tooth's X, each keeping the copy's Y;
//  - "b0": then the bridge sizing (5 in from the tooth's sides).
class TreatmentPlacement
{
public:
    static void place(CanvasModel &canvas, TMyShape *tooth, TMyShape *copy, const QString &code,
                      ChartTemplates::Pass pass);
};
