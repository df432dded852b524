#include "LabCatalogueDelegate.h"

#include "widgets/DbGrid.h"

#include <QStyleOptionViewItem>

LabCatalogueDelegate::LabCatalogueDelegate(DbGrid *grid, const QString &mergedField)
    : CatalogueDelegate(grid), m_grid(grid), m_mergedField(mergedField)
{
}

void LabCatalogueDelegate::initStyleOption(QStyleOptionViewItem *option,
                                           const QModelIndex &index) const
{
    CatalogueDelegate::initStyleOption(option, index);
    if (index.row() < 1 || index.column() != m_grid->columnOf(m_mergedField))
        return;
    const QModelIndex above = index.sibling(index.row() - 1, index.column());
    if (above.data(Qt::DisplayRole) == index.data(Qt::DisplayRole))
        option->text.clear();
}
