#pragma once

#include "ShapeBrush.h"
#include "ShapeFont.h"
#include "ShapePen.h"

// The drawing's current settings, which a new shape takes before its record is read.
struct ShapeSettings
{
    ShapePen Pen;
    ShapeBrush Brush;
    ShapeFont Font;
    quint8 PenStyleJoinType = 0; // psjtROUND
    quint8 PenStyleEndCapType = 0; // psectROUND
    quint8 HotShow = 0;
    quint8 ResizeEnable = 1;
    quint8 RotateEnable = 1;
};
