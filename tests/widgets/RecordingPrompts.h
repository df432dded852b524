/*
 * A Prompts for tests that makes itself the instance while it lives. message and confirm record
 * their text for the test to inspect, and confirm answers with answer. Every other prompt returns
 * an empty or negative result without asking.
 */
#pragma once

#include "widgets/Prompts.h"

#include <QStringList>

// Prompts that answer from the test and remember what was shown; installed for its lifetime.
class RecordingPrompts : public Prompts
{
public:
    RecordingPrompts() { Prompts::setInstance(this); }
    // Clearing the instance keeps later code from reaching a destroyed object.
    ~RecordingPrompts() override { Prompts::setInstance(nullptr); }

    void message(QWidget *, const QString &text, const QString &, Icon) override
    {
        messages.append(text);
    }
    bool confirm(QWidget *, const QString &text, const QString &, Icon) override
    {
        questions.append(text);
        // answer defaults to true, so a confirmation goes ahead unless a test sets it false.
        return answer;
    }
    std::optional<QString> inputText(QWidget *, const QString &, const QString &,
                                     const QString &) override
    {
        return std::nullopt;
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QStringList openFileNames(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    bool startProgram(const QString &, const QStringList &, QString *) override { return false; }

    // Texts in the order they were shown; tests check their count and contents.
    QStringList messages;
    QStringList questions;
    bool answer = true;
};
