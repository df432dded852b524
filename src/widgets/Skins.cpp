/*
 * Keeps a fixed table of named skins, each three hex colours and a dark flag, and builds a full
 * QPalette from the chosen one. Text, button shades, links and disabled colours are derived from
 * those colours with WCAG contrast checks, which go through luminance and contrast. apply installs
 * one SkinStyle on the application and then sets that palette. A name missing from the table gets
 * Fusion's standard palette. The two name lists follow the table's order. readableIcon samples an
 * icon with needsInk and, on dark windows, recolours grey pictograms with inked.
 */
#include "Skins.h"

#include "SkinStyle.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>

namespace {

// The colour strings are "#rrggbb" texts parsed by QColor. dark picks the stronger button
// lightening, the near-white preferred text and the black shadow.
struct Skin
{
    const char *name;
    const char *window;
    const char *base;
    const char *highlight;
    bool dark;
};

// One look per name: the window and input colours and the accent. Texts and the shades of
// frames and buttons are worked out from these so that every skin stays readable.
const Skin skins[] = {
    {"Black", "#2b2b2b", "#1e1e1e", "#5a8dd6", true},
    {"Blue", "#d4e3f7", "#ffffff", "#2f6fc2", false},
    {"Blueprint", "#1f3a5f", "#16304f", "#7fb2e5", true},
    {"Caramel", "#e8d5b5", "#fbf4e8", "#a0662c", false},
    {"Coffee", "#4a3728", "#3a2a1e", "#c8955a", true},
    {"Darkroom", "#333338", "#26262a", "#e08a3c", true},
    {"DarkSide", "#3c3f41", "#2d2f31", "#4fa36b", true},
    {"DevExpressDarkStyle", "#404040", "#333333", "#3d7be0", true},
    {"DevExpressStyle", "#f4f4f4", "#ffffff", "#3d7be0", false},
    {"Foggy", "#e6e9ed", "#f7f8fa", "#7b8fa8", false},
    {"GlassOceans", "#cfe6ef", "#f2fafd", "#1f7ea8", false},
    {"iMaginary", "#eef0f5", "#ffffff", "#7a52a8", false},
    {"Lilian", "#ece3f0", "#fbf8fc", "#8d4f9e", false},
    {"LiquidSky", "#d9ecfb", "#f7fbff", "#2c8fd8", false},
    {"LondonLiquidSky", "#dbe4ee", "#f5f8fb", "#3b6e9e", false},
    {"McSkin", "#e3e3e3", "#fafafa", "#6b6b6b", false},
    {"Metropolis", "#f1f1f1", "#ffffff", "#1ba1e2", false},
    {"MetropolisDark", "#1f1f1f", "#2a2a2a", "#1ba1e2", true},
    {"MoneyTwins", "#dde8dd", "#f6faf6", "#3e7d3e", false},
    {"Office2007Black", "#4f5257", "#3b3d41", "#f0a030", true},
    {"Office2007Blue", "#c4d8f2", "#ffffff", "#4a7cc0", false},
    {"Office2007Green", "#d3e6cc", "#f8fcf6", "#4d8a36", false},
    {"Office2007Pink", "#f3d4e1", "#fff7fa", "#c2457a", false},
    {"Office2007Silver", "#dfe3e8", "#ffffff", "#6c7c91", false},
    {"Office2010Black", "#5a5a5a", "#474747", "#d8a13c", true},
    {"Office2010Blue", "#cfdded", "#ffffff", "#3a6ea5", false},
    {"Office2010Silver", "#e9ecef", "#ffffff", "#5b7a9d", false},
    {"Office2013DarkGray", "#c6c6c6", "#ececec", "#217346", false},
    {"Office2013LightGray", "#e5e5e5", "#fafafa", "#2b579a", false},
    {"Office2013White", "#ffffff", "#ffffff", "#d24726", false},
    {"Office2016Colorful", "#e6e6e6", "#ffffff", "#b7472a", false},
    {"Office2016Dark", "#262626", "#1e1e1e", "#b7472a", true},
    {"Pumpkin", "#f5d6a8", "#fff6e8", "#d9640f", false},
    {"Seven", "#dbe6f4", "#ffffff", "#3399ff", false},
    {"SevenClassic", "#d4d0c8", "#ffffff", "#0a246a", false},
    {"Sharp", "#2f3338", "#24272b", "#e04b4b", true},
    {"SharpPlus", "#383c42", "#2c2f34", "#f07b3f", true},
    {"Silver", "#d8d8d8", "#f5f5f5", "#5f6b7a", false},
    {"Springtime", "#e3f1d4", "#fbfef7", "#6aa84f", false},
    {"Stardust", "#c9c3d6", "#efedf3", "#5e4b8b", false},
    {"Summer2008", "#f4edc9", "#fffdf0", "#c9a227", false},
    {"TheAsphaltWorld", "#4b4f54", "#3e4246", "#8ab4d8", true},
    {"VisualStudio2013Blue", "#cfd6e5", "#ffffff", "#007acc", false},
    {"VisualStudio2013Dark", "#2d2d30", "#1e1e1e", "#007acc", true},
    {"VisualStudio2013Light", "#eeeef2", "#f5f5f5", "#007acc", false},
    {"Valentine", "#f7d7dc", "#fff5f7", "#c8284a", false},
    {"VS2010", "#b8c7e0", "#ffffff", "#3b5998", false},
    {"Whiteprint", "#fdfdfd", "#ffffff", "#4a6fa5", false},
    {"Xmas2008Blue", "#a9c4e8", "#eef4fc", "#b22222", false},
};

// Linear, case-sensitive search on the exact name; nullptr for any name not in the table,
// including an empty one.
const Skin *findSkin(const QString &name)
{
    for (const Skin &skin : skins) {
        if (name == QLatin1String(skin.name))
            return &skin;
    }
    return nullptr;
}

// WCAG relative luminance: each sRGB channel is linearised (divided by 12.92 up to 0.03928,
// otherwise raised to the power 2.4) and weighted. Black gives 0 and white gives 1.
double luminance(const QColor &color)
{
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
           + 0.0722 * channel(color.blueF());
}

// A linear blend per channel: share 0 gives a, share 1 gives b, and 0.45 keeps 55% of a. The alpha
// of both inputs is ignored, so the result is opaque.
QColor mix(const QColor &a, const QColor &b, double share)
{
    return QColor::fromRgbF(float(a.redF() * (1 - share) + b.redF() * share),
                            float(a.greenF() * (1 - share) + b.greenF() * share),
                            float(a.blueF() * (1 - share) + b.blueF() * share));
}

// The family's text colour, or black or white when that would not stand out on every
// background it is written on.
QColor readableText(bool dark, std::initializer_list<QColor> backgrounds)
{
    const QColor preferred = dark ? QColor(0xee, 0xee, 0xee) : QColor(0x1a, 0x1a, 0x1a);
    const auto worst = [&](const QColor &text) {
        // Starts at 21, the highest possible ratio, so the loop keeps the lowest contrast over all
        // backgrounds.
        double result = 21;
        for (const QColor &background : backgrounds)
            result = std::min(result, Skins::contrast(text, background));
        return result;
    };
    // 4.5 is the WCAG threshold for body text. The preferred colour is used only when it reaches
    // that against the window, base and button alike.
    if (worst(preferred) >= 4.5)
        return preferred;
    // Otherwise the choice is pure black or pure white, whichever has the better worst case; a tie
    // goes to black.
    return worst(Qt::black) >= worst(Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
}

QColor textOn(const QColor &background)
{
    // Picks black or white for text on the accent; a tie goes to black.
    return Skins::contrast(Qt::black, background) >= Skins::contrast(Qt::white, background)
               ? QColor(Qt::black)
               : QColor(Qt::white);
}

QPalette makePalette(const Skin &skin)
{
    const QColor window(QLatin1String(skin.window));
    const QColor base(QLatin1String(skin.base));
    const QColor highlight(QLatin1String(skin.highlight));
    // Buttons are 25% lighter than the window on dark skins and only 4% lighter on light ones.
    const QColor button = skin.dark ? window.lighter(125) : window.lighter(104);
    const QColor text = readableText(skin.dark, {window, base, button});
    // The accent is used for links when it reaches 3:1 against base. Otherwise it is lightened by
    // half on dark skins and darkened on light ones.
    const QColor link = Skins::contrast(highlight, base) >= 3.0 ? highlight
                        : skin.dark                             ? highlight.lighter(150)
                                                                : highlight.darker(150);

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    // Alternate rows sit 5% of the way from base toward the text colour.
    palette.setColor(QPalette::AlternateBase, mix(base, text, 0.05));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, textOn(highlight));
    palette.setColor(QPalette::Link, link);
    palette.setColor(QPalette::LinkVisited, link.darker(120));
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    // Placeholder text sits 45% of the way from the text colour toward base.
    palette.setColor(QPalette::PlaceholderText, mix(text, base, 0.45));
    palette.setColor(QPalette::Light, button.lighter(150));
    palette.setColor(QPalette::Midlight, button.lighter(120));
    palette.setColor(QPalette::Mid, button.darker(130));
    palette.setColor(QPalette::Dark, button.darker(160));
    // darker(250) keeps 40% of the button's value; dark skins use pure black instead.
    palette.setColor(QPalette::Shadow, skin.dark ? QColor(Qt::black) : button.darker(250));

    // Disabled controls stay legible, only dimmer.
    const QColor dimmed = mix(text, window, 0.45);
    // The roles set above, without a group, apply to every colour group. Only these disabled roles
    // are overridden, so all other disabled roles match the active ones.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text,
                                           QPalette::ButtonText, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Disabled, role, dimmed);
    }
    palette.setColor(QPalette::Disabled, QPalette::Highlight, mix(highlight, window, 0.5));
    // Disabled input fields take the window colour and blend into their surroundings.
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    return palette;
}

