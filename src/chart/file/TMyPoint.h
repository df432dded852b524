#pragma once

// A point of a shape, in drawing units.
struct TMyPoint
{
    float X = 0;
    float Y = 0;

    bool operator==(const TMyPoint &) const = default;
};
