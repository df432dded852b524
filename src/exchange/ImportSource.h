#pragma once

#include "SourceCell.h"
#include "SourceTable.h"

#include <QString>
#include <QVariantList>

// Receives the rows of one source table as they are read, one at a time.
class SourceRowSink
{
public:
    virtual ~SourceRowSink() = default;
    // The table's stored name and its columns (a table without rows), and how many rows the
    // source says it holds, or -1 when it cannot tell.
    virtual void begin(const SourceTable &layout, int rowCount) = 0;
    // The cells of one row in the layout's column order; they are the reader's, refilled for
    // the next row.
    virtual void row(const SourceCells &cells) = 0;
};

// Where the previous version's records are read from. connect() and readRows() throw
// ImportError with a message that names the file and the reason.
class ImportSource
{
public:
    virtual ~ImportSource() = default;

    virtual void connect() = 0;
    virtual bool isConnected() const = 0;
    // Whether the open file holds the table; the name is matched without regard to case.
    virtual bool hasTable(const QString &name) = 0;
    // Throws ImportError, naming the file and the table, when one of these tables (those the
    // file holds) is damaged or cut short, before anything is read from any of them.
    virtual void checkTables(const QStringList &names) { Q_UNUSED(names); }
    // Hands every row of the table to sink as it is read, keeping none of them; the name is
    // matched without regard to case.
    virtual void readRows(const QString &name, SourceRowSink &sink) = 0;
    // Every row and column of the table at once.
    SourceTable readTable(const QString &name);
    // The file the records come from, for messages.
    virtual QString fileName() const = 0;
};
