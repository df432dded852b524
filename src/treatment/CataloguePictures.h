#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

// How the catalogue shows its stored codes: colours (Windows colour integers, red in the low
// byte), brush patterns (0 solid, 1 clear, 2 horizontal, 3 vertical, 4 forward diagonal,
// 5 backward diagonal, 6 cross, 7 diagonal cross) and template codes (the chart's template
// drawn over a front tooth). Pictures are made for a size in device pixels.
class CataloguePictures
{
public:
    // Invalid for Null or text that is not a number.
    static QColor colorOf(const QVariant &stored);
    // A colour as the integer the catalogue stores.
    static qint64 storedColor(const QColor &color);

    static constexpr int patternCount = 8;
    static bool isKnownPattern(const QVariant &stored);
    // The brush of a stored pattern. Values outside 0 to 7 (255 is what an item never given
    // one holds) fill nothing, as the chart draws them.
    static Qt::BrushStyle brushStyleOf(const QVariant &stored);
    static QString patternName(int pattern);

    // The menu codes of the chart, in menu order, then the two that no menu lists.
    static const QStringList &menuCodes();
    static QString menuName(const QString &code); // empty for a code no menu has
    // The template codes offered in the "Shape" column.
    static const QStringList &shapeCodes();

    // A filled box in the colour; a crossed empty box when there is none.
    static QImage colorSwatch(const QVariant &stored, const QSize &size);
    // A box filled with the pattern in the colour (black when there is none), as the chart
    // draws the item; a value outside the known range shows an empty dashed box with the
    // stored number.
    static QImage patternPicture(const QVariant &stored, const QSize &size,
                                 const QColor &color = {});
    // The template of the code from the chart's drawing over tooth 11 (the upper front tooth);
    // a null image when the drawing has no template for the code (formulas, unknown codes).
    static QImage templatePicture(const QString &code, const QSize &size);
    // The template picture with the code written under it, or the code alone when there is
    // no picture; the code is written in ink, the text colour of the cell it is drawn in.
    static QImage codePicture(const QString &code, const QSize &size,
                              const QColor &ink = Qt::black);
};
