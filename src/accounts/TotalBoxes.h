#pragma once

#include <QGroupBox>
#include <QString>

class QLineEdit;

// The eight read-only total boxes of the account windows: treatments (works, sales), payments,
// discounts and balance, each for the shown period beside the closed one. The boxes carry the
// object names the windows and their tests look them up by.
class TotalBoxes : public QGroupBox
{
    Q_OBJECT
public:
    // treatments: "Treatments", "Works" or "Total Sales"; the headings go above the two columns
    // and are left out when empty.
    TotalBoxes(const QString &treatments, const QString &discounts, QWidget *parent,
               const QString &shownHeader = {}, const QString &oldHeader = {});

    QLineEdit *txtTotEditNew = nullptr;
    QLineEdit *txtTotEditOld = nullptr;
    QLineEdit *txtTotDep = nullptr;
    QLineEdit *txtTotDepOld = nullptr;
    QLineEdit *txtTotDel = nullptr;
    QLineEdit *txtTotDelOld = nullptr;
    QLineEdit *txtBalance = nullptr;
    QLineEdit *txtOldBalance = nullptr;
};
