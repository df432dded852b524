#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace db {

class Connection;

// A read that runs beside the caller's own statements: on a connection of its own to the same
// file, on a thread of its own, so that a window waits for the longer of the two instead of
// for both; the caller's connection keeps it for the next read aside (takeAside). The read sees
// the file as committed; while the caller's connection has a transaction open (rows it wrote
// that others cannot see yet), the read runs on that connection instead, when waited for.
//
// The read must touch nothing but the connection it is given and what it fills for the
// caller, who reads that only after wait(). The connection aside has the program's functions
// that were added to conn with a maker of copies (Connection::addFunction), each its own copy.
class ReadAside
{
public:
    ReadAside(Connection &conn, std::function<void(Connection &)> read);
    ~ReadAside(); // waits
    ReadAside(const ReadAside &) = delete;
    ReadAside &operator=(const ReadAside &) = delete;

    // Waits for the read; throws what it threw (DbError when the engine refused it). The wait
    // serves the caller's connection as a long statement does (Connection::serve): the windows
    // keep painting, and a statement started meanwhile is refused with the busy message.
    void wait();

    // Runs the reads side by side, each aside, and waits for them all. They see the file as of
    // one moment: when another connection committed while they ran they run again, and after a
    // few tries one after another on conn within one read transaction. Each read must leave
    // what it fills as it found it when run again (assign, not add).
    static void sideBySide(Connection &conn,
                           const std::vector<std::function<void(Connection &)>> &reads);

    // Called with each connection a read aside opens, on that read's thread, before the read:
    // for watching what runs aside (the benchmarks time those statements too). While one is
    // set, every read aside opens a connection of its own and none is kept. Empty: none.
    static void setWatcher(std::function<void(Connection &)> watcher);

private:
    Connection &m_conn;
    std::function<void(Connection &)> m_read;
    std::unique_ptr<Connection> m_aside;
    bool m_keep = false; // the connection aside goes back to m_conn's once the read is over
    std::thread m_thread;
    std::mutex m_finishLock;
    std::condition_variable m_finishedSignal;
    bool m_finished = false; // the read on its thread is over
    std::exception_ptr m_error;
    bool m_inline = false;
    bool m_done = false;
};

} // namespace db
