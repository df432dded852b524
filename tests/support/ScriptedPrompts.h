/*
 * Stands in for the program's prompts during a test. The constructor installs the object through
 * Prompts::setInstance and the destructor sets the instance to null, so the object must outlive
 * the code under test. Each prompt call records its text, and each launch is recorded, before an
 * answer is taken from the front of the matching queue; answers are used in the order the program
 * asks. An empty queue gives the refusing answer: false, Cancel, no text, an empty file name or an
 * empty list. Only the launch result does not come from a queue, but from launchSucceeds.
 */
#pragma once

#include "widgets/Prompts.h"

#include <QStringList>
#include <deque>
#include <optional>

// Prompts that record what the program said and answer from queues set by the test.
// Installed for its lifetime; questions without a queued answer are answered No / cancelled.
class ScriptedPrompts : public Prompts
{
public:
    ScriptedPrompts() { Prompts::setInstance(this); }
    ~ScriptedPrompts() override { Prompts::setInstance(nullptr); }

    QStringList messages;             // every message text, in order
    QStringList questions;            // every Yes/No question, in order
    std::deque<bool> confirmAnswers;  // answers to confirm()
    std::deque<SaveChoice> saveAnswers; // answers to askSave(); none left: Cancel
    // Answers to inputText(). A queued nullopt acts as a cancelled entry, just as an empty queue
    // does.
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<QString> fileAnswers;  // answers to open/save file choosers
    std::deque<QStringList> filesAnswers;
    // One startProgram call, recorded as the program made it; no process is started.
    struct Launch {
        QString program;
        QStringList arguments;
    };
    std::vector<Launch> launches;
    // This is the result of every startProgram call. When it is false, the error text is also
    // written.
    bool launchSucceeds = true;

    void message(QWidget *, const QString &text, const QString &, Icon) override
    {
        messages.append(text);
    }
    bool confirm(QWidget *, const QString &text, const QString &, Icon) override
    {
        questions.append(text);
        if (confirmAnswers.empty())
            return false;
        const bool answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer;
    }
    SaveChoice askSave(QWidget *, const QString &text, const QString &) override
    {
        questions.append(text);
        if (saveAnswers.empty())
            return SaveChoice::Cancel;
        const SaveChoice answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }
    std::optional<QString> inputText(QWidget *, const QString &, const QString &label,
                                     const QString &) override
    {
        // The label, not the title or the default text, is recorded as the question.
        questions.append(label);
        if (inputAnswers.empty())
            return std::nullopt;
        auto answer = inputAnswers.front();
        inputAnswers.pop_front();
        return answer;
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return nextFile();
    }
    QStringList openFileNames(QWidget *, const QString &, const QString &, const QString &) override
    {
        // Each queued entry answers one multi-file chooser with a whole list; an empty queue means
        // nothing was chosen.
        if (filesAnswers.empty())
            return {};
        QStringList answer = filesAnswers.front();
        filesAnswers.pop_front();
        return answer;
    }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return nextFile();
    }
    bool startProgram(const QString &program, const QStringList &arguments, QString *error) override
    {
        launches.push_back({program, arguments});
        // error may be null, and is written only on failure; on success it is left untouched.
        if (!launchSucceeds && error)
            *error = QStringLiteral("could not start");
        return launchSucceeds;
    }

private:
    // Open and save choosers draw from this one queue, so the test must queue names in the order
    // the program opens them.
    QString nextFile()
    {
        if (fileAnswers.empty())
            return {};
        QString answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
};
