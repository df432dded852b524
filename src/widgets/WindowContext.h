#pragma once

#include <QString>

namespace db {
class Connection;
class Dataset;
}

// What a set-up window (the treatment catalogue, the laboratories) works on: the connection,
// the clinic record and the login's folders. Tests give their own; the program takes the shared
// data module's (TfrmGlobals::windowContext).
struct WindowContext
{
    db::Connection *conn = nullptr;
    db::Dataset *clinic = nullptr; // the clinic record for the report's header; may be null
    QString appFolder;             // where the stored layouts are
    QString reportRoot;            // its "Rep" folder holds the window's report templates
    QString drNo;                  // written into new rows

    // The connection; throws db::DbError when there is none.
    db::Connection &connection() const;
};
