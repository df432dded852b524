#include "widgets/TabHost.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A window holding rows the user chose to keep: it refuses to close.
class KeepingWindow : public QWidget
{
public:
    bool keeps = true;

protected:
    void closeEvent(QCloseEvent *event) override { event->setAccepted(!keeps); }
};

// Opening a tab closes the others, unless one refuses; the program's end asks them all.
TEST(TabHostTest, AWindowThatRefusesToClose_StaysAsATab)
{
    TabHost host;
    auto *keeping = new KeepingWindow;
    auto *plain = new QWidget;
    host.addWindow(keeping);
    host.addWindow(plain);
    const QPointer<QWidget> kept(keeping), closed(plain);
    auto *next = new QWidget;
    host.addWindow(next);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(host.windows(), (QList<QWidget *>{keeping, next}));
    EXPECT_EQ(host.currentWidget(), next);

    EXPECT_FALSE(host.closeWindows());
    EXPECT_TRUE(host.windows().contains(keeping));
    keeping->keeps = false;
    EXPECT_TRUE(host.closeWindows());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host.count(), 0);
    EXPECT_TRUE(kept.isNull());
}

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
