#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// Every question, message, input box, file chooser and program launch of the program goes
// through this interface, so tests can answer them. Windows call Prompts::instance().
class Prompts
{
public:
    enum class Icon { Information, Warning, Critical, Question };

    virtual ~Prompts() = default;

    virtual void message(QWidget *parent, const QString &text, const QString &title = {},
                         Icon icon = Icon::Information) = 0;
    // Yes/No question: true only on Yes.
    virtual bool confirm(QWidget *parent, const QString &text, const QString &title = {},
                         Icon icon = Icon::Question) = 0;
    enum class SaveChoice { Save, Discard, Cancel };
    // Before unsaved changes would be lost: save them, discard them, or go back. Prompts that
    // cannot offer all three ask confirm() and never discard.
    virtual SaveChoice askSave(QWidget *parent, const QString &text, const QString &title = {});
    // Input box prefilled with text; nullopt when cancelled.
    virtual std::optional<QString> inputText(QWidget *parent, const QString &title,
                                             const QString &label, const QString &text = {}) = 0;
    // File choosers: empty text / list when cancelled.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir = {},
                                 const QString &filter = {}) = 0;
    virtual QStringList openFileNames(QWidget *parent, const QString &caption,
                                      const QString &dir = {}, const QString &filter = {}) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &path = {},
                                 const QString &filter = {}) = 0;
    // Starts a program detached, without a shell; false with *error when it could not start.
    virtual bool startProgram(const QString &program, const QStringList &arguments,
                              QString *error = nullptr) = 0;

    static Prompts &instance();
    // Replaces the prompts (tests); nullptr restores the dialogs. The caller keeps ownership.
    static void setInstance(Prompts *prompts);
};

// The real dialogs.
class DialogPrompts : public Prompts
{
public:
    void message(QWidget *parent, const QString &text, const QString &title, Icon icon) override;
    bool confirm(QWidget *parent, const QString &text, const QString &title, Icon icon) override;
    SaveChoice askSave(QWidget *parent, const QString &text, const QString &title) override;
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
};
