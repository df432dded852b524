#pragma once

#include <QString>

namespace db {
class Dataset;
}

// The patient a window was opened for. A window takes it once, when it opens, and every read,
// write, print and child window of it uses this, never the row the shared patient list is on
// by then. A window that follows the card takes a new one on the card's signal.
struct PatientRef
{
    qlonglong patId = 0;
    qlonglong patNo = 0;
    QString name; // first name, a space and last name

    // A saved patient: only such a patient may have rows written for it.
    bool isValid() const { return patId > 0; }
    bool operator==(const PatientRef &) const = default;

    // The current row of a patients dataset; an invalid reference when the dataset is closed,
    // empty, or on a row not yet saved.
    static PatientRef fromCurrent(const db::Dataset &patients);
};
