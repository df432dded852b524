/*
 * Checks that the temporary folder exists, has DatabaseCreator write Data.db in it with the given
 * user, then opens the connection; the destructor closes it before the folder goes.
 */
#include "support/TestDatabase.h"

#include "DatabaseCreator.h"

#include "db/DbError.h"

TestDatabase::TestDatabase(const QString &userName, const QString &password)
{
    if (!m_dir.isValid())
        throw db::DbError(
            QStringLiteral("Cannot make a temporary folder: %1").arg(m_dir.errorString()));
    m_path = m_dir.filePath(QStringLiteral("Data.db"));
    DatabaseCreator::create(m_path, userName, password);
    m_conn.open(m_path);
}

TestDatabase::~TestDatabase()
{
    m_conn.close();
}
