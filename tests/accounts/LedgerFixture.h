#pragma once

// A small clinic ledger in which a patient, a laboratory and a distributor share the number 7,
// with a clinic entry, another patient, payments of both periods, a Null and an empty doctor, a
// row of unknown owner kind, a payment stamped late on the last day of March, and treatment
// lines of every state. Amounts such as 10.10 + 20.20 show whether sums drift.
#include "support/TestDatabase.h"

#include "db/Statement.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

class LedgerFixture : public testing::Test
{
protected:
    static constexpr qlonglong Owner = 7; // the number the patient, lab and distributor share

    void SetUp() override
    {
        auto &c = db.conn();
        c.exec("Insert Into Patients (PatID, FirstName, LastName) Values (7, 'Ann', 'Smith')");
        c.exec("Insert Into Patients (PatID, FirstName, LastName) Values (8, 'Bob', 'Jones')");
        c.exec("Insert Into Labs (ID, LabName, FullName) Values (7, 'Lab7', 'Laboratory Seven')");
        c.exec("Insert Into Orders (ID, OrderName, FullName) Values (7, 'Dist7', 'Dist. 7')");

        // Patient 7.
        p1 = payment(0, "2024-03-01", 10.10, 0, "Dr Adel", false);
        p2 = payment(0, "2024-03-15", 20.20, 1.5, "Dr Adel", false);
        p3 = payment(0, "2024-03-31 17:45:00.000", 5, 0, QVariant(), false); // Null doctor
        p4 = payment(0, "2024-01-10", 100, 10, "Dr Adel", true);              // old period
        p5 = payment(0, "2024-04-02", 7, 0, "Dr Adel", false);                // after March
        p6 = payment(QVariant(), "2024-03-20", 2.5, 0, "Dr Sara", false);     // Null kind
        p7 = payment(0, "2024-03-18", 4, 0, "", false);                       // empty doctor
        // Other owners on the same number, and elsewhere.
        lab = payment(10, "2024-03-10", 999, 30, "Dr Adel", false, 300);
        labOld = payment(10, "2024-01-11", 888, 8, "Lab7", true, 80);
        dist = payment(20, "2024-03-12", 555, 5, "Dr Adel", false, 120);
        clinic = ledgerRow(0, 0, "2024-03-05", 50, 0, "Dr Adel", false, 0);
        other = ledgerRow(0, 8, "2024-03-05", 1000, 0, "Dr Adel", false, 0);

        line("2024-03-02", 10.10, 0, "Dr Adel", false);
        line("2024-03-31 09:30:00.000", 20.20, 0, "Dr Adel", false);
        line("2024-03-05", 40, 1, "Dr Adel", false);
        line("2024-03-06", 60, 2, "Dr Sara", false);
        line("2024-01-05", 200, 3, "Dr Adel", false);
        line("2024-03-07", 70, 4, "Dr Adel", false);
        line("2024-03-08", 80, 5, "Dr Adel", false);
        line("2024-03-20", 15, 0, QVariant(), false);
        line("2023-12-01", 33.3, 0, "Dr Adel", true);
        line("2024-03-21", 4.7, 0, "", false);
    }

    qlonglong ledgerRow(const QVariant &kind, qlonglong owner, const QString &date, double dep,
                        double del, const QVariant &doctor, bool posted, double wit)
    {
        db.conn().exec(
            "Insert Into Accounts (Date, Dep, Wit, Del, PatID, MainID, DrNo, Posted, AccName) "
            "Values (:Date, :Dep, :Wit, :Del, :PatID, :MainID, :DrNo, :Posted, 'x')",
            {{"Date", date}, {"Dep", dep}, {"Wit", wit}, {"Del", del}, {"PatID", owner},
             {"MainID", kind}, {"DrNo", doctor}, {"Posted", posted ? 1 : 0}});
        return db.conn().lastInsertId();
    }

    qlonglong payment(const QVariant &kind, const QString &date, double dep, double del,
                      const QVariant &doctor, bool posted, double wit = 0)
    {
        return ledgerRow(kind, Owner, date, dep, del, doctor, posted, wit);
    }

    void line(const QString &date, double total, int state, const QVariant &doctor, bool posted)
    {
        db.conn().exec(
            "Insert Into Edit (PatID, Date, TotalPrice, Price, DentCount, ClrNDX, Plan, Posted) "
            "Values (7, :Date, :Total, :Total, 1, :State, :Plan, :Posted)",
            {{"Date", date}, {"Total", total}, {"State", state}, {"Plan", doctor},
             {"Posted", posted ? 1 : 0}});
    }

    // Every column of the laboratory's and distributor's rows, and of the other patient's.
    QString othersSnapshot()
    {
        db::Statement q(db.conn(), "Select * From Accounts Where MainID In (10, 20) Or PatID<>7 "
                                   "Order By ID");
        QString text;
        while (q.next()) {
            for (int col = 0; col < q.columnCount(); ++col)
                text += q.value(col).toString() + QLatin1Char('|');
            text += QLatin1Char('\n');
        }
        return text;
    }

    QVariant value(const QString &sql, qlonglong id)
    {
        return db.conn().scalar(sql, {{"ID", id}});
    }

    TestDatabase db;
    qlonglong p1 = 0, p2 = 0, p3 = 0, p4 = 0, p5 = 0, p6 = 0, p7 = 0;
    qlonglong lab = 0, labOld = 0, dist = 0, clinic = 0, other = 0;
};
