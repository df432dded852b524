#include "AccountFrame.h"

#include "PatientStatement.h"
#include "TotalBoxes.h"

#include "core/LoginContext.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGrid.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

AccountFrame::AccountFrame(const QString &objectName, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
}

QGroupBox *AccountFrame::viewBox()
{
    if (!m_viewBox) {
        m_viewBox = new QGroupBox(this);
        m_viewRow = new QHBoxLayout(m_viewBox);
    }
    return m_viewBox;
}

QHBoxLayout *AccountFrame::viewRow()
{
    viewBox();
    return m_viewRow;
}

QComboBox *AccountFrame::addDoctorBox()
{
    QHBoxLayout *row = viewRow();
    auto *doctors = new QComboBox(m_viewBox);
    doctors->setObjectName(QStringLiteral("CmbPlan"));
    doctors->setEditable(true);
    doctors->setInsertPolicy(QComboBox::NoInsert);
    doctors->setMinimumWidth(140);
    row->addWidget(new QLabel(QStringLiteral("Treat Dr."), m_viewBox));
    row->addWidget(doctors);
    return doctors;
}

void AccountFrame::makeRangePickers(QWidget *parent)
{
    CmbFDate = new DateEdit(parent);
    CmbLDate = new DateEdit(parent);
    CmbFDate->setObjectName(QStringLiteral("CmbFDate"));
    CmbLDate->setObjectName(QStringLiteral("CmbLDate"));
}

void AccountFrame::addRangeToView()
{
    QHBoxLayout *row = viewRow();
    if (!CmbFDate)
        makeRangePickers(m_viewBox);
    row->addWidget(new QLabel(QStringLiteral("From Date"), m_viewBox));
    row->addWidget(CmbFDate);
    row->addWidget(new QLabel(QStringLiteral("To"), m_viewBox));
    row->addWidget(CmbLDate);
}

DateRange AccountFrame::pickedRange() const
{
    return {CmbFDate->date(), CmbLDate->date()};
}

void AccountFrame::setPickedRange(const DateRange &range)
{
    const QSignalBlocker blockFrom(CmbFDate);
    const QSignalBlocker blockTo(CmbLDate);
    CmbFDate->setValue(range.from);
    CmbLDate->setValue(range.to);
}

void AccountFrame::fillDoctors(QComboBox *box, const QStringList &doctors)
{
    const QSignalBlocker block(box);
    const QString typed = box->currentText();
    box->clear();
    box->addItems(doctors);
    box->setEditText(typed);
}

DbNavigator::Buttons AccountFrame::editingButtons()
{
    return DbNavigator::First | DbNavigator::Prior | DbNavigator::Next | DbNavigator::Last
           | DbNavigator::Insert | DbNavigator::Delete | DbNavigator::Post | DbNavigator::Cancel;
}

DbNavigator *AccountFrame::makeNavigator(QWidget *parent, DbNavigator::Buttons buttons)
{
    auto *navigator = new DbNavigator(parent);
    navigator->setButtons(buttons);
    return navigator;
}

QWidget *AccountFrame::listBox(const QString &caption)
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!caption.isEmpty())
        layout->addWidget(new QLabel(caption, box));
    return box;
}

void AccountFrame::fillList(QWidget *box, DbGrid *grid, QWidget *unsaved, DbNavigator *navigator)
{
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    layout->addWidget(grid, 1);
    if (unsaved)
        layout->addWidget(unsaved);
    layout->addWidget(navigator);
}

QVBoxLayout *AccountFrame::side()
{
    if (!m_side)
        m_side = new QVBoxLayout;
    return m_side;
}

void AccountFrame::setTotals(TotalBoxes *totals)
{
    side()->addWidget(totals);
    m_totals = totals;
    txtTotEditNew = totals->txtTotEditNew;
    txtTotEditOld = totals->txtTotEditOld;
    txtTotDep = totals->txtTotDep;
    txtTotDepOld = totals->txtTotDepOld;
    txtTotDel = totals->txtTotDel;
    txtTotDelOld = totals->txtTotDelOld;
    txtBalance = totals->txtBalance;
    txtOldBalance = totals->txtOldBalance;
}

QPushButton *AccountFrame::addCommand(const QString &caption, const char *name)
{
    auto *command = new QPushButton(caption, this);
    command->setObjectName(QString::fromLatin1(name));
    side()->addWidget(command);
    return command;
}

void AccountFrame::addCommandSpacing(int size)
{
    side()->addSpacing(size);
}

QPushButton *AccountFrame::makeCloseButton(QWidget *parent)
{
    CmdClose = new QPushButton(QStringLiteral("Close"), parent);
    CmdClose->setObjectName(QStringLiteral("CmdClose"));
    connect(CmdClose, &QPushButton::clicked, this, &QWidget::close);
    return CmdClose;
}

void AccountFrame::layOut(std::initializer_list<QWidget *> lists, int larger, SpareHeight spare)
{
    auto *splitter = new QSplitter(Qt::Vertical, this);
    for (QWidget *list : lists)
        splitter->addWidget(list);
    if (larger >= 0)
        splitter->setStretchFactor(larger, 2);
    auto *body = new QHBoxLayout;
    body->addWidget(splitter, 1);
    layOutBody(body, spare);
}

void AccountFrame::layOut(QLayout *lists, SpareHeight spare)
{
    auto *body = new QHBoxLayout;
    body->addLayout(lists, 1);
    layOutBody(body, spare);
}

void AccountFrame::layOutBody(QHBoxLayout *body, SpareHeight spare)
{
    side()->addStretch(spare == SpareHeight::BelowCommands ? 1 : 0);
    m_side->addWidget(makeCloseButton(this));
    body->addLayout(m_side);

    auto *layout = new QVBoxLayout(this);
    if (m_viewBox)
        layout->addWidget(m_viewBox);
    layout->addLayout(body, 1);
}

void AccountFrame::showTotals(const Figures &shown, const Figures &old)
{
    m_totals->showFigures(shown, old);
}

void AccountFrame::showTotals(const StatementTotals &totals)
{
    showTotals({totals.treatments, totals.payments, totals.discount, totals.balance()},
               {totals.oldTreatments, totals.oldPayments, totals.oldDiscount,
                totals.oldBalance()});
}

QString AccountFrame::reportPath(const QString &fileName)
{
    return QDir(LoginContext::instance().ReportRoot).filePath(QStringLiteral("Rep/") + fileName);
}
