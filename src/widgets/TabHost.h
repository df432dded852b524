#pragma once

#include <QTabWidget>
#include <functional>

class QToolButton;

// The main window's working area: child windows open in it as tabs, one at a time.
//
// Adding a tab closes every other tab's window, except the windows that the keep-open rule
// spares and those that refuse to close (rows the user chose to keep). The windows are
// destroyed with deleteLater, so a window whose own command opened the new tab finishes that
// command first. Tabs have no close button and a middle
// click does nothing: a window leaves by its own "Close" (it is deleted on close) or when the
// next tab opens. A button beside the tabs lists them all and brings the chosen one forward.
class TabHost : public QTabWidget
{
    Q_OBJECT
public:
    explicit TabHost(QWidget *parent = nullptr);

    // Windows for which keep(window) is true survive the opening of other tabs.
    void setKeepOpen(std::function<bool(const QWidget *)> keep);

    // Adds the window as the current tab, titled with its window title, and closes the others.
    void addWindow(QWidget *window);
    // Adds the window as the current tab beside the open ones, closing none.
    void addWindowBeside(QWidget *window);

    QList<QWidget *> windows() const;
    QToolButton *tabListButton() const { return m_tabList; }

    // Closes every tab's window at once, the kept ones too, before the data they show goes
    // away: each window writes what it still holds while the database it came from is in use.
    void closeAll();
    // Asks every tab's window to close, as the program ends; false when one refused and stays.
    bool closeWindows();

Q_SIGNALS:
    void windowAdded(QWidget *window);

private:
    void fillTabList();
    void add(QWidget *window, bool closeOthers);

    std::function<bool(const QWidget *)> m_keep;
    QToolButton *m_tabList = nullptr;
};
