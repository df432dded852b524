#pragma once

#include "widgets/PictureDelegate.h"

#include <QString>

// The laboratory set-up's catalogue cells: template codes as pictures, chosen from the column's
// list of codes, and a run of equal neighbouring cells of the group column shown once, at its
// first row, as one merged cell.
class LabCatalogueDelegate : public PictureDelegate
{
    Q_OBJECT
public:
    LabCatalogueDelegate(DbGrid *grid, const QString &mergedField);

protected:
    QImage cellPicture(const QModelIndex &index, const QSize &size,
                       const QColor &ink) const override;
    QImage itemPicture(const QModelIndex &index, int position, const QString &text,
                       const QSize &size, const QColor &ink) const override;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QString m_mergedField;
};