// Whether a picture is a grey pictogram that hardly shows on a dark background: next to no
// pixel stands out from it. The style draws its pictures for light backgrounds, so on those,
// and for coloured pictures or dark lines on white paper, the picture is left as it is.
bool needsInk(const QImage &image, const QColor &background)
{
    // The same dark test as SkinStyle::indicatorFrame: when black stands out more from the window,
    // no icon is inked.
    if (Skins::contrast(background, Qt::black) > Skins::contrast(background, Qt::white))
        return false;
    int opaque = 0, coloured = 0, standingOut = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Pixels with alpha below 64 of 255 are treated as transparent and are not counted.
            if (pixel.alpha() < 64)
                continue;
            ++opaque;
            // Coloured means HSV saturation above 80 and value above 60, both on the 0 to 255
            // scale.
            if (pixel.hsvSaturation() > 80 && pixel.value() > 60)
                ++coloured;
            if (Skins::contrast(pixel, background) >= 3.0)
                ++standingOut;
        }
    }
    // True only when there are opaque pixels, at most one in five of them is coloured and fewer
    // than one in ten stands out. With 200 opaque pixels, 40 coloured and 19 standing out passes;
    // 20 standing out fails.
    return opaque > 0 && coloured * 5 <= opaque && standingOut * 10 < opaque;
}

