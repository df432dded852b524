#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <vector>

class SourceRow;

// How one source table becomes the rows of one local table: the target columns, how each gets
// its value from a source row, and what a failing row does.
struct TableImport
{
    enum class RowErrors {
        SkipQuietly,       // the row is left out without a message
        ShowAndSkip,       // the row's error is shown and the row left out
        ShowAndInsert,     // a reading error is shown and the row written with what was read
        PatientRules,      // errors in the dates, EndEdit and PicFileName are ignored;
                           // any other reading error stops the table
    };

    // One target column (or, computed, several) and where its value comes from. The columns of
    // a table are read in their order, which is the order their errors are shown in.
    struct Column
    {
        enum class Kind { Text, Integer, Number, Date, Flag, FlagNumber, Fixed, Computed };
        Kind kind = Kind::Text;
        QStringList targets;
        QString source;  // the source column the reading kinds convert
        QVariant value;  // Fixed: the value; Integer: what a Null gives
        std::function<QVariantList(const SourceRow &)> compute; // one value per target
    };

    QString operation;     // "Add_AD_Patients"
    QString sourceTable;   // "Patients"
    QString groupColumn;   // when set, one row per distinct value of this source column
    QString targetTable;
    QString deleteSql;
    QString countMessage;  // empty: no count message
    RowErrors rowErrors = RowErrors::ShowAndSkip;
    std::vector<Column> columns;

    QStringList targetColumns() const
    {
        QStringList names;
        for (const Column &column : columns)
            names += column.targets;
        return names;
    }
};
