#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <vector>

// One appointment as the scheduler shows it. The scheduler knows nothing of where events are
// stored: its owner hands it the events of the days shown and is told of every change asked for.
struct SchedulerEvent
{
    qlonglong id = 0;
    QDateTime start;
    QDateTime finish;
    QString caption;
    QString location;
    QColor label; // invalid: no label colour
};

using SchedulerEvents = std::vector<SchedulerEvent>;
