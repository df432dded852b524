#include "FormNavigation.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

FormNavigation::FormNavigation(QWidget *window) : QObject(window), m_window(window)
{
    // Watching the application sees the keys of boxes the window adds later as well.
    qApp->installEventFilter(this);
}

FormNavigation *FormNavigation::install(QWidget *window)
{
    return new FormNavigation(window);
}

bool FormNavigation::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_window || !watched->isWidgetType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (!m_window->isAncestorOf(widget))
        return false;
    const bool box = qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget)
                     || qobject_cast<QAbstractSpinBox *>(widget);
    if (!box)
        return false;
    // The line edit inside a combo or spin box forwards to its owner; move from the owner.
    QWidget *from = widget;
    if (QWidget *owner = widget->parentWidget();
        owner && (qobject_cast<QComboBox *>(owner) || qobject_cast<QAbstractSpinBox *>(owner)))
        from = owner;
    // Editors inside item views belong to the view's own Enter rule.
    for (QWidget *w = from->parentWidget(); w && w != m_window; w = w->parentWidget()) {
        if (w->inherits("QAbstractItemView"))
            return false;
    }
    // The next control in tab order. Not a Tab key: a date box would take Tab to its next part.
    for (QWidget *next = from->nextInFocusChain(); next && next != from;
         next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && next->isVisible()
            && next->isEnabled() && !next->focusProxy() && m_window->isAncestorOf(next)) {
            next->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    return true;
}
