/*
 * Fills a CatalogueContext from the shared data module and the login context. Both shared() and
 * connection() refuse with db::DbError when no database is there.
 */
#include "CatalogueContext.h"

#include "core/LoginContext.h"
#include "core/TfrmGlobals.h"
#include "db/DbError.h"

CatalogueContext CatalogueContext::shared()
{
    TfrmGlobals *globals = TfrmGlobals::instance();
    if (!globals)
        throw db::DbError(QStringLiteral("The database is not open."));
    const LoginContext &login = LoginContext::instance();
    CatalogueContext context;
    // The context points into the data module's own members, so it is only usable while that
    // module exists.
    context.conn = &globals->FDMyCN;
    context.clinic = &globals->FDQuerySchool;
    context.appFolder = login.AppFolder;
    context.reportRoot = login.ReportRoot;
    context.drNo = login.CurrentDrNo;
    return context;
}

db::Connection &CatalogueContext::connection() const
{
    if (!conn)
        throw db::DbError(QStringLiteral("The database is not open."));
    return *conn;
}
