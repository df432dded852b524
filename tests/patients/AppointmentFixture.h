/*
 * A clinic test database with three patients and the shared patient list opened on it, plus
 * helpers for adding Tasks rows and comparing snapshots of that table. SetUp fills Patients before
 * it opens the list, so the list holds those rows. addTask writes one row and returns its id.
 * tasks() reads every cell of Tasks in ID order. rowsChanged compares two such snapshots by
 * walking both lists in step on their first column.
 */
#pragma once

#include "db/Dataset.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <QVariant>
#include <gtest/gtest.h>
#include <vector>

// A clinic database with a few patients and appointments around Saturday 1 June 2024, the
// shared patient list on it, and a program folder for Main.ini.
class AppointmentFixture : public ::testing::Test
{
protected:
    static inline const QDate today{2024, 6, 1};

    void SetUp() override
    {
        auto &conn = db.conn();
        // Every patient gets FatherName 'Omar'. Patient 20 is given a null QVariant for Last, so
        // that row has no usable last name.
        const auto patient = [&](int id, const QVariant &first, const QVariant &last) {
            conn.exec(
                QStringLiteral("Insert Into Patients (PatID, FirstName, LastName, FatherName) "
                               "Values (:ID, :First, :Last, 'Omar')"),
                {{QStringLiteral("ID"), id},
                 {QStringLiteral("First"), first},
                 {QStringLiteral("Last"), last}});
        };
        patient(5, QStringLiteral("Sara"), QStringLiteral("Haddad"));
        patient(12, QStringLiteral("Ahmad"), QStringLiteral("Khalil"));
        patient(20, QStringLiteral("Lina"), QVariant());
        // Opened only after the inserts, so the list already holds patients 5, 12 and 20.
        patients.open();
    }

    // Finish is Start plus minutes × 60 seconds, so 09:00 with 30 gives 09:30. Type, State and
    // Options are always 0, and PatID is left as an empty QVariant unless one is passed. The new
    // row's id is taken from the connection's last insert.
    qlonglong addTask(const QDateTime &start, int minutes, const QString &caption,
                      const QVariant &patId = {})
    {
        db.conn().exec(QStringLiteral("Insert Into Tasks (Caption, Start, Finish, PatID, Type, "
                                      "State, Options) Values (:Caption, :Start, :Finish, :PatID, "
                                      "0, 0, 0)"),
                       {{QStringLiteral("Caption"), caption},
                        {QStringLiteral("Start"), start},
                        {QStringLiteral("Finish"), start.addSecs(minutes * 60)},
                        {QStringLiteral("PatID"), patId}});
        return db.conn().lastInsertId();
    }

    // Every row of Tasks with every column, by ID.
    std::vector<QVariantList> tasks()
    {
        std::vector<QVariantList> rows;
        // The order of this column list is the order of each row's values, so row[c] belongs to
        // columns[c]. Tests look up a column's place with columns.indexOf.
        const QStringList columns = db.conn().columnsOf(QStringLiteral("Tasks"));
        // Ordered by ID: rowsChanged relies on both snapshots being sorted this way.
        const QVariantList ids =
            db.conn().column(QStringLiteral("Select ID From Tasks Order By ID"));
        for (const QVariant &id : ids) {
            QVariantList row;
            for (const QString &column : columns)
                row.append(db.conn().scalar(
                    QStringLiteral("Select \"%1\" From Tasks Where ID = :ID").arg(column),
                    {{QStringLiteral("ID"), id}}));
            rows.push_back(row);
        }
        return rows;
    }

    // How many rows differ between two snapshots (added, removed or changed).
    static int rowsChanged(const std::vector<QVariantList> &before,
                           const std::vector<QVariantList> &after)
    {
        // A merge walk over two lists sorted by ID in element 0. Before {1,2,3} and after {1,3,4},
        // with row 3 edited: 1 matches unchanged (0), 2 < 3 is removed (1), 3 matches but differs
        // (2), 4 is left over (3).
        int changed = 0;
        size_t i = 0, j = 0;
        while (i < before.size() || j < after.size()) {
            if (i == before.size()) {
                ++changed, ++j;
            } else if (j == after.size()) {
                ++changed, ++i;
            } else if (before[i][0] == after[j][0]) {
                // The bool adds 1 only when some column of a matching row differs.
                changed += before[i] != after[j];
                ++i, ++j;
            } else if (before[i][0].toLongLong() < after[j][0].toLongLong()) {
                ++changed, ++i;
            } else {
                ++changed, ++j;
            }
        }
        return changed;
    }

    TestDatabase db;
    // Declared after db, so db is built first and its connection exists when the dataset is given
    // a pointer to it.
    db::Dataset patients{&db.conn(), QStringLiteral("Select * From Patients Order By PatID")};
    ScriptedPrompts prompts;
};
