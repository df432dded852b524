/*
 * Masks a grid's password column. initStyleOption replaces the cell's text with one mask character
 * per character of the cell's edit value, and shownText reads that same masked text back by
 * running initStyleOption on a fresh option. createEditor gives the base editor password echo when
 * it is a line edit.
 */
#include "PasswordDelegate.h"

#include "db/SqlValue.h"

#include <QLineEdit>

PasswordDelegate::PasswordDelegate(DbGrid *grid) : GridDelegate(grid) { }

QString PasswordDelegate::masked(const QString &password)
{
    return QString(password.size(), QChar(0x25CF));
}

QString PasswordDelegate::shownText(const QModelIndex &index) const
{
    QStyleOptionViewItem option;
    initStyleOption(&option, index);
    return option.text;
}

QWidget *PasswordDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    QWidget *editor = GridDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setEchoMode(QLineEdit::Password);
    return editor;
}

void PasswordDelegate::initStyleOption(QStyleOptionViewItem *option,
                                       const QModelIndex &index) const
{
    GridDelegate::initStyleOption(option, index);
    const QVariant value = index.data(Qt::EditRole);
    // A null SQL value masks an empty string, so the cell stays blank rather than showing one mask
    // character per character of the null's text.
    option->text = masked(db::SqlValue::isNull(value) ? QString() : value.toString());
}
