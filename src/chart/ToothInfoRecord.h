#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace db {
class Connection;
}

// One tooth record (table ToothInfo): the root-canal findings of one tooth of a patient, linked
// to the chart by the name of its tooth-record marker. The texts are stored as typed.
class ToothInfoRecord
{
public:
    QVariant Date;
    QString ToothNo; // the marker's name
    QString CanalCounts;
    QString Canal[4];
    QString CanalNote[4];
    QString CountNote; // the marker's caption on the chart
    QString Note;

    // Who the record belongs to and who wrote it.
    struct Owner
    {
        qlonglong PatID = 0;
        qlonglong PatNo = 0;
        QString PatName;
        QString DrNo;
    };

    // The record's row as it was read, by column name: what an update is made over.
    using AsRead = std::function<QVariant(const QString &column)>;

    // Inserts the record (id below 1) or updates the row with that id; returns the row's key,
    // 0 when the owner has no row with the id. An update writes only the columns in which the
    // record differs from the row as read (asRead; the row as stored now when not given), and
    // only while the row still holds the values read there: throws db::StaleRowError when it
    // does not, db::DbError for other failures.
    qlonglong write(db::Connection &conn, qlonglong id, const Owner &owner,
                    const AsRead &asRead = {}) const;

    // The patient's records of one marker, oldest first: parameters :PatID and :ToothNo.
    static QString markerRowsSql();
    static const QStringList &canalNames();
    static const QStringList &canalCounts();
    // A tooth-record marker of the chart: "i" and two more characters.
    static bool isMarkerName(const QString &name);
};
