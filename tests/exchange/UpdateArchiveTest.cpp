#include "exchange/UpdateArchive.h"

#include <gtest/gtest.h>

namespace {

// A name part with a colon was dropped and the rest kept: "Rep/x:y/Main.ini" was written as
// "Rep/Main.ini", a file the archive did not name. Such names are refused like the others that
// would leave the folder.
TEST(UpdateArchiveTest, EntryNames_KeptInsideTheFolderOrRefused)
{
    const struct
    {
        const char *entry;
        const char *relative; // empty: refused
    } cases[] = {
        {"Rep/1007.fr3", "Rep/1007.fr3"}, {"./Rep\\a.fr3", "Rep/a.fr3"}, {"Rep/", "Rep/"},
        {"a//b", "a/b"},                  {"../x", ""},                  {"a/../../x", ""},
        {"/etc/x", ""},                   {"\\x", ""},                   {"C:x", ""},
        {"C:/x", ""},                     {"Rep/x:y/Main.ini", ""},      {"Data.db:s", ""},
        {"", ""},                         {"./", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(UpdateArchive::safeRelativePath(QString::fromUtf8(c.entry)),
                  QString::fromUtf8(c.relative));
    }
}

} // namespace
