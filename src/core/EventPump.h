#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

namespace db {
class Connection;
}

// Keeps the windows painting and answering while a long statement runs on the connection: the
// connection calls run() now and then, and a handler that starts a statement meanwhile is refused
// with the busy message. A busy cursor shows from the first call until the work is over.
//
// Windows closed meanwhile are deleted only once the handler that started the long work has
// returned: it may still be running in one of them.
class EventPump : public QObject
{
    Q_OBJECT
public:
    explicit EventPump(db::Connection &conn, QObject *parent = nullptr);
    ~EventPump() override;

    void run();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finish();

    db::Connection &m_conn;
    QList<QPointer<QObject>> m_heldDeletes;
    bool m_cursorShown = false;
};
