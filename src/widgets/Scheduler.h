#pragma once

#include "SchedulerEvent.h"

#include <QDate>
#include <QWidget>

class DateNavigator;
class QLabel;
class QToolButton;
class SchedulerDayView;

// The scheduler: the date navigator beside the day view, with buttons that step a week back or
// forward and come back to today. Whenever the days shown change, daysChanged() tells the owner,
// which hands the events of those days to the day view.
class Scheduler : public QWidget
{
    Q_OBJECT
public:
    explicit Scheduler(QWidget *parent = nullptr);

    SchedulerDayView *dayView() const { return m_view; }
    DateNavigator *navigator() const { return m_navigator; }

    void setDays(const QDate &first, int count);
    QDate firstDay() const;
    int dayCount() const;

    // A week back or forward (the number of days shown when that is more than a week).
    void stepBack();
    void stepForward();
    void goToToday();

Q_SIGNALS:
    void daysChanged(const QDate &first, int count);

private:
    void updateTitle();
    int step() const;

    DateNavigator *m_navigator;
    SchedulerDayView *m_view;
    QLabel *m_title;
    QToolButton *m_back;
    QToolButton *m_forward;
    QToolButton *m_today;
};
