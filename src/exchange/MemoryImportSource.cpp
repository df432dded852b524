/*
 * Keeps named tables in memory and hands them out through the ImportSource interface. Tables are
 * looked up by name without regard to case. connect() must succeed before hasTable() or readRows()
 * can see any table. If an error text has been set, connect() fails with it and every later lookup
 * finds nothing.
 */
#include "MemoryImportSource.h"

#include "ImportError.h"

MemoryImportSource::MemoryImportSource(const QString &fileName) : m_fileName(fileName) {}

// Adding a table whose name matches an existing one, ignoring case, replaces that entry in place,
// so a list never holds two tables that differ only in case.
void MemoryImportSource::addTable(const SourceTable &table)
{
    for (SourceTable &existing : m_tables) {
        if (existing.name().compare(table.name(), Qt::CaseInsensitive) == 0) {
            existing = table;
            return;
        }
    }
    m_tables.append(table);
}

void MemoryImportSource::connect()
{
    // The set error makes every connect() throw, and the source then stays unconnected.
    if (!m_connectError.isEmpty()) {
        throw ImportError(QStringLiteral("Cannot open \"%1\": %2")
                              .arg(m_fileName, m_connectError));
    }
    m_connected = true;
}

bool MemoryImportSource::hasTable(const QString &name)
{
    // An unconnected source reports no tables rather than throwing; readRows() throws instead.
    if (!m_connected)
        return false;
    for (const SourceTable &table : m_tables) {
        if (table.name().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void MemoryImportSource::readRows(const QString &name, SourceRowSink &sink)
{
    if (!m_connected)
        throw ImportError(QStringLiteral("\"%1\" is not open.").arg(m_fileName));
    for (const SourceTable &table : m_tables) {
        if (table.name().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // The sink gets a copy holding only the name and the columns, with the row count given
        // separately, so it learns the shape before any row arrives.
        sink.begin(SourceTable(table.name(), table.columns()), table.rowCount());
        SourceCells cells;
        for (int i = 0; i < table.rowCount(); ++i) {
            // One cell buffer is reused and cleared for each row, so the sink must copy any cells
            // it keeps past the row() call.
            cells.clear();
            for (const QVariant &value : table.row(i))
                cells.push_back(SourceCell::fromVariant(value));
            sink.row(cells);
        }
        return;
    }
    throw ImportError(QStringLiteral("The table \"%1\" was not found in \"%2\".")
                          .arg(name, m_fileName));
}
