#pragma once

#include <QString>

namespace db {
class Connection;
}

// Makes a new, empty clinic database: every table, index and view, and what a clinic needs
// before its first login (a clinic, the clinic record, one user with every right, the rights
// template, age-banded tooth sets, a starter catalogue, shades and medicines).
class DatabaseCreator
{
public:
    // Writes a new database file at path. Refuses, with a DbError, when the file exists; on any
    // failure the half-written file is removed and the error is thrown.
    static void create(const QString &path, const QString &userName = QStringLiteral("admin"),
                       const QString &password = QStringLiteral("admin"));

    // Writes schema and seed into an open, empty database, in one transaction.
    static void populate(db::Connection &conn, const QString &userName, const QString &password);

    // The shipped scripts.
    static QString schemaScript();
    static QString seedScript();
};
