#pragma once

#include <QString>

// Caption font as stored. Size (points) decides the height the canvas uses; Height is kept so
// that the record writes back as read. Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
struct ShapeFont
{
    QString Name = QStringLiteral("Tahoma");
    quint8 Charset = 1; // DEFAULT_CHARSET
    qint32 Color = 0;
    qint32 Height = -11;
    qint32 Size = 8;
    quint8 Pitch = 0; // fpDefault
    qint32 PixelsPerInch = 96;
    quint8 Style = 0;

    bool operator==(const ShapeFont &) const = default;
};