QPixmap inked(const QImage &image, const QColor &ink)
{
    // Every pixel takes the ink colour with the source pixel's alpha. The outline and antialiased
    // edges survive, while all shading inside the picture is flattened to one colour.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        for (int x = 0; x < result.width(); ++x) {
            QColor pixel = ink;
            pixel.setAlpha(qAlpha(result.pixel(x, y)));
            result.setPixelColor(x, y, pixel);
        }
    }
    return QPixmap::fromImage(result);
}

} // namespace

QStringList Skins::toolbarNames()
{
    QStringList names;
    for (const Skin &skin : skins) {
        // The toolbar list is the table in its order, without Whiteprint.
        if (qstrcmp(skin.name, "Whiteprint") != 0)
            names.append(QLatin1String(skin.name));
    }
    return names;
}

QStringList Skins::viewMenuNames()
{
    static const QStringList toolbarOnly = {
        QStringLiteral("Office2016Colorful"), QStringLiteral("Office2016Dark"),
        QStringLiteral("VisualStudio2013Blue"), QStringLiteral("VisualStudio2013Dark"),
        QStringLiteral("VisualStudio2013Light")};
    QStringList names;
    for (const QString &name : toolbarNames()) {
        if (toolbarOnly.contains(name))
            continue;
        names.append(name);
        // Whiteprint is placed straight after VS2010, so the menu's order differs from the table's
        // order.
        if (name == u"VS2010")
            names.append(QStringLiteral("Whiteprint"));
    }
    return names;
}

bool Skins::isKnown(const QString &name)
{
    return findSkin(name) != nullptr;
}

bool Skins::isDark(const QString &name)
{
    const Skin *skin = findSkin(name);
    return skin && skin->dark;
}

QPalette Skins::palette(const QString &name)
{
    if (const Skin *skin = findSkin(name))
        return makePalette(*skin);
    // Fusion is created only to read its standard palette and is deleted at once. If the factory
    // returns null, a default QPalette is used.
    QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    const QPalette standard = fusion ? fusion->standardPalette() : QPalette();
    delete fusion;
    return standard;
}

void Skins::apply(const QString &name)
{
    // The style is installed only when the current one is not already a SkinStyle, so later calls
    // only change the palette.
    if (!dynamic_cast<SkinStyle *>(QApplication::style()))
        QApplication::setStyle(new SkinStyle);
    QApplication::setPalette(palette(name));
}

QIcon Skins::readableIcon(const QIcon &icon, const QPalette &palette)
{
    QList<QSize> sizes = icon.availableSizes();
    // These fallback sizes are used when the icon lists no sizes of its own.
    if (sizes.isEmpty())
        sizes = {QSize(16, 16), QSize(24, 24), QSize(32, 32)};
    // Picks the widest size; sizes is never empty here because of the fallback above.
    const QSize largest = *std::max_element(
        sizes.cbegin(), sizes.cend(),
        [](const QSize &a, const QSize &b) { return a.width() < b.width(); });
    const QImage sample = icon.pixmap(largest).toImage().convertToFormat(QImage::Format_ARGB32);
    // A null sample, or an icon that needsInk rejects, is returned unchanged.
    if (sample.isNull() || !needsInk(sample, palette.color(QPalette::Window)))
        return icon;
    QIcon result;
    // Each size gets a Normal pixmap inked in active button text and a Disabled pixmap inked in
    // the disabled button text. Sizes whose pixmap comes back null are skipped.
    for (const QSize &size : sizes) {
        const QImage image = icon.pixmap(size).toImage();
        if (image.isNull())
            continue;
        result.addPixmap(inked(image, palette.color(QPalette::Active, QPalette::ButtonText)),
                         QIcon::Normal);
        result.addPixmap(inked(image, palette.color(QPalette::Disabled, QPalette::ButtonText)),
                         QIcon::Disabled);
    }
    return result;
}

double Skins::contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of a and b does not matter. Black against white
    // gives (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
