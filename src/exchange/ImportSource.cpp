#include "ImportSource.h"

namespace {

class TableCollector : public SourceRowSink
{
public:
    void begin(const SourceTable &layout, int) override { table = layout; }
    void row(const QVariantList &values) override { table.appendRow(values); }

    SourceTable table;
};

} // namespace

SourceTable ImportSource::readTable(const QString &name)
{
    TableCollector collector;
    readRows(name, collector);
    return collector.table;
}
