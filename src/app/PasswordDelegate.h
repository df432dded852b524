#pragma once

#include "widgets/GridDelegate.h"

// The password column of a grid: the cell shows a bullet per character and is edited in a
// password box. The value itself is stored as typed.
class PasswordDelegate : public GridDelegate
{
    Q_OBJECT
public:
    explicit PasswordDelegate(DbGrid *grid);

    static QString masked(const QString &password);
    // The text the cell of this index shows.
    QString shownText(const QModelIndex &index) const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
