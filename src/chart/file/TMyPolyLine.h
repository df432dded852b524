/*
 * A line class adding no fields beyond the line's arrow tail.
 */
#pragma once

#include "TMyLine.h"

class TMyPolyLine : public TMyLine
{
public:
    using TMyLine::TMyLine;
    QString ClassName() const override { return QStringLiteral("TMyPolyLine"); }
};
