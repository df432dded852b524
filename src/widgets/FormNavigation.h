#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// "Enter moves to the next box" for single-record windows: Enter in a line edit, combo box,
// date or number box of the window moves the focus on as Tab would, and is then dropped.
// Multi-line text boxes, grids and buttons keep their own Enter.
//
//     FormNavigation::install(this);
class FormNavigation : public QObject
{
    Q_OBJECT
public:
    explicit FormNavigation(QWidget *window);
    static FormNavigation *install(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
};
