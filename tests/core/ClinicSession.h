#pragma once

#include "support/TestDatabase.h"

#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"

// A new database with the data module connected to it, the program folder in the same
// temporary folder, and a fresh login context.
class ClinicSession
{
public:
    ClinicSession()
    {
        LoginContext::reset();
        LoginContext &context = LoginContext::instance();
        context.AppFolder = db.dir().path() + u'/';
        context.DatabasePath = db.path();
        context.PictureRoot = context.AppFolder;
        globals.connectTo(db.path());
    }
    ~ClinicSession() { LoginContext::reset(); }

    // The state a successful login leaves: the user's row and rights rows open.
    void logInAs(int userId)
    {
        globals.FDQueryUsers.setSql(QStringLiteral("Select * From TblUsers Where ID = :ID"));
        globals.FDQueryUsers.setParam(QStringLiteral("ID"), userId);
        globals.FDQueryUsers.open();
        globals.FDQueryUser.close();
        globals.FDQueryUser.open();
        LoginContext::instance().CurrentUserID = userId;
        LoginContext::instance().ToolsEnabled = true;
    }

    int adminId()
    {
        return db.conn()
            .scalar(QStringLiteral("Select ID From TblUsers Where UserName = 'admin'"))
            .toInt();
    }

    TestDatabase db;
    TfrmGlobals globals;
};
