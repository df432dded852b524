#pragma once

#include "TMyRectangle.h"

// Members of a group are listed in its ChildShapesNo by their ShapeNo.
class TMyGroup : public TMyRectangle
{
public:
    using TMyRectangle::TMyRectangle;
    QString ClassName() const override { return QStringLiteral("TMyGroup"); }
};
