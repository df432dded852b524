#include "TMainForm.h"

#include <QLabel>
#include <QStatusBar>
#include <QTime>

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Dental Clinic"));
    resize(1200, 800);
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &TMainForm::ClockTick);
    m_clock.start();
}

TMainForm::~TMainForm() = default;

void TMainForm::ClockTick()
{
    statusBar()->showMessage(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
}
