#pragma once

#include <QStringList>

class ChartDrawing;

// What a drawing lacks for the dental chart: its three layers ("Treat" current), the tooth
// pictures with their tags, the surface selectors, the tooth-record markers and every template
// on layer "Edit" in the rectangle family (the chart moves and sizes them by handle points).
class ChartDrawingValidator
{
public:
    // One line per fault; empty when the drawing serves the chart.
    static QStringList check(const ChartDrawing &drawing);
    // The faults as one message, listing the first few.
    static QString summary(const QStringList &problems, int shown = 8);
};
