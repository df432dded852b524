#pragma once

#include "DbGrid.h"

#include <QHash>
#include <vector>

// The user's arrangement of a grid's columns: their order, widths and visibility, the sort, the
// defined layout to return to, and the column chooser.
class GridColumnLayout
{
public:
    using ColumnState = DbGrid::ColumnState;

    explicit GridColumnLayout(DbGrid &grid) : m_grid(grid) {}

    std::vector<ColumnState> columnStates() const;
    void applyColumnStates(const std::vector<ColumnState> &states);
    QString sortField() const;
    Qt::SortOrder sortOrder() const;
    void sortBy(const QString &field, Qt::SortOrder order);
    void resetLayout();
    bool chooseColumns();

private:
    // Wide enough for a nine-digit amount with cents, grouped.
    int moneyColumnWidth() const;

    DbGrid &m_grid;
    QHash<int, int> m_hiddenWidths; // widths of hidden columns, by model column
};
