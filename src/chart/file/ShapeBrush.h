#pragma once

#include <QImage>

// Fill of a shape: a picture pattern when Bitmap is set, else Color (0x00BBGGRR) with Style
// (a TBrushStyle, kept as stored).
struct ShapeBrush
{
    QImage Bitmap;
    qint32 Color = 0x00FFFFFF;
    quint8 Style = 0; // bsSolid

    bool operator==(const ShapeBrush &) const = default;
};
