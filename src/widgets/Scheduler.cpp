/*
 * Lays out the scheduler: the date navigator on the left, and on the right a bar of back, today
 * and forward buttons with a bold title above the day view. Every change of days goes through
 * setDays. It moves the day view, tells the navigator which days are now shown, updates the title
 * and emits daysChanged. The three buttons and the navigator's daysPicked all end there.
 */
#include "Scheduler.h"

#include "DateNavigator.h"
#include "SchedulerDayView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

Scheduler::Scheduler(QWidget *parent)
    : QWidget(parent),
      m_navigator(new DateNavigator(this)),
      m_view(new SchedulerDayView(this)),
      m_title(new QLabel(this)),
      m_back(new QToolButton(this)),
      m_forward(new QToolButton(this)),
      m_today(new QToolButton(this))
{
    m_back->setArrowType(Qt::LeftArrow);
    m_back->setToolTip(tr("Previous Week"));
    m_forward->setArrowType(Qt::RightArrow);
    m_forward->setToolTip(tr("Next Week"));
    m_today->setText(tr("Today"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    // The title font is made bold and 15% larger than the label's own.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    m_title->setFont(titleFont);

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_back);
    bar->addWidget(m_today);
    bar->addWidget(m_forward);
    bar->addSpacing(8);
    bar->addWidget(m_title, 1);

    auto *right = new QVBoxLayout;
    right->addLayout(bar);
    right->addWidget(m_view, 1);

    auto *left = new QVBoxLayout;
    left->addWidget(m_navigator);
    left->addStretch(1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    connect(m_back, &QToolButton::clicked, this, &Scheduler::stepBack);
    connect(m_forward, &QToolButton::clicked, this, &Scheduler::stepForward);
    connect(m_today, &QToolButton::clicked, this, &Scheduler::goToToday);
    connect(m_navigator, &DateNavigator::daysPicked, this, &Scheduler::setDays);
    updateTitle();
}

void Scheduler::setDays(const QDate &first, int count)
{
    // An invalid date is ignored, so the view, navigator and title stay as they were.
    if (!first.isValid())
        return;
    m_view->setDays(first, count);
    // The day view may adjust the count (it raises it to at least one). The navigator and the
    // signal therefore take the view's count, not the one passed in.
    m_navigator->setShownDays(first, m_view->dayCount());
    updateTitle();
    Q_EMIT daysChanged(first, m_view->dayCount());
}

QDate Scheduler::firstDay() const
{
    return m_view->firstDay();
}

int Scheduler::dayCount() const
{
    return m_view->dayCount();
}

int Scheduler::step() const
{
    // Showing 3 days steps by 7; showing 14 days steps by 14.
    return std::max(7, m_view->dayCount());
}

void Scheduler::stepBack()
{
    setDays(firstDay().addDays(-step()), dayCount());
}

void Scheduler::stepForward()
{
    setDays(firstDay().addDays(step()), dayCount());
}

void Scheduler::goToToday()
{
    // Today becomes the first day shown, and the number of days is kept.
    setDays(QDate::currentDate(), dayCount());
}

void Scheduler::updateTitle()
{
    const QLocale locale;
    const QDate first = m_view->firstDay();
    const QDate last = m_view->lastDay();
    // A single day shows its long date. Several days show the first and last in short form, joined
    // by " - ".
    m_title->setText(first == last ? locale.toString(first, QLocale::LongFormat)
                                   : locale.toString(first, QLocale::ShortFormat)
                                         + QStringLiteral(" - ")
                                         + locale.toString(last, QLocale::ShortFormat));
}
