/*
 * Edits users and their per-window rights in two linked grids: the users list on the left, and on
 * the right the rights rows of the selected user, re-read on each move through a master link. "New
 * User" and "Close" post pending edits first. "Delete User" refuses the last user and the
 * logged-in one. Deleting and "Close" refresh the running session's rights dataset when one was
 * given. Closing the window goes through settleTyping, which may keep it open.
 */
#include "TfrmUserPer.h"

#include "core/ErrorReporter.h"
#include "core/LoginContext.h"
#include "PasswordDelegate.h"
#include "core/TfrmGlobals.h"
#include "UserAccounts.h"

#include "widgets/DbGrid.h"
#include "widgets/GridView.h"
#include "widgets/Prompts.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// With no data module this throws, so the default constructor fails before any widget is made.
db::Connection &sharedConnection()
{
    if (!frmGlobals)
        throw db::DbError(QStringLiteral("The database is not open."));
    return frmGlobals->FDMyCN;
}

QGroupBox *framed(const QString &caption, QWidget *content, QWidget *parent)
{
    auto *box = new QGroupBox(caption, parent);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

} // namespace

// The shared rights are the data module's FDQueryUser, so changes made here can be re-read by the
// running session.
TfrmUserPer::TfrmUserPer(QWidget *parent)
    : TfrmUserPer(sharedConnection(), frmGlobals ? &frmGlobals->FDQueryUser : nullptr, parent)
{
}

TfrmUserPer::TfrmUserPer(db::Connection &conn, db::Dataset *sharedRights, QWidget *parent)
    : QWidget(parent),
      FDQueryUsers(&conn, QStringLiteral("Select * From TblUsers")),
      FDQueryUser(&conn, QStringLiteral("Select * From TblUser Where UserID=:ID")),
      UsersGrid(new DbGrid(this)),
      RightsGrid(new DbGrid(this)),
      cxButton1(new QPushButton(QStringLiteral("New User"), this)),
      cxButton2(new QPushButton(QStringLiteral("Delete User"), this)),
      Button1(new QPushButton(QStringLiteral("Close"), this)),
      m_conn(conn),
      m_sharedRights(sharedRights)
{
    setObjectName(QStringLiteral("frmUserPer"));
    setWindowTitle(QStringLiteral("Users Permissions"));
    setAttribute(Qt::WA_DeleteOnClose);

    FDQueryUsers.setUpdateTable(QStringLiteral("TblUsers"), QStringLiteral("ID"));
    // This runs UserAccounts::checkName with the row's ID and typed name before each user row is
    // posted.
    FDQueryUsers.setPostCheck([this] {
        UserAccounts::checkName(m_conn, FDQueryUsers.value(QStringLiteral("ID")),
                                FDQueryUsers.value(QStringLiteral("UserName")).toString());
    });
    FDQueryUser.setUpdateTable(QStringLiteral("TblUser"), QStringLiteral("ID"));
    // The users are opened before the link is set, so the rights dataset has a current user to
    // follow when it opens.
    FDQueryUsers.open();
    // Each move in the users list re-reads the rights, with the :ID parameter bound to the current
    // user's ID.
    FDQueryUser.setMaster(&FDQueryUsers, {{QStringLiteral("ID"), QStringLiteral("ID")}});
    FDQueryUser.open();

    UsersGrid->setObjectName(QStringLiteral("cxGrid1"));
    UsersGrid->setDataset(&FDQueryUsers);
    UsersGrid->setColumns({
        GridColumn::of(QStringLiteral("UserName"), QStringLiteral("User Name"), 140),
        GridColumn::of(QStringLiteral("PassWord"), QStringLiteral("Pass Word"), 100).secret(),
        GridColumn::of(QStringLiteral("ID")).hidden(),
        GridColumn::of(QStringLiteral("GroupName")).hidden(),
        GridColumn::of(QStringLiteral("GroupID")).hidden(),
        GridColumn::of(QStringLiteral("State")).hidden(),
    });
    // The password column also gets a PasswordDelegate, on top of being marked secret.
    UsersGrid->view()->setItemDelegateForColumn(UsersGrid->columnOf(QStringLiteral("PassWord")),
                                                new PasswordDelegate(UsersGrid));

    RightsGrid->setObjectName(QStringLiteral("cxGrid2"));
    RightsGrid->setDataset(&FDQueryUser);
    RightsGrid->setColumns({
        GridColumn::of(QStringLiteral("FormID"), QStringLiteral("Form ID"), 70).integer().locked(),
        GridColumn::of(QStringLiteral("FormName"), QStringLiteral("From Name"), 200),
        GridColumn::of(QStringLiteral("CanView"), QStringLiteral("View"), 55).check(),
        GridColumn::of(QStringLiteral("CanAdd"), QStringLiteral("Add"), 55).check(),
        GridColumn::of(QStringLiteral("CanEdit"), QStringLiteral("Edit"), 55).check(),
        GridColumn::of(QStringLiteral("CanDelete"), QStringLiteral("Delete"), 55).check(),
        GridColumn::of(QStringLiteral("CanPrint"), QStringLiteral("Print"), 55).check(),
        GridColumn::of(QStringLiteral("ID")).hidden(),
        GridColumn::of(QStringLiteral("UserID")).hidden(),
        GridColumn::of(QStringLiteral("CanNotShare")).hidden(),
    });
    // Rows typed at the end belong to the selected user.
    RightsGrid->setAppendOnLastRow(true, [this] { return !FDQueryUsers.isEmpty(); });
    // A new rights row takes the selected user's ID. Without it the row would not match the UserID
    // filter and would vanish on the next re-read.
    connect(RightsGrid, &DbGrid::rowAppended, this, [this] {
        FDQueryUser.setValue(QStringLiteral("UserID"), FDQueryUsers.value(QStringLiteral("ID")));
    });

    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(cxButton1, &QPushButton::clicked, this, [this] { cxButton1Click(); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { cxButton2Click(); });
    // The user deleted is the one the list shows as selected, never one its find box hides.
    connect(UsersGrid, &DbGrid::currentRowChanged, this,
            [this] { cxButton2->setEnabled(UsersGrid->hasCurrentRow()); });
    // The button's first state follows the grid before any row change is signalled.
    cxButton2->setEnabled(UsersGrid->hasCurrentRow());
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    auto *grids = new QHBoxLayout;
    grids->addWidget(framed(QStringLiteral("Useres"), UsersGrid, this), 3);
    grids->addWidget(framed(QStringLiteral("Permissions"), RightsGrid, this), 7);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grids, 1);
    layout->addLayout(buttons);
    resize(1000, 560);
}

