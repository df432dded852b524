/*
 * Checks the skin catalogue through Skins and SkinStyle: the names each menu offers, that every
 * skin's palette is distinct and readable by contrast ratio, that readableIcon redraws dark
 * pictograms only on dark skins, and that dark skins give check box frames a colour that stands
 * out. Every test looks palettes up by name with Skins::palette and measures them with
 * Skins::contrast, so the thresholds here depend on both. The last test changes the application's
 * global style with Skins::apply and ends by applying an empty name.
 */
#include "widgets/SkinStyle.h"
#include "widgets/Skins.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QSet>
#include <QStyle>
#include <gtest/gtest.h>

namespace {

TEST(SkinsTest, Menus_OfferTheirNames)
{
    // The toolbar offers 48 skins and the View menu 44. Whiteprint is only in the View menu,
    // placed right after VS2010, and the View menu lacks Office2016Dark.
    const QStringList toolbar = Skins::toolbarNames();
    const QStringList view = Skins::viewMenuNames();
    EXPECT_EQ(toolbar.size(), 48);
    EXPECT_EQ(view.size(), 44);
    EXPECT_EQ(toolbar.first(), QStringLiteral("Black"));
    EXPECT_EQ(toolbar.last(), QStringLiteral("Xmas2008Blue"));
    EXPECT_EQ(view.indexOf(QStringLiteral("Whiteprint")),
              view.indexOf(QStringLiteral("VS2010")) + 1);
    EXPECT_FALSE(view.contains(QStringLiteral("Office2016Dark")));
    EXPECT_FALSE(toolbar.contains(QStringLiteral("Whiteprint")));
}

TEST(SkinsTest, EverySkin_IsDistinctAndReadable)
{
    QStringList names = Skins::toolbarNames();
    // Whiteprint is not on the toolbar, so it is added here so that the View-only skin is checked
    // too.
    names.append(QStringLiteral("Whiteprint"));
    QSet<QString> looks;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QPalette p = Skins::palette(name);
        // A skin's look is keyed by the hex names of its Window, Base and Highlight colours. Two
        // skins sharing all three collapse into one set entry, and the size check after the loop
        // then fails.
        looks.insert(p.color(QPalette::Window).name() + p.color(QPalette::Base).name()
                     + p.color(QPalette::Highlight).name());
        const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
            {QPalette::WindowText, QPalette::Window},
            {QPalette::Text, QPalette::Base},
            {QPalette::Text, QPalette::AlternateBase},
            {QPalette::ButtonText, QPalette::Button},
            {QPalette::HighlightedText, QPalette::Highlight},
            {QPalette::ToolTipText, QPalette::ToolTipBase},
        };
        // Each text role must reach a ratio of at least 4.5 against the background it is drawn on.
        // The role's number is streamed so that a failure names the pair.
        for (const auto &[text, background] : pairs)
            EXPECT_GE(Skins::contrast(p.color(text), p.color(background)), 4.5) << int(text);
        // Disabled window text is held to a lower ratio of 2.0.
        EXPECT_GE(Skins::contrast(p.color(QPalette::Disabled, QPalette::WindowText),
                                  p.color(QPalette::Disabled, QPalette::Window)), 2.0);
        // isDark must agree with the Window colour's HSL lightness, where anything below 0.5
        // counts as dark.
        EXPECT_EQ(Skins::isDark(name), p.color(QPalette::Window).lightnessF() < 0.5);
    }
    EXPECT_EQ(looks.size(), names.size());
}

