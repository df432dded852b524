#pragma once

#include "widgets/Prompts.h"

namespace bench {

// The prompts of a benchmark program: no dialog is shown, no file chosen and no program
// started. What a message or a question means depends on the benchmark: either it is written
// to the error output and every question is answered Yes, or it says the work did not run as
// measured and ends the program.
class BenchPrompts : public Prompts
{
public:
    enum class Mode { AnswerYes, FailOnAny };

    explicit BenchPrompts(Mode mode) : m_mode(mode) {}

    void message(QWidget *parent, const QString &text, const QString &title, Icon icon) override;
    bool confirm(QWidget *parent, const QString &text, const QString &title, Icon icon) override;
    std::optional<QString> inputText(QWidget *parent, const QString &title, const QString &label,
                                     const QString &text) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override;
    QStringList openFileNames(QWidget *parent, const QString &caption, const QString &dir,
                              const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &path,
                         const QString &filter) override;
    bool startProgram(const QString &program, const QStringList &arguments,
                      QString *error) override;

private:
    [[noreturn]] static void fail(const QString &text);

    Mode m_mode;
};

} // namespace bench
