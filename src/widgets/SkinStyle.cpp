/*
 * Wraps the Fusion style in a proxy that, after Fusion has painted a check box or radio indicator,
 * paints one more 1-pixel outline over it when the palette's window colour reads as dark.
 * indicatorFrame decides whether that outline is drawn and picks its colour; drawPrimitive calls
 * it for those two primitives only and passes every other primitive straight to Fusion.
 */
#include "SkinStyle.h"

#include "Skins.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

SkinStyle::SkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QColor SkinStyle::indicatorFrame(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Window);
    // The window counts as light when black stands out more from it than white does; then an
    // invalid colour comes back and Fusion's frame is kept.
    if (Skins::contrast(window, Qt::black) > Skins::contrast(window, Qt::white))
        return {};
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    // The channel-wise average of text and base, e.g. text #eeeeee on base #1e1e1e gives about
    // #868686.
    return QColor::fromRgbF((text.redF() + base.redF()) / 2, (text.greenF() + base.greenF()) / 2,
                            (text.blueF() + base.blueF()) / 2);
}

void SkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                              QPainter *painter, const QWidget *widget) const
{
    // Fusion paints first, so the extra outline lands on top of its indicator.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton)
        return;
    QColor frame = indicatorFrame(option->palette);
    if (!frame.isValid())
        return;
    // A disabled indicator gets the same outline at half opacity.
    if (!(option->state & State_Enabled))
        frame.setAlphaF(0.5f);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(frame, 1));
    painter->setBrush(Qt::NoBrush);
    // Inset by half a pixel so a 1-pixel pen runs along pixel centres and stays crisp under
    // antialiasing.
    const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (element == PE_IndicatorRadioButton)
        painter->drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    else
        painter->drawRect(box);
    painter->restore();
}
