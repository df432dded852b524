#pragma once

#include <QIcon>
#include <QPalette>
#include <QString>
#include <QStringList>

// The program's skins: a look per skin name, made of the Fusion style and a palette of its own,
// applied to every window at once. An empty or unknown name gives the plain Fusion look.
class Skins
{
public:
    // The names offered by the toolbar's "Skins" drop-down, in their order.
    static QStringList toolbarNames();
    // The names offered by the "&View" menu, in their order.
    static QStringList viewMenuNames();

    static bool isKnown(const QString &name);
    static bool isDark(const QString &name);
    static QPalette palette(const QString &name);

    // Sets the style and palette of the whole application.
    static void apply(const QString &name);

    // A grey pictogram that would hardly show on the palette's window colour (a black cross on a
    // dark skin) redrawn in the palette's button text, dimmer when disabled; coloured pictures
    // and pictograms that already stand out come back unchanged.
    static QIcon readableIcon(const QIcon &icon, const QPalette &palette);

    // WCAG contrast ratio of two colours (1 to 21).
    static double contrast(const QColor &a, const QColor &b);
};
