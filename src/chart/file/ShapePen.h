#pragma once

#include <QtGlobal>

// Outline of a shape. Colours are Windows colour values (0x00BBGGRR or a system colour code);
// Mode is a TPenMode and Style a TPenStyle, kept as stored.
struct ShapePen
{
    qint32 Color = 0;
    quint8 Mode = 4; // pmCopy
    quint8 Style = 0; // psSolid
    qint32 Width = 1;

    bool operator==(const ShapePen &) const = default;
};
