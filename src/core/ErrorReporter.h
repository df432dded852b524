#pragma once

#include <QString>
#include <exception>
#include <functional>

class QWidget;

// The one place where an error that escapes a handler is shown: database errors with the
// engine's message and code, others with their text.
class ErrorReporter
{
public:
    static QString textOf(const std::exception &error);
    static void show(QWidget *parent, const std::exception &error);
    // Runs a handler and shows what it throws; true when it ran without an error.
    // Handlers connected to signals use this so that no exception crosses the event loop.
    static bool guard(QWidget *parent, const std::function<void()> &handler);
};
