#pragma once

#include "db/Connection.h"

#include <QString>
#include <QTemporaryDir>

// A new clinic database in a temporary folder, made by the same creator as clinic-newdb, with a
// connection open on it. The folder and everything in it go when the object goes.
//
//     TestDatabase db;
//     db.conn().exec("Insert Into Patients (FirstName) Values (:Name)", {{"Name", "Ann"}});
class TestDatabase
{
public:
    explicit TestDatabase(const QString &userName = QStringLiteral("admin"),
                          const QString &password = QStringLiteral("admin"));
    ~TestDatabase();

    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    db::Connection &conn() { return m_conn; }
    QString path() const { return m_path; }
    // The temporary folder that holds the database; tests may put other files there.
    const QTemporaryDir &dir() const { return m_dir; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    db::Connection m_conn;
};
