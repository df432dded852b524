/*
 * Carries out the benchmark prompts. In FailOnAny mode a message, a question or a text request
 * prints its text and ends the process with status 1. Otherwise messages go to the error output,
 * questions return true and text requests return no value. File choosers and starting a program
 * ignore the mode and always return empty or false.
 */
#include "BenchPrompts.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

void BenchPrompts::message(QWidget *, const QString &text, const QString &, Icon)
{
    if (m_mode == Mode::FailOnAny)
        fail(text);
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
}

bool BenchPrompts::confirm(QWidget *, const QString &text, const QString &, Icon)
{
    if (m_mode == Mode::FailOnAny)
        fail(text);
    return true;
}

std::optional<QString> BenchPrompts::inputText(QWidget *, const QString &, const QString &label,
                                               const QString &)
{
    if (m_mode == Mode::FailOnAny)
        fail(label);
    return std::nullopt;
}

QString BenchPrompts::openFileName(QWidget *, const QString &, const QString &, const QString &)
{
    return {};
}

QStringList BenchPrompts::openFileNames(QWidget *, const QString &, const QString &,
                                        const QString &)
{
    return {};
}

QString BenchPrompts::saveFileName(QWidget *, const QString &, const QString &, const QString &)
{
    return {};
}

bool BenchPrompts::startProgram(const QString &, const QStringList &, QString *)
{
    return false;
}

void BenchPrompts::fail(const QString &text)
{
    std::fprintf(stderr, "unexpected message: %s\n", qPrintable(text));
    std::exit(1);
}

} // namespace bench