// The style's dark pictograms (the navigators' arrows, the toolbar's Exit cross) vanished on
// the dark skins; on the light skins every picture stays as the style drew it.
TEST(SkinsTest, ReadableIcon_InksDarkPictogramsOnDarkSkinsOnly)
{
    // Draws an X of 3-pixel lines on a transparent 32x32 pixmap, optionally over an opaque paper
    // rectangle. An invalid paper colour leaves the background transparent, so only the cross is
    // opaque.
    const auto drawn = [](const QColor &ink, const QColor &paper) {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        if (paper.isValid())
            painter.fillRect(4, 2, 24, 28, paper);
        painter.setPen(QPen(ink, 3));
        painter.drawLine(8, 8, 24, 24);
        painter.drawLine(24, 8, 8, 24);
        return QIcon(pixmap);
    };
    // How far the picture's darkest or lightest opaque pixel stands out from the window.
    const auto bestContrast = [](const QIcon &icon, const QPalette &palette) {
        // Only fully opaque pixels count, so antialiased edges and transparent background neither
        // raise nor lower the score. Because best starts at 1, an icon with no opaque pixel scores
        // 1.
        const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        double best = 1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() == 255)
                    best = std::max(best, Skins::contrast(image.pixelColor(x, y),
                                                          palette.color(QPalette::Window)));
        return best;
    };
    // The four inputs are a near-black cross, a saturated red cross, black lines on their own
    // white paper, and the style's own skip-forward icon.
    const QIcon darkCross = drawn(QColor(0x20, 0x20, 0x20), QColor());
    const QIcon redCross = drawn(QColor(0xd0, 0x20, 0x20), QColor());
    const QIcon linesOnPaper = drawn(Qt::black, Qt::white);
    const QIcon styleArrow =
        QApplication::style()->standardIcon(QStyle::SP_MediaSkipForward);

    // redrawn expects a new icon only for the near-black cross on the two dark skins. The red
    // cross and the lines on paper stay as given even on a dark skin, and the light skins leave
    // every icon alone.
    const struct
    {
        const char *skin;
        const QIcon *icon;
        bool redrawn;
    } cases[] = {
        {"Office2016Dark", &darkCross, true},  {"Black", &darkCross, true},
        {"Office2016Dark", &redCross, false},  {"Office2016Dark", &linesOnPaper, false},
        {"Office2013White", &darkCross, false}, {"Summer2008", &linesOnPaper, false},
        {"Office2013White", &styleArrow, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.skin) + (c.icon == &darkCross ? " dark cross" : ""));
        const QPalette palette = Skins::palette(QString::fromLatin1(c.skin));
        const QIcon result = Skins::readableIcon(*c.icon, palette);
        // An icon handed back unchanged keeps its cacheKey, so a different key is how a redrawn
        // icon is told apart.
        const bool redrawn = result.cacheKey() != c.icon->cacheKey();
        EXPECT_EQ(redrawn, c.redrawn);
        if (redrawn) {
            // A redrawn icon must reach 4.5 against the window and still yield a Disabled pixmap
            // at 16x16.
            EXPECT_GE(bestContrast(result, palette), 4.5);
            EXPECT_FALSE(result.pixmap(QSize(16, 16), QIcon::Disabled).isNull());
        }
    }
    // Whatever the style's arrows look like, on a dark skin they stand out.
    const QPalette dark = Skins::palette(QStringLiteral("VisualStudio2013Dark"));
    // The style's arrow depends on the platform style in use, so it is not listed as a dark-skin
    // case. It only has to reach 3.0 against the window, whether or not it was redrawn.
    EXPECT_GE(bestContrast(Skins::readableIcon(styleArrow, dark), dark), 3.0);
}

// Fusion frames check boxes and radio buttons a shade darker than the window: on the dark
// skins an empty "Posted" box or an unselected state button could not be seen at all.
TEST(SkinsTest, CheckBoxFrames_StandOutOnEveryDarkSkin)
{
    QStringList names = Skins::toolbarNames();
    names.append(QStringLiteral("Whiteprint"));
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QPalette p = Skins::palette(name);
        // indicatorFrame must be valid exactly for the dark skins and invalid for every light one.
        const QColor frame = SkinStyle::indicatorFrame(p);
        EXPECT_EQ(frame.isValid(), Skins::isDark(name));
        if (!frame.isValid())
            continue;
        // The frame must reach 2.5 against the grid cell, alternate row and window colours alike.
        for (const QPalette::ColorRole background :
             {QPalette::Base, QPalette::AlternateBase, QPalette::Window})
            EXPECT_GE(Skins::contrast(frame, p.color(background)), 2.5) << int(background);
    }
    // Applying a dark skin must install a SkinStyle as the application style.
    Skins::apply(QStringLiteral("Office2016Dark"));
    EXPECT_NE(dynamic_cast<SkinStyle *>(QApplication::style()), nullptr);
    // The Fusion look, through the skins' own proxy of it.
    const auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
    // If the style is not a QProxyStyle, the application style itself is checked for the Fusion
    // name.
    const QStyle *look = proxy ? proxy->baseStyle() : QApplication::style();
    EXPECT_EQ(look->name().toLower(), QStringLiteral("fusion"));
    // The application style was changed above, so the test ends by applying an empty name.
    Skins::apply(QString());
}

} // namespace
