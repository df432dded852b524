#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// While it lives, what the user does to a window is dropped: clicks, keys, the wheel, shortcuts
// and drops on it or anything in it. The window goes on painting while long work pumps the
// events, and nothing done there meanwhile can start a second piece of work or change the rows
// the first is working on. Dialogs of their own (a question, a message) take input as usual.
//
//     const InputHold hold(this);
//     closeThePeriod(); // the window paints, and takes no click or key, until it returns
class InputHold : public QObject
{
public:
    explicit InputHold(QWidget *window);
    ~InputHold() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isHeld(QObject *object) const;

    QPointer<QWidget> m_window;
};
