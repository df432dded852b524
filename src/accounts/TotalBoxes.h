#pragma once

#include "db/Money.h"

#include <QGroupBox>
#include <QString>

class QLineEdit;

// The eight read-only total boxes of the account windows: treatments (works, sales), payments,
// discounts and balance, each for the shown period beside the closed one. The boxes carry the
// object names the windows and their tests look them up by. Each box is wide enough for a
// nine-digit amount with its sign and thousandths, and widens for a larger one.
class TotalBoxes : public QGroupBox
{
    Q_OBJECT
public:
    // One period's figures.
    struct Figures
    {
        Money charges; // treatments, works or sales
        Money payments;
        Money discount;
        Money balance;
    };

    // treatments: "Treatments", "Works" or "Total Sales"; the headings go above the two columns
    // and are left out when empty.
    TotalBoxes(const QString &treatments, const QString &discounts, QWidget *parent,
               const QString &shownHeader = {}, const QString &oldHeader = {});

    // The shown period's figures beside the closed period's.
    void showFigures(const Figures &shown, const Figures &old);

    // An amount as every total box shows it: the plain decimal text of the number, without
    // grouping and with the workstation's decimal separator ("1120", "7,5"), as the printed
    // statement's memos take it over. The windows keep their totals as Money.
    static void showAmount(QLineEdit *box, Money amount);

    QLineEdit *txtTotEditNew = nullptr;
    QLineEdit *txtTotEditOld = nullptr;
    QLineEdit *txtTotDep = nullptr;
    QLineEdit *txtTotDepOld = nullptr;
    QLineEdit *txtTotDel = nullptr;
    QLineEdit *txtTotDelOld = nullptr;
    QLineEdit *txtBalance = nullptr;
    QLineEdit *txtOldBalance = nullptr;
};
