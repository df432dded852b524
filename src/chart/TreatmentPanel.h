#pragma once

#include <QList>
#include <QWidget>

class ChartController;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QMenu;
class QPushButton;
class QRadioButton;

// The chart's treatment controls: the eighteen treatment buttons that drop down the one popup
// menu PopupMenu1, the state radios OptClr0 to OptClr5, the "Range" box ChkShift and the date,
// doctor and shade of new lines. It only forwards: the menu's items come from the controller's
// FillMenus, a chosen item goes to its PopUpClick with the controls' values.
class TreatmentPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TreatmentPanel(ChartController &controller, QWidget *parent = nullptr);

    QPushButton *button(const QString &name) const;
    QMenu *PopupMenu1 = nullptr;
    QList<QRadioButton *> OptClr;
    QCheckBox *ChkShift = nullptr;
    QDateEdit *CmbDate = nullptr;
    QComboBox *CmbPlan = nullptr;
    QComboBox *CmbMat = nullptr;

    // Rebuilds PopupMenu1 from the catalogue rows of a menu code.
    void FillMenus(const QString &menuCode);
    // Applies a menu item with the values of the controls.
    void PopUpClick(QAction *item);
    // The doctor texts of the stored lines and the shades (table MatClr, then the given ones).
    void loadLists(const QStringList &shades);
    // The checked radio's state.
    int checkedState() const;

private:
    void showMenuUnder(QPushButton *button, const QString &menuCode);

    ChartController &m_controller;
    QList<QPushButton *> m_buttons;
};
