#pragma once

#include <QMainWindow>
#include <QTimer>

// The main window: toolbar, menus, clock and the tab host of the child windows.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    QTimer *clockTimer() { return &m_clock; }

private:
    void ClockTick();

    QTimer m_clock;
};
