#pragma once

#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace db {
class Dataset;
}

// The one check between a command and the window it opens: the logged-in user's rights row
// for the window's identifier (FormID) decides whether the window may be seen and which of its
// buttons work. The rights are read before the window is made, so a refused window never
// exists, never loads its data and never closes the tab that is open. Windows are opened
// through WindowRequests, which passes each through admit().
class PermissionGate
{
public:
    enum class Right { View, Add, Edit, Delete, Print };

    struct Rights
    {
        bool CanView = false;
        bool CanAdd = false;
        bool CanEdit = false;
        bool CanDelete = false;
        bool CanPrint = false;

        bool has(Right right) const;
    };

    // A button of the window and the right that enables it. The button is named by its object
    // name or by its caption (accelerator marks and outer blanks ignored); it may be a push or
    // tool button or an action.
    struct ButtonRule
    {
        Right right;
        QString button;
    };
    using ButtonMapping = std::vector<ButtonRule>;

    static QString noPermissionText();

    // The logged-in user's rights for the window, from the shared rights dataset. A user with no
    // rights row for the window has no rights to it.
    static Rights rights(int formId);
    // The same from any dataset of TblUser rows.
    static Rights rights(db::Dataset &userRights, int userId, int formId);

    // True when the user may view the window; otherwise says so and returns false.
    static bool mayView(int formId, QWidget *parent);

    // What becomes of a window whose making throws: said to the user, or left without a word.
    enum class Failure { Report, Quiet };

    // The gate itself, for every opener: refuses with the message when viewing is not allowed;
    // otherwise makes the window and sets its mapped buttons from the rights. Null when refused
    // or when the making failed (reported as failure says); the window is not shown.
    static QWidget *admit(int formId, const std::function<QWidget *()> &create,
                          const ButtonMapping &mapping, QWidget *parent,
                          Failure failure = Failure::Report);
    // Makes the window without asking the rights (a window whose gate is waived, or admitted):
    // null when the making failed, reported as failure says.
    static QWidget *make(const std::function<QWidget *()> &create, QWidget *parent,
                         Failure failure);

    // Enables or disables each mapped button of the window from the rights.
    static void enableButtons(QWidget *window, const Rights &rights, const ButtonMapping &mapping);
};
