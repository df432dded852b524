/*
 * Builds a whole table in memory from the streaming reader: readTable runs readRows into a
 * collector that keeps begin's layout and copies each row's reused cells into values.
 */
#include "ImportSource.h"

namespace {

class TableCollector : public SourceRowSink
{
public:
    void begin(const SourceTable &layout, int) override { table = layout; }
    void row(const SourceCells &cells) override
    {
        QVariantList values;
        values.reserve(qsizetype(cells.size()));
        for (const SourceCell &cell : cells)
            values.append(cell.toVariant());
        table.appendRow(values);
    }

    SourceTable table;
};

} // namespace

SourceTable ImportSource::readTable(const QString &name)
{
    TableCollector collector;
    readRows(name, collector);
    return collector.table;
}
