#include "TotalBoxes.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

QLineEdit *totalBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(QStringLiteral("0"), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setMaximumWidth(120);
    return box;
}

} // namespace

TotalBoxes::TotalBoxes(const QString &treatments, const QString &discounts, QWidget *parent,
                       const QString &shownHeader, const QString &oldHeader)
    : QGroupBox(parent)
{
    auto *grid = new QGridLayout(this);
    txtTotEditNew = totalBox(this, "txtTotEditNew");
    txtTotEditOld = totalBox(this, "txtTotEditOld");
    txtTotDep = totalBox(this, "txtTotDep");
    txtTotDepOld = totalBox(this, "txtTotDepOld");
    txtTotDel = totalBox(this, "txtTotDel");
    txtTotDelOld = totalBox(this, "txtTotDelOld");
    txtBalance = totalBox(this, "txtBalance");
    txtOldBalance = totalBox(this, "txtOldBalance");
    int row = 0;
    if (!shownHeader.isEmpty() || !oldHeader.isEmpty()) {
        grid->addWidget(new QLabel(shownHeader, this), row, 1);
        grid->addWidget(new QLabel(oldHeader, this), row, 2);
        ++row;
    }
    const std::tuple<QString, QLineEdit *, QLineEdit *> rows[] = {
        {treatments, txtTotEditNew, txtTotEditOld},
        {QStringLiteral("Payments"), txtTotDep, txtTotDepOld},
        {discounts, txtTotDel, txtTotDelOld},
        {QStringLiteral("Balance"), txtBalance, txtOldBalance}};
    for (const auto &[caption, shown, closed] : rows) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(shown, row, 1);
        grid->addWidget(closed, row, 2);
        ++row;
    }
    grid->setRowStretch(row, 1);
}
