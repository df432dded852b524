#pragma once

#include <QProxyStyle>

// The Fusion style as the skins use it. Fusion draws the frames of check boxes and radio buttons
// a shade darker than the window, which vanishes on a dark skin: there the frames are drawn
// again in a colour between the text and the background, so an empty box still shows.
class SkinStyle : public QProxyStyle
{
public:
    SkinStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

    // The colour of those frames on a palette; invalid when Fusion's own frame is kept.
    static QColor indicatorFrame(const QPalette &palette);
};
