#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// What the program is: its name, version and the toolkit it runs on. Not gated.
class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);

    QLabel *lblInfo;
    QPushButton *CmdOK; // "إغلاق"

    void CmdOKClick();
};
