/*
 * Swallows user input aimed at one window for as long as the object lives: the constructor
 * installs it as an application-wide event filter and the destructor removes it. Every event in
 * the program then reaches eventFilter, which drops it only when isUserInput names its type and
 * isHeld places its target inside the held window; everything else passes on.
 */
#include "InputHold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

// Mouse, wheel, key, shortcut, context-menu, input-method, drag-and-drop, touch and tablet events
// count; paint, resize and timer events do not, so the window keeps updating.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

InputHold::InputHold(QWidget *window) : m_window(window)
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

InputHold::~InputHold()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool InputHold::isHeld(QObject *object) const
{
    // Once the window is destroyed the QPointer reads null, and input goes through again.
    if (!m_window)
        return false;
    // A shortcut or an action belongs to the widget it hangs on.
    while (object && !object->isWidgetType())
        object = object->parent();
    if (!object)
        return false;
    const auto *widget = static_cast<QWidget *>(object);
    // Only what is shown in the window itself: a dialog opened meanwhile takes its answer.
    return widget->window() == m_window->window()
           && (widget == m_window || m_window->isAncestorOf(widget));
}

bool InputHold::eventFilter(QObject *watched, QEvent *event)
{
    if (isUserInput(event->type()) && isHeld(watched)) {
        // Accepting and returning true ends delivery, so neither the widget nor any later filter
        // sees the event.
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
