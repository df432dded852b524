#include "widgets/Skins.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(SkinsTest, Menus_OfferTheirNames)
{
    const QStringList toolbar = Skins::toolbarNames();
    const QStringList view = Skins::viewMenuNames();
    EXPECT_EQ(toolbar.size(), 48);
    EXPECT_EQ(view.size(), 44);
    EXPECT_EQ(toolbar.first(), QStringLiteral("Black"));
    EXPECT_EQ(toolbar.last(), QStringLiteral("Xmas2008Blue"));
    EXPECT_EQ(view.indexOf(QStringLiteral("Whiteprint")), view.indexOf(QStringLiteral("VS2010")) + 1);
    EXPECT_FALSE(view.contains(QStringLiteral("Office2016Dark")));
    EXPECT_FALSE(toolbar.contains(QStringLiteral("Whiteprint")));
}

TEST(SkinsTest, EverySkin_IsDistinctAndReadable)
{
    QStringList names = Skins::toolbarNames();
    names.append(QStringLiteral("Whiteprint"));
    QSet<QString> looks;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QPalette p = Skins::palette(name);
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
        for (const auto &[text, background] : pairs)
            EXPECT_GE(Skins::contrast(p.color(text), p.color(background)), 4.5) << int(text);
        EXPECT_GE(Skins::contrast(p.color(QPalette::Disabled, QPalette::WindowText),
                                  p.color(QPalette::Disabled, QPalette::Window)), 2.0);
        EXPECT_EQ(Skins::isDark(name), p.color(QPalette::Window).lightnessF() < 0.5);
    }
    EXPECT_EQ(looks.size(), names.size());
}

} // namespace
