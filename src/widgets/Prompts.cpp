/*
 * Holds the process-wide Prompts object: setInstance() stores an unowned replacement, and
 * instance() returns it, or a function-static DialogPrompts when none is set. DialogPrompts turns
 * each prompt into a modal Qt dialog or a detached QProcess start, with an empty title replaced by
 * the application's display name. The base askSave() is built on confirm(): Yes saves, No cancels,
 * and Discard is never returned.
 */
#include "Prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>

namespace {
// Not owned; whoever calls setInstance() must keep it alive while it is set, and reset it with
// nullptr.
Prompts *g_prompts = nullptr;

QString titleOr(const QString &title)
{
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}
} // namespace

Prompts &Prompts::instance()
{
    // Built on the first call and destroyed at program exit.
    static DialogPrompts dialogs;
    return g_prompts ? *g_prompts : dialogs;
}

void Prompts::setInstance(Prompts *prompts)
{
    g_prompts = prompts;
}

Prompts::SaveChoice Prompts::askSave(QWidget *parent, const QString &text, const QString &title)
{
    // With only Yes and No, unsaved work is never discarded: No means going back to the window.
    return confirm(parent, text, title, Icon::Question) ? SaveChoice::Save : SaveChoice::Cancel;
}

Prompts::SaveChoice DialogPrompts::askSave(QWidget *parent, const QString &text,
                                           const QString &title)
{
    QMessageBox box(parent);
    box.setWindowTitle(titleOr(title));
    box.setText(text);
    box.setIcon(QMessageBox::Warning);
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    // Cancel keeps the window where it is, with the typing: say so.
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Stay"));
    // Enter saves and Escape stays; Escape is the same as Cancel.
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::Discard;
    // Any other way of closing the box, such as the window's close button, stays as Cancel does.
    default:
        return SaveChoice::Cancel;
    }
}

void DialogPrompts::message(QWidget *parent, const QString &text, const QString &title, Icon icon)
{
    QMessageBox box(parent);
    box.setWindowTitle(titleOr(title));
    box.setText(text);
    switch (icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    box.exec();
}

bool DialogPrompts::confirm(QWidget *parent, const QString &text, const QString &title, Icon icon)
{
    QMessageBox box(parent);
    box.setWindowTitle(titleOr(title));
    box.setText(text);
    // Information has no Yes/No form here and shows as a Question.
    box.setIcon(icon == Icon::Critical ? QMessageBox::Critical
                : icon == Icon::Warning ? QMessageBox::Warning
                                        : QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // No is the default, so pressing Enter does not confirm by accident.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> DialogPrompts::inputText(QWidget *parent, const QString &title,
                                                const QString &label, const QString &text)
{
    bool ok = false;
    const QString result =
        QInputDialog::getText(parent, titleOr(title), label, QLineEdit::Normal, text, &ok);
    // A cancelled box gives nullopt, which keeps it distinct from an accepted empty text.
    if (!ok)
        return std::nullopt;
    return result;
}

QString DialogPrompts::openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList DialogPrompts::openFileNames(QWidget *parent, const QString &caption,
                                         const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString DialogPrompts::saveFileName(QWidget *parent, const QString &caption, const QString &path,
                                    const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, path, filter);
}

bool DialogPrompts::startProgram(const QString &program, const QStringList &arguments,
                                 QString *error)
{
    // The program must name an existing file; a bare name is checked against the working directory
    // only.
    if (!QFileInfo(program).isFile()) {
        if (error)
            *error = QStringLiteral("The program %1 was not found.").arg(program);
        return false;
    }
    qint64 pid = 0;
    // Started detached, so the program outlives this process; its arguments are passed as they
    // are, without a shell.
    if (!QProcess::startDetached(program, arguments, QString(), &pid)) {
        if (error)
            *error = QStringLiteral("The program %1 could not be started.").arg(program);
        return false;
    }
    return true;
}
