#pragma once

#include "catalogue/CatalogueDelegate.h"

#include <QString>

// The laboratory set-up's catalogue cells: template codes as pictures, and a run of equal
// neighbouring cells of the group column shown once, at its first row, as one merged cell.
class LabCatalogueDelegate : public CatalogueDelegate
{
    Q_OBJECT
public:
    LabCatalogueDelegate(DbGrid *grid, const QString &mergedField);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    DbGrid *m_grid;
    QString m_mergedField;
};
