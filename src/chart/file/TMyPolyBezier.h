/*
 * A shape class with no stored fields beyond the common record.
 */
#pragma once

#include "TMyShape.h"

class TMyPolyBezier : public TMyShape
{
public:
    using TMyShape::TMyShape;
    QString ClassName() const override { return QStringLiteral("TMyPolyBezier"); }
};
