#pragma once

#include <QString>

namespace db {
class Connection;
class Dataset;
}

// What the catalogue windows (treatments set-up, laboratories set-up) work on: the connection,
// the clinic record and the login's folders. Tests give their own; the program takes the shared
// data module's.
struct CatalogueContext
{
    db::Connection *conn = nullptr;
    db::Dataset *clinic = nullptr; // the clinic record for the report's header; may be null
    QString appFolder;             // where the stored layouts are
    QString reportRoot;            // its "Rep" folder holds MainEdit.fr3
    QString drNo;                  // written into new rows

    // The shared data module's connection with the login context's folders. Throws db::DbError
    // when the database is not open.
    static CatalogueContext shared();
    // The connection; throws db::DbError when there is none.
    db::Connection &connection() const;
};
