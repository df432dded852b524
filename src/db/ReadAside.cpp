#include "ReadAside.h"

#include "Connection.h"

#include <chrono>
#include <list>
#include <mutex>

namespace db {

namespace {

std::mutex watcherLock;
std::function<void(Connection &)> watcher;

} // namespace

void ReadAside::setWatcher(std::function<void(Connection &)> watch)
{
    const std::lock_guard<std::mutex> hold(watcherLock);
    watcher = std::move(watch);
}

ReadAside::ReadAside(Connection &conn, std::function<void(Connection &)> read)
    : m_conn(conn), m_read(std::move(read))
{
    m_inline = !conn.isOpen() || conn.inTransaction();
    if (m_inline)
        return;
    const QString path = conn.path();
    std::function<void(Connection &)> watch;
    {
        const std::lock_guard<std::mutex> hold(watcherLock);
        watch = watcher;
    }
    m_keep = !watch;
    m_aside = m_keep ? conn.takeAside() : std::make_unique<Connection>();
    // The program's functions the read may call, each a copy of its own for this thread.
    m_thread = std::thread([this, path, watch, aside = m_aside.get(),
                            functions = conn.functionsForAside()]() mutable {
        try {
            if (!aside->isOpen()) {
                aside->open(path);
                aside->exec(QStringLiteral("PRAGMA query_only = 1"));
                if (watch)
                    watch(*aside);
            }
            aside->replaceFunctions(std::move(functions));
            m_read(*aside);
        } catch (...) {
            m_error = std::current_exception();
        }
        // A connection that is not kept lets go of the file as soon as its read is over: the
        // other reads, and other desks, may be waiting for it.
        if (!m_keep || m_error || aside->holdsFile())
            aside->close();
        const std::lock_guard<std::mutex> hold(m_finishLock);
        m_finished = true;
        m_finishedSignal.notify_all();
    });
}

ReadAside::~ReadAside()
{
    if (m_thread.joinable())
        m_thread.join();
}

void ReadAside::wait()
{
    if (m_done)
        return;
    m_done = true;
    if (m_inline) {
        m_read(m_conn);
        return;
    }
    {
        const Connection::Busy busy(m_conn);
        std::unique_lock<std::mutex> hold(m_finishLock);
        while (!m_finished) {
            m_finishedSignal.wait_for(hold, std::chrono::milliseconds(10));
            if (m_finished)
                break;
            hold.unlock();
            m_conn.serve();
            hold.lock();
        }
    }
    m_thread.join();
    if (m_error)
        std::rethrow_exception(m_error);
    if (m_keep)
        m_conn.keepAside(std::move(m_aside));
}

void ReadAside::sideBySide(Connection &conn,
                           const std::vector<std::function<void(Connection &)>> &reads)
{
    const auto runAll = [&reads](Connection &on) {
        std::list<ReadAside> readers;
        for (const auto &read : reads)
            readers.emplace_back(on, read);
        for (ReadAside &reader : readers)
            reader.wait();
    };
    // Within the caller's transaction everything reads on its connection, as of one moment.
    if (!conn.isOpen() || conn.inTransaction()) {
        runAll(conn);
        return;
    }
    constexpr int kTries = 3;
    for (int tries = 0; tries < kTries; ++tries) {
        const qint64 before = conn.commitsByOthers();
        runAll(conn);
        if (conn.commitsByOthers() == before)
            return;
    }
    // Other desks keep committing: one read transaction holds the file still meanwhile.
    conn.exec(QStringLiteral("Begin"));
    try {
        for (const auto &read : reads)
            read(conn);
    } catch (...) {
        conn.exec(QStringLiteral("Rollback"));
        throw;
    }
    conn.exec(QStringLiteral("Commit"));
}

} // namespace db
