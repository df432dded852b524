/*
 * A polyline class that differs from its base only by name.
 */
#pragma once

#include "TMyPolyLine.h"

class TMyPolygon : public TMyPolyLine
{
public:
    using TMyPolyLine::TMyPolyLine;
    QString ClassName() const override { return QStringLiteral("TMyPolygon"); }
};
