#pragma once

#include <QString>
#include <QVariant>

namespace db {
class Dataset;
}

// The patient whose mouth a chart shows, taken from the current patient when the chart opens.
struct ChartPatient
{
    qlonglong PatID = 0;
    qlonglong PatNo = 0;
    QString FirstName;
    QString LastName;
    QVariant BirthDay;
    QString Sub2; // price list

    // The current row of a patients dataset.
    static ChartPatient fromDataset(const db::Dataset &patients);
    QString ChartPatName() const { return FirstName + QLatin1Char(' ') + LastName; }
};