TfrmUserPer::~TfrmUserPer()
{
    // The grids let go of the datasets before the datasets go.
    UsersGrid->setDataset(nullptr);
    // The datasets are members, destroyed before the QWidget base deletes the child grids.
    RightsGrid->setDataset(nullptr);
}

QString TfrmUserPer::deleteQuestion()
{
    return QStringLiteral("Are You Sure To Delete This User");
}

bool TfrmUserPer::holdsTyping()
{
    bool typed = false;
    // An editor still open is committed first, so a value being typed counts as a change.
    for (DbGrid *grid : {UsersGrid, RightsGrid}) {
        if (auto *view = qobject_cast<GridView *>(grid->view()))
            view->commitOpenEditor();
        const db::Dataset *rows = grid->dataset();
        // A row appended but never typed in, such as the one the rights grid adds at its end, does
        // not count.
        if (rows && rows->isModified() && !rows->isAppendedUntouched())
            typed = true;
    }
    return typed;
}

bool TfrmUserPer::settleTyping(const QString &what)
{
    if (!holdsTyping())
        return true;
    const QString text = QStringLiteral("The changes typed in the users and permissions are not "
                                        "saved.\n%1\n\nSave them first?")
                             .arg(what);
    switch (Prompts::instance().askSave(this, text, windowTitle())) {
    case Prompts::SaveChoice::Save:
        // A refused post returns false, so the step waiting on this is not taken.
        return postGrids();
    case Prompts::SaveChoice::Discard:
        // Discard drops the pending edits of both grids.
        UsersGrid->cancel();
        RightsGrid->cancel();
        return true;
    case Prompts::SaveChoice::Cancel:
        break;
    }
    return false;
}

void TfrmUserPer::closeEvent(QCloseEvent *event)
{
    // The close is ignored when the user chooses to stay or a save fails.
    if (!settleTyping(QStringLiteral("The window is about to close."))) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool TfrmUserPer::postGrids()
{
    // The users are posted first; if that post is refused, the rights are not posted.
    return UsersGrid->post() && RightsGrid->post();
}

void TfrmUserPer::refreshSharedRights()
{
    // When m_sharedRights is null or the dataset is closed, the refresh is skipped.
    if (m_sharedRights && m_sharedRights->isActive())
        m_sharedRights->refresh();
}

bool TfrmUserPer::cxButton1Click()
{
    // If a pending edit cannot be posted, no user is added.
    if (!postGrids())
        return false;
    return ErrorReporter::guard(this, [this] {
        const qlonglong id = UserAccounts::addUser(m_conn);
        FDQueryUsers.refresh();
        // Locating the new ID makes it current, so the rights grid shows the new user's rows.
        FDQueryUsers.locate(QStringLiteral("ID"), id);
    });
}

bool TfrmUserPer::cxButton2Click()
{
    // Example: with one user left, rowCount is 1 and nothing happens. A current row is also
    // required.
    if (FDQueryUsers.rowCount() <= 1 || !UsersGrid->hasCurrentRow())
        return false;
    const qlonglong id = FDQueryUsers.value(QStringLiteral("ID")).toLongLong();
    // The session goes on under this user's ID: rows it writes and the rights it is given would
    // name a user who no longer exists.
    if (id == LoginContext::instance().CurrentUserID) {
        Prompts::instance().message(
            this,
            QStringLiteral("\"%1\" is the user you are logged in as and cannot be deleted now. "
                           "Log in as another user to delete it.")
                .arg(FDQueryUsers.value(QStringLiteral("UserName")).toString()),
            QStringLiteral("Delete User"), Prompts::Icon::Warning);
        return false;
    }
    if (!Prompts::instance().confirm(this, deleteQuestion(), QStringLiteral("Delete User"),
                                     Prompts::Icon::Critical))
        return false;
    // Edits of the user about to go are dropped with him.
    UsersGrid->cancel();
    RightsGrid->cancel();
    return ErrorReporter::guard(this, [this, id] {
        UserAccounts::removeUser(m_conn, id);
        FDQueryUsers.refresh();
        // The session's rights are re-read, since they may hold rows of the removed user.
        refreshSharedRights();
    });
}

bool TfrmUserPer::Button1Click()
{
    if (!postGrids())
        return false;
    // When posting or the refresh fails, the window stays open and false is returned.
    const bool refreshed = ErrorReporter::guard(this, [this] {
        FDQueryUsers.refresh();
        refreshSharedRights();
    });
    if (!refreshed)
        return false;
    close();
    return true;
}
