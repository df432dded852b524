/*
 * This gtest fixture builds on LedgerFixture. SetUp first resets LoginContext and points it at the
 * test database's folder, then copies the report templates and makes sure a clinic row exists.
 * Only after that does it create TfrmGlobals, connect it, open the administrator's rows and select
 * the patient. TearDown destroys globals before it resets the login singleton. The helpers read
 * the Accounts table directly through the fixture's own connection.
 */
#pragma once

// The ledger fixture with the shared data module connected to it, the administrator logged in,
// patient 7 current and the shipped report templates in the report folder.
#include "LedgerFixture.h"
#include "support/ScriptedPrompts.h"

#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

class AccountWindowFixture : public LedgerFixture
{
protected:
    void SetUp() override
    {
        LedgerFixture::SetUp();
        LoginContext::reset();
        LoginContext &context = LoginContext::instance();
        // The trailing slash is needed because the paths below are built by appending "Rep/"
        // directly.
        context.AppFolder = db.dir().path() + u'/';
        context.ReportRoot = context.AppFolder;
        QDir(context.AppFolder).mkpath(QStringLiteral("Rep"));
        // CLINIC_SOURCE_DIR is joined to the literal at compile time; the path climbs from
        // tests/accounts to resources/rep.
        const QString shipped = QStringLiteral(CLINIC_SOURCE_DIR "/tests/accounts")
                                + QStringLiteral("/../../resources/rep/");
        for (const char *name : {"1002.fr3", "10021.fr3", "1004.fr3"}) {
            QFile::copy(shipped + QLatin1String(name),
                        context.ReportRoot + QStringLiteral("Rep/") + QLatin1String(name));
        }
        // Every existing clinic row is renamed first; a row is inserted only when the table is
        // empty.
        db.conn().exec("Update TableSchool Set SchoolName='Smile Clinic', "
                       "SchoolManager='Dr. Huda Nasser'");
        if (db.conn().scalar("Select Count(*) From TableSchool").toInt() == 0)
            db.conn().exec("Insert Into TableSchool (SchoolName, SchoolManager) "
                           "Values ('Smile Clinic', 'Dr. Huda Nasser')");

        globals = std::make_unique<TfrmGlobals>();
        globals->connectTo(db.path());
        adminId = db.conn().scalar("Select ID From TblUsers Where UserName='admin'").toInt();
        globals->FDQueryUsers.setSql(QStringLiteral("Select * From TblUsers Where ID=:ID"));
        globals->FDQueryUsers.setParam(QStringLiteral("ID"), adminId);
        globals->FDQueryUsers.open();
        globals->FDQueryUser.close();
        // FDQueryUser is closed and reopened, so it reads again after FDQueryUsers has been opened
        // on the administrator.
        globals->FDQueryUser.open();
        context.CurrentUserID = adminId;
        selectPatient(Owner);
    }

    void TearDown() override
    {
        // globals goes first, while LoginContext still holds the test's settings.
        globals.reset();
        LoginContext::reset();
    }

    void selectPatient(qlonglong patId)
    {
        // ASSERT_TRUE in a void helper returns only from the helper; the failure is recorded, but
        // SetUp carries on.
        ASSERT_TRUE(globals->FDQueryPatients.locate(QStringLiteral("PatID"), patId));
    }

    QVariant column(const QString &name, qlonglong id)
    {
        // The column name is spliced into the SQL because it cannot be bound; the id is bound as
        // :ID.
        return db.conn().scalar(QStringLiteral("Select %1 From Accounts Where ID=:ID").arg(name),
                                {{"ID", id}});
    }

    qlonglong rowCount(const QString &where = QStringLiteral("1"))
    {
        // where is appended as raw SQL; the default "1" counts every row.
        return db.conn().scalar(QStringLiteral("Select Count(*) From Accounts Where ") + where)
            .toLongLong();
    }

    ScriptedPrompts prompts;
    std::unique_ptr<TfrmGlobals> globals;
    int adminId = 0;
};
