/*
 * Hosts child windows as pages of a QTabWidget. add is the one path behind addWindow and
 * addWindowBeside: it embeds the window, keeps its tab text in step with its title and, when
 * asked, closes the other windows except those m_keep spares or those that refuse. The corner
 * button's menu is rebuilt from the current tabs each time it is about to open. closeAll deletes
 * every window at once, while closeWindows asks each one in turn and stops at the first refusal.
 */
#include "TabHost.h"

#include <QMenu>
#include <QTabBar>
#include <QToolButton>

TabHost::TabHost(QWidget *parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("dxTabbedMDIManager1"));
    setTabsClosable(false);
    setMovable(false);
    setDocumentMode(true);

    m_tabList = new QToolButton(this);
    m_tabList->setObjectName(QStringLiteral("tabListButton"));
    m_tabList->setArrowType(Qt::DownArrow);
    m_tabList->setAutoRaise(true);
    m_tabList->setToolTip(QStringLiteral("Open windows"));
    m_tabList->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_tabList);
    // The menu is filled only on aboutToShow, so it always lists the tabs open at that moment.
    connect(menu, &QMenu::aboutToShow, this, &TabHost::fillTabList);
    m_tabList->setMenu(menu);
    setCornerWidget(m_tabList, Qt::TopRightCorner);
}

void TabHost::fillTabList()
{
    QMenu *menu = m_tabList->menu();
    menu->clear();
    for (int i = 0; i < count(); ++i) {
        QAction *entry = menu->addAction(tabText(i));
        entry->setCheckable(true);
        entry->setChecked(i == currentIndex());
        QWidget *window = widget(i);
        // The lambda captures the window rather than its index and looks the index up when
        // triggered. A window that has left the host gives -1 and is ignored.
        connect(entry, &QAction::triggered, this, [this, window] {
            const int at = indexOf(window);
            if (at >= 0)
                setCurrentIndex(at);
        });
    }
}

void TabHost::setKeepOpen(std::function<bool(const QWidget *)> keep)
{
    m_keep = std::move(keep);
}

void TabHost::addWindow(QWidget *window)
{
    add(window, true);
}

void TabHost::addWindowBeside(QWidget *window)
{
    add(window, false);
}

void TabHost::add(QWidget *window, bool closeOthers)
{
    if (!window)
        return;
    // Qt::Widget turns a top-level window into a plain child, so it shows inside the tab page.
    window->setWindowFlags(Qt::Widget);
    window->setAttribute(Qt::WA_DeleteOnClose);
    const int index = addTab(window, window->windowTitle());
    connect(window, &QWidget::windowTitleChanged, this, [this, window](const QString &title) {
        const int at = indexOf(window);
        if (at >= 0)
            setTabText(at, title);
    });
    setCurrentIndex(index);

    // Walks from the last tab down, so removing a tab never shifts an index still to be visited.
    // When closeOthers is false the loop starts at -1 and does not run.
    for (int i = closeOthers ? count() - 1 : -1; i >= 0; --i) {
        QWidget *other = widget(i);
        if (other == window || (m_keep && m_keep(other)))
            continue;
        // A window may refuse, keeping rows the user would lose: it stays as a tab.
        if (!other->close())
            continue;
        // With WA_DeleteOnClose the widget is deleted only later, so its tab is removed here
        // explicitly.
        removeTab(indexOf(other));
    }
    // Selected again, because removing tabs before the new one moves its index.
    setCurrentIndex(indexOf(window));
    Q_EMIT windowAdded(window);
}

QList<QWidget *> TabHost::windows() const
{
    QList<QWidget *> result;
    for (int i = 0; i < count(); ++i)
        result.append(widget(i));
    return result;
}

void TabHost::closeAll()
{
    // Always takes tab 0 until none are left.
    while (count() > 0) {
        QWidget *window = widget(0);
        removeTab(0);
        // At once, not later: a later delete would write into whatever database comes next.
        delete window;
    }
}

bool TabHost::closeWindows()
{
    // Iterates over a snapshot from windows(), so removing tabs does not disturb the loop. Windows
    // that closed before a refusal are already gone, and the ones after it remain.
    for (QWidget *window : windows()) {
        if (!window->close())
            return false;
        removeTab(indexOf(window));
    }
    return true;
}
