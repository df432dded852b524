#pragma once

#include "TableImport.h"

#include <QList>
#include <QStringList>

// The previous version's tables and how each one's rows become local rows.
class ImportMappings
{
public:
    static TableImport patients();
    static TableImport edit();
    static TableImport med();
    static TableImport mainMed();
    static TableImport toothInfo();
    static TableImport accounts();
    static TableImport helth();
    static TableImport notes();
    static TableImport mainEdit();
    static TableImport works();
    static TableImport labs();
    static TableImport mat();
    static TableImport orders();

    // Patient reading errors in these columns leave the row's default.
    static QStringList lenientPatientColumns();
    // The date-time value 0 written where an imported row has no date of its own.
    static QDate zeroDate();
};
