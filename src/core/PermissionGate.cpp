/*
 * Reads a user's rights row for a form and uses it to decide whether a window is made at all and
 * which of its buttons and actions are enabled. rights() scans the rights dataset for a row
 * matching both user and form. admit() calls it and refuses with a message unless CanView is set.
 * Only then does make() build the window through the caller's factory, and enableButtons() applies
 * the mapping, so a refused window's factory is never called.
 */
#include "PermissionGate.h"

#include "ErrorReporter.h"
#include "LoginContext.h"
#include "TfrmGlobals.h"

#include "db/Dataset.h"
#include "db/SqlValue.h"
#include "widgets/Prompts.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QWidget>
#include <exception>

namespace {

// Removing every '&' makes '&Save' and 'Save' compare equal; trimming drops outer blanks.
QString plainCaption(QString text)
{
    text.remove(u'&');
    return text.trimmed();
}

// Either the object name or the caption is enough: rule text 'Delete' matches a button named
// 'Delete' or one captioned '&Delete '.
bool names(const QObject *object, const QString &text, const QString &button)
{
    return object->objectName() == button || plainCaption(text) == plainCaption(button);
}

} // namespace

bool PermissionGate::Rights::has(Right right) const
{
    switch (right) {
    case Right::View:
        return CanView;
    case Right::Add:
        return CanAdd;
    case Right::Edit:
        return CanEdit;
    case Right::Delete:
        return CanDelete;
    case Right::Print:
        return CanPrint;
    }
    // Reached only for a value outside the enum's five cases.
    return false;
}

QString PermissionGate::noPermissionText()
{
    return QStringLiteral("No Permission To view This Form ");
}

PermissionGate::Rights PermissionGate::rights(int formId)
{
    TfrmGlobals *globals = TfrmGlobals::instance();
    if (!globals)
        return {};
    return rights(globals->FDQueryUser, LoginContext::instance().CurrentUserID, formId);
}

PermissionGate::Rights PermissionGate::rights(db::Dataset &userRights, int userId, int formId)
{
    // A closed dataset, or user 0 (nobody logged in), grants nothing.
    if (!userRights.isActive() || userId == 0)
        return {};
    // A filter left on the shared rights would hide rows; the gate reads them all.
    if (userRights.isFiltered())
        userRights.clearFilter();
    // Linear scan. The first row matching both UserID and FormID decides, so later duplicate rows
    // for the same pair are never read.
    for (int row = 0; row < userRights.rowCount(); ++row) {
        if (db::SqlValue::toInt(userRights.value(row, QStringLiteral("UserID"))) != userId
            || db::SqlValue::toInt(userRights.value(row, QStringLiteral("FormID"))) != formId)
            continue;
        // Each flag column goes through SqlValue::toFlag, whatever type the column holds.
        const auto flag = [&](const char *field) {
            return db::SqlValue::toFlag(userRights.value(row, QLatin1String(field)));
        };
        Rights result;
        result.CanView = flag("CanView");
        result.CanAdd = flag("CanAdd");
        result.CanEdit = flag("CanEdit");
        result.CanDelete = flag("CanDelete");
        result.CanPrint = flag("CanPrint");
        return result;
    }
    return {};
}

bool PermissionGate::mayView(int formId, QWidget *parent)
{
    if (rights(formId).CanView)
        return true;
    Prompts::instance().message(parent, noPermissionText());
    return false;
}

QWidget *PermissionGate::admit(int formId, const std::function<QWidget *()> &create,
                               const ButtonMapping &mapping, QWidget *parent, Failure failure)
{
    const Rights granted = rights(formId);
    if (!granted.CanView) {
        Prompts::instance().message(parent, noPermissionText());
        return nullptr;
    }
    QWidget *window = make(create, parent, failure);
    enableButtons(window, granted, mapping);
    return window;
}

QWidget *PermissionGate::make(const std::function<QWidget *()> &create, QWidget *parent,
                              Failure failure)
{
    // QPointer turns null if the created widget is deleted before it is returned, so a destroyed
    // window comes back as null.
    QPointer<QWidget> window;
    // With Report, ErrorReporter::guard tells the user about the failure, and a false result from
    // it makes the result null.
    if (failure == Failure::Report) {
        if (!ErrorReporter::guard(parent, [&] { window = create(); }))
            return nullptr;
    } else {
        // Quiet mode catches only std::exception and its subclasses; other thrown types reach the
        // caller.
        try {
            window = create();
        } catch (const std::exception &) {
            return nullptr;
        }
    }
    return window;
}

void PermissionGate::enableButtons(QWidget *window, const Rights &granted,
                                   const ButtonMapping &mapping)
{
    if (!window)
        return;
    // Children are collected once, before any rule runs, so every rule scans the same lists,
    // including nested children.
    const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
    const QList<QAction *> actions = window->findChildren<QAction *>();
    // Rules apply in order, so when two rules name the same button the later rule sets its final
    // state.
    for (const ButtonRule &rule : mapping) {
        const bool enabled = granted.has(rule.right);
        for (QAbstractButton *button : buttons) {
            if (names(button, button->text(), rule.button))
                button->setEnabled(enabled);
        }
        for (QAction *action : actions) {
            if (names(action, action->text(), rule.button))
                action->setEnabled(enabled);
        }
    }
}
