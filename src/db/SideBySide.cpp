/*
 * Picks a thread count from the core count and runs numbered parts on threads, collecting each
 * part's exception in its own slot.
 */
#include "SideBySide.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace db {

int SideBySide::threads()
{
    // hardware_concurrency gives 0 when the count is unknown, which the clamp turns into 2.
    return std::clamp(int(std::thread::hardware_concurrency()), 2, 8);
}

void SideBySide::run(int parts, const std::function<void(int part)> &each)
{
    if (parts <= 1) {
        if (parts == 1)
            each(0);
        return;
    }
    std::vector<std::exception_ptr> errors(static_cast<size_t>(parts));
    const auto runPart = [&each, &errors](int part) {
        try {
            each(part);
        } catch (...) {
            errors[size_t(part)] = std::current_exception();
        }
    };
    std::vector<std::thread> others;
    for (int part = 1; part < parts; ++part)
        others.emplace_back(runPart, part);
    runPart(0);
    // Every thread is joined before anything is rethrown, since each one holds references to each
    // and errors.
    for (std::thread &other : others)
        other.join();
    for (const std::exception_ptr &error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
}

} // namespace db
