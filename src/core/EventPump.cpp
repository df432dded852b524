#include "EventPump.h"

#include "db/Connection.h"

#include <QApplication>
#include <QEvent>

namespace {
// Often enough that the windows never go more than a few frames without painting.
constexpr int kPumpIntervalMs = 20;
constexpr int kEventBudgetMs = 50;
} // namespace

EventPump::EventPump(db::Connection &conn, QObject *parent) : QObject(parent), m_conn(conn)
{
    conn.setPump([this] { run(); }, kPumpIntervalMs);
    connect(&conn, &db::Connection::longWorkFinished, this, &EventPump::finish);
}

EventPump::~EventPump()
{
    m_conn.setPump({});
    finish();
}

void EventPump::run()
{
    if (!QCoreApplication::instance())
        return;
    if (!m_cursorShown && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_cursorShown = true;
    }
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents, kEventBudgetMs);
    QCoreApplication::instance()->removeEventFilter(this);
    // Posted again from here, they go once control is back in the loop below the handler.
    const QList<QPointer<QObject>> held = std::exchange(m_heldDeletes, {});
    for (const QPointer<QObject> &object : held) {
        if (object)
            object->deleteLater();
    }
}

bool EventPump::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::DeferredDelete) {
        m_heldDeletes.append(watched);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void EventPump::finish()
{
    if (m_cursorShown) {
        QApplication::restoreOverrideCursor();
        m_cursorShown = false;
    }
}
