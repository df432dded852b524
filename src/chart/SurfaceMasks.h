#pragma once

#include <QString>

class CanvasModel;

// The five surface selectors of the chart ("am", "au", "ad", "ar", "al") and the mask of the
// surfaces that are switched on (a selector's Tag 1), which names the filling template
// ("a" + mask) and is stored with a filling line.
class SurfaceMasks
{
public:
    struct Selector
    {
        const char *name;
        int bit;
    };
    static constexpr Selector selectors[] = {
        {"am", 1}, {"au", 2}, {"ad", 4}, {"ar", 8}, {"al", 16}};

    // The bit of a selector's name; 0 for any other name.
    static int bitOf(const QString &name);
    // The sum of the bits of the selectors switched on; a selector missing from the drawing
    // counts as off.
    static int mask(const CanvasModel &canvas);
    // A click on a selector: on becomes off (solid brush), off becomes on (clear brush over
    // the radial gradient). False when the name is no selector's.
    static bool toggle(CanvasModel &canvas, const QString &name);
    // Switches each selector on or off as the mask says.
    static void setMask(CanvasModel &canvas, int mask);
};
