#pragma once

#include "db/Connection.h"
#include "db/ReadAside.h"
#include "db/Statement.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// Another desk commits while reads run aside: the first read aside starts before the commit
// (its connection holds what the file was), every later one starts after it. The commit runs
// on a connection of its own to the file, in one transaction.
//
//     CommitMeanwhile desk(db.path(), [](db::Connection &c) { c.exec("Update ..."); });
//     const auto sums = readInParts(db.conn());
class CommitMeanwhile
{
public:
    CommitMeanwhile(const QString &path, std::function<void(db::Connection &)> commit)
        : m_path(path), m_commit(std::move(commit))
    {
        db::ReadAside::setWatcher([this](db::Connection &aside) { arrive(aside); });
    }
    ~CommitMeanwhile() { db::ReadAside::setWatcher({}); }
    CommitMeanwhile(const CommitMeanwhile &) = delete;
    CommitMeanwhile &operator=(const CommitMeanwhile &) = delete;

private:
    void arrive(db::Connection &aside)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        const int place = ++m_arrived;
        if (place == 1) {
            // The read that follows on this connection is of the same transaction.
            aside.exec(QStringLiteral("Begin"));
            aside.scalar(QStringLiteral("Select count(*) From sqlite_master"));
        } else if (place == 2) {
            hold.unlock();
            try {
                db::Connection desk;
                desk.open(m_path);
                db::Transaction tx(desk);
                m_commit(desk);
                tx.commit();
            } catch (...) {
                // The reads then see the file as it was; the test's checks tell.
            }
            hold.lock();
            m_over = true;
            m_changed.notify_all();
        } else {
            // Bounded, so that reads which wait for each other do not wait forever.
            m_changed.wait_for(hold, std::chrono::seconds(10), [this] { return m_over; });
        }
    }

    QString m_path;
    std::function<void(db::Connection &)> m_commit;
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_arrived = 0;
    bool m_over = false;
};
