#pragma once

#include <QApplication>

// The application object: shows any error that escapes an event handler instead of letting it
// cross the event loop.
class ClinicApplication : public QApplication
{
    Q_OBJECT
public:
    ClinicApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
