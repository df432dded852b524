#pragma once

#include "db/Params.h"

#include <QString>
#include <functional>

class SourceRow;

// How one source table becomes the rows of one local table: the statements, the conversion of
// a row into the insert's parameters and what a failing row does.
struct TableImport
{
    enum class RowErrors {
        SkipQuietly,       // the row is left out without a message
        ShowAndSkip,       // the row's error is shown and the row left out
        ShowAndInsert,     // a reading error is shown and the row written with what was read
        PatientRules,      // errors in the dates, EndEdit and PicFileName are ignored;
                           // any other reading error stops the table
    };

    QString operation;     // "Add_AD_Patients"
    QString sourceTable;   // "Patients"
    QString groupColumn;   // when set, one row per distinct value of this source column
    QString targetTable;
    QString deleteSql;
    QString insertSql;
    QString countMessage;  // empty: no count message
    RowErrors rowErrors = RowErrors::ShowAndSkip;
    std::function<db::Params(const SourceRow &)> read;
};
