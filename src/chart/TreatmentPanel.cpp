/*
 * Builds the chart's treatment controls and hands all work to ChartController. Each button from
 * TreatmentMenus::buttons refills the single PopupMenu1 through the controller's FillMenus and
 * pops it up under itself. A triggered action copies the controls into the controller's Inputs and
 * calls its PopUpClick with the action's hint and catalogue tag. The radios are matched by index
 * with TreatmentMenus::states(), so the two lists must keep the same order.
 */
#include "TreatmentPanel.h"

#include "ChartController.h"
#include "chart/drawing/ChartRenderer.h"
#include "treatment/TreatmentMenus.h"

#include "db/Connection.h"
#include "db/DbError.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TreatmentPanel::TreatmentPanel(ChartController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("TreatmentPanel"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setToolTipsVisible(true);

    auto buttons = new QGridLayout;
    buttons->setSpacing(2);
    const QList<TreatmentMenus::Button> &list = TreatmentMenus::buttons();
    // The buttons fill two rows: 18 buttons give 9 per row, while 17 would give rows of 9 and 8.
    const int perRow = (int(list.size()) + 1) / 2;
    for (int i = 0; i < list.size(); ++i) {
        const TreatmentMenus::Button &b = list.at(i);
        auto button = new QPushButton(QLatin1String(b.caption), this);
        button->setObjectName(QLatin1String(b.name));
        // The menu code is copied into the lambda, so each button keeps its own code.
        const QString code = QLatin1String(b.menuCode);
        connect(button, &QPushButton::clicked, this,
                [this, button, code] { showMenuUnder(button, code); });
        buttons->addWidget(button, i / perRow, i % perRow);
        m_buttons.append(button);
    }

    auto states = new QHBoxLayout;
    for (const TreatmentMenus::State &s : TreatmentMenus::states()) {
        auto radio = new QRadioButton(QLatin1String(s.caption), this);
        radio->setObjectName(QLatin1String(s.name));
        QPalette palette = radio->palette();
        // Both text roles are set to the state's colour so that the radio's caption shows in it.
        palette.setColor(QPalette::WindowText, ChartRenderer::colorOf(s.color));
        palette.setColor(QPalette::ButtonText, ChartRenderer::colorOf(s.color));
        radio->setPalette(palette);
        states->addWidget(radio);
        OptClr.append(radio);
    }
    // The first state starts checked.
    OptClr.first()->setChecked(true);
    ChkShift = new QCheckBox(QStringLiteral("Range"), this);
    ChkShift->setObjectName(QStringLiteral("ChkShift"));
    // New lines default to today's date.
    CmbDate = new QDateEdit(QDate::currentDate(), this);
    CmbDate->setObjectName(QStringLiteral("CmbDate"));
    CmbDate->setCalendarPopup(true);
    CmbPlan = new QComboBox(this);
    CmbPlan->setObjectName(QStringLiteral("CmbPlan"));
    CmbPlan->setEditable(true);
    CmbPlan->setMinimumWidth(120);
    CmbMat = new QComboBox(this);
    CmbMat->setObjectName(QStringLiteral("CmbMat"));
    CmbMat->setEditable(true);
    CmbMat->setMinimumWidth(80);
    states->addSpacing(12);
    states->addWidget(ChkShift);
    states->addSpacing(12);
    states->addWidget(new QLabel(QStringLiteral("Date"), this));
    states->addWidget(CmbDate);
    states->addWidget(new QLabel(QStringLiteral("Dr."), this));
    states->addWidget(CmbPlan);
    states->addWidget(new QLabel(QStringLiteral("Color"), this));
    states->addWidget(CmbMat);
    states->addStretch();

    auto layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addLayout(states);
}

// Finds a button by object name; null when none has that name.
QPushButton *TreatmentPanel::button(const QString &name) const
{
    for (QPushButton *b : m_buttons) {
        if (b->objectName() == name)
            return b;
    }
    return nullptr;
}

// The state comes from TreatmentMenus::states() at the radio's index, not from the index itself; 0
// when no radio is checked.
int TreatmentPanel::checkedState() const
{
    for (int i = 0; i < OptClr.size(); ++i) {
        if (OptClr.at(i)->isChecked())
            return TreatmentMenus::states().at(i).state;
    }
    return 0;
}

void TreatmentPanel::FillMenus(const QString &menuCode)
{
    // Clearing drops the previous button's actions, along with their connections, so each menu
    // shows only its own code's items.
    PopupMenu1->clear();
    for (const TreatmentMenus::Item &item : m_controller.FillMenus(menuCode)) {
        QAction *action = PopupMenu1->addAction(item.caption);
        action->setToolTip(item.hint);
        // The hint is kept as a property and the catalogue tag as the action's data; PopUpClick
        // reads both back.
        action->setProperty("hint", item.hint);
        action->setData(item.tag);
        connect(action, &QAction::triggered, this, [this, action] { PopUpClick(action); });
    }
}

void TreatmentPanel::showMenuUnder(QPushButton *button, const QString &menuCode)
{
    FillMenus(menuCode);
    // An empty menu is not shown. The point (0, height) puts the menu at the button's lower-left
    // corner.
    if (!PopupMenu1->isEmpty())
        PopupMenu1->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TreatmentPanel::PopUpClick(QAction *item)
{
    if (!item)
        return;
    // The controls are written into the controller's Inputs before the call; LastTooth and
    // PrevTooth are left as the controller set them.
    TreatmentApplier::Inputs &inputs = m_controller.inputs();
    inputs.date = CmbDate->date();
    inputs.plan = CmbPlan->currentText();
    inputs.shade = CmbMat->currentText();
    inputs.state = checkedState();
    inputs.range = ChkShift->isChecked();
    m_controller.PopUpClick(item->property("hint").toString(), item->data().toLongLong());
}

void TreatmentPanel::loadLists(const QStringList &shades)
{
    QStringList plans;
    QStringList mats;
    // A failing query keeps whatever was read before it, so plans can be filled while mats stay
    // empty.
    try {
        for (const QVariant &v : m_controller.connection().column(
                 QStringLiteral("Select Plan From Edit Group By Plan"))) {
            // Empty and null values are left out of both lists.
            if (!v.toString().isEmpty())
                plans.append(v.toString());
        }
        for (const QVariant &v : m_controller.connection().column(
                 QStringLiteral("Select MatClr From MatClr"))) {
            if (!v.toString().isEmpty())
                mats.append(v.toString());
        }
    } catch (const db::DbError &) {
        // The lists stay short; the combos still take typed text.
    }
    CmbPlan->clear();
    // A leading empty entry lets the doctor and the shade be left blank.
    CmbPlan->addItem(QString());
    CmbPlan->addItems(plans);
    CmbMat->clear();
    CmbMat->addItem(QString());
    // Table shades come before the given ones, and duplicates are not removed.
    CmbMat->addItems(mats + shades);
}
