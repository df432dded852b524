#pragma once

#include "TMyShape.h"

// The rectangle family: shapes with eight handle points, 0 LeftTop, 1 RightTop, 2 RightBottom,
// 3 LeftBottom, 4 MedTop, 5 RightMed, 6 MedBottom, 7 LeftMed.
class TMyRectangle : public TMyShape
{
public:
    using TMyShape::TMyShape;
    QString ClassName() const override { return QStringLiteral("TMyRectangle"); }
};
