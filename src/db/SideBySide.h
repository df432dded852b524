#pragma once

#include <functional>

namespace db {

// Work cut into parts that share nothing they change, run side by side: the first part on the
// caller's thread, each other one on a thread of its own.
class SideBySide
{
public:
    // How many parts this machine runs well side by side: its cores, at least 2, at most 8.
    static int threads();

    // Calls each(part) for every part from 0 to parts - 1, side by side, and returns when all
    // are done; then rethrows what the first part that threw threw.
    static void run(int parts, const std::function<void(int part)> &each);
};

} // namespace db
