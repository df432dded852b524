#pragma once

#include "chart/file/ChartDrawing.h"

#include <QRectF>

// Builds the chart's drawing (Data.idx) in memory, the same bytes every time:
//  - layer "Dent": 32 permanent and 20 milk tooth pictures ("D" + number, Tag the number) in
//    two arches, the five surface selectors and one tooth-record marker per position ("i" +
//    position); layer "Treat": empty and current; layer "Edit": hidden, the templates;
//  - every template of ChartTemplates, placed so that a pasted copy (4 right, 4 down) lands
//    where the placement rules put it on the reference tooth (11 upper, 41 lower).
//
// The drawing is 1000 by 600 units. Upper teeth have their biting edge at y 162, lower teeth
// at y 438; the filling icons sit just beyond them, the milk teeth nearer the middle.
class ChartDrawingBuilder
{
public:
    static ChartDrawing build();

    // The box of a tooth picture in drawing units.
    static QRectF toothBox(int tooth);

    static constexpr int drawingWidth = 1000;
    static constexpr int drawingHeight = 600;
    static constexpr qint32 dentLayerId = 1;
    static constexpr qint32 treatLayerId = 2;
    static constexpr qint32 editLayerId = 3;
    static constexpr double pixelsPerUnit = 2.0;
};
