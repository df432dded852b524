#pragma once

#include "SourceTable.h"

#include <QString>

// Where the previous version's records are read from. connect() and readTable() throw
// ImportError with a message that names the file and the reason.
class ImportSource
{
public:
    virtual ~ImportSource() = default;

    virtual void connect() = 0;
    virtual bool isConnected() const = 0;
    // Every row and column of the table; the name is matched without regard to case.
    virtual SourceTable readTable(const QString &name) = 0;
    // The file the records come from, for messages.
    virtual QString fileName() const = 0;
};
