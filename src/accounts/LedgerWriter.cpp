/*
 * Reads who is writing from the shared globals' current user and clinic rows; both stay Null
 * without globals.
 */
#include "LedgerWriter.h"

#include "core/TfrmGlobals.h"

LedgerWriter LedgerWriter::current()
{
    LedgerWriter writer;
    if (TfrmGlobals *globals = frmGlobals) {
        writer.userId = globals->FDQueryUsers.value(QStringLiteral("ID"));
        writer.clinicId = globals->FDQueryClinic.value(QStringLiteral("ID"));
    }
    return writer;
}
