#pragma once

#include "db/Dataset.h"
#include "widgets/TypingHolder.h"

#include <QWidget>

class DbGrid;
class QPushButton;
namespace db {
class Connection;
}

// The users window (a tab of the main window): the user accounts and, for the selected user, the
// rights per window that the permission gate reads. Cells are edited in place and each row is
// written when it is left. Passwords are shown masked but stored as typed, because every
// workstation's login reads the same table.
class TfrmUserPer : public QWidget, public TypingHolder
{
    Q_OBJECT
public:
    static constexpr int FormID = 1006;

    // On the shared data module's connection; "Close" refreshes its rights of the logged-in user.
    explicit TfrmUserPer(QWidget *parent = nullptr);
    // sharedRights: the rights dataset refreshed by "Close" and "Delete User"; may be null.
    TfrmUserPer(db::Connection &conn, db::Dataset *sharedRights, QWidget *parent = nullptr);
    ~TfrmUserPer() override;

    db::Dataset FDQueryUsers; // every account
    db::Dataset FDQueryUser;  // the selected account's rights rows

    DbGrid *UsersGrid;        // "Useres"
    DbGrid *RightsGrid;       // "Permissions"
    QPushButton *cxButton1;   // "New User"
    QPushButton *cxButton2;   // "Delete User"
    QPushButton *Button1;     // "Close"

    // Each returns false when nothing changed (refused, cancelled, or an error was shown).
    bool cxButton1Click();
    bool cxButton2Click();
    bool Button1Click();

    static QString deleteQuestion();

    // Before the typing in the grids would be lost (the program ends, another data file is
    // taken, an import starts, the tab closes): Save / Discard / Stay. False when the user stays
    // or the save was refused (the message says why); the typing is then still in the grid.
    bool settleTyping(const QString &what) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Takes a cell still being typed into its row; true when a row holds changes not written.
    bool holdsTyping();
    bool postGrids();
    void refreshSharedRights();

    db::Connection &m_conn;
    db::Dataset *m_sharedRights;
};
