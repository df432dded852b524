#include "widgets/TabHost.h"

#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Before "Set Data Location" the tab windows are closed at once, kept windows too, so that what
// they still write reaches the database they were read from and not the next one.
TEST(TabHostTest, CloseAll_DestroysEveryWindowAtOnce)
{
    TabHost host;
    host.setKeepOpen([](const QWidget *window) { return window->objectName() == u"frmSumPat"; });
    auto *summary = new QWidget;
    summary->setObjectName(QStringLiteral("frmSumPat"));
    host.addWindow(summary);
    auto *statement = new QWidget;
    host.addWindow(statement);
    ASSERT_EQ(host.count(), 2);

    const QPointer<QWidget> kept(summary), current(statement);
    host.closeAll();
    // No event loop has run: the windows are gone already, not merely scheduled for deletion.
    EXPECT_TRUE(kept.isNull());
    EXPECT_TRUE(current.isNull());
    EXPECT_EQ(host.count(), 0);

    host.closeAll(); // nothing open: nothing happens
    EXPECT_EQ(host.count(), 0);
}

} // namespace
