#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

namespace reportstest {

// Takes the next modal window of type T that opens while this lives: hands it to the check,
// then closes it, so that the call that opened it returns.
template <class T>
class NextModal
{
public:
    explicit NextModal(std::function<void(T &)> check = {}) : m_check(std::move(check))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *window = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!window)
                return;
            m_timer.stop();
            ++m_seen;
            if (m_check)
                m_check(*window);
            window->done(QDialog::Rejected);
        });
        m_timer.start();
    }

    // How many such windows opened: 0 or 1.
    int seen() const { return m_seen; }

private:
    std::function<void(T &)> m_check;
    QTimer m_timer;
    int m_seen = 0;
};

} // namespace reportstest
