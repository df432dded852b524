#pragma once

#include "db/Connection.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <stdexcept>

// The directory of documents and contacts (table tblDoc): a tree of entries, each placed under
// its parent by code, with the files attached to each entry in its own folder (DocFolder).
//
// Codes: a new entry's code is its parent's code followed by "01", sign dropped (a top-level
// entry, parent -1, starts at 101; the first child of 101 is 10101), raised by one while another
// entry has it or files of a deleted entry still lie in its folder. Codes are 64-bit.
class DocDirectory
{
public:
    // A text of a box that is no whole number, or a code too long; nothing has been written.
    class ConversionError : public std::runtime_error
    {
    public:
        explicit ConversionError(const QString &text)
            : std::runtime_error(text.toStdString()), m_text(text) {}
        QString text() const { return m_text; }

    private:
        QString m_text;
    };

    // A change the directory does not make, with the reason for the user; nothing has changed.
    class Refusal : public std::runtime_error
    {
    public:
        explicit Refusal(const QString &text)
            : std::runtime_error(text.toStdString()), m_text(text) {}
        QString text() const { return m_text; }

    private:
        QString m_text;
    };

    struct Entry
    {
        qlonglong id = 0;
        qlonglong code = 0;
        qlonglong parentCode = -1;
        QString name;
        QString parentName;
        QString address;
        QString phone;
        QString mobile;
        QString company;
        QString email;
        QString work;
        QString category;
    };

    // appFolder: the program folder, under which the entries' files lie.
    DocDirectory(db::Connection &conn, const QString &appFolder)
        : m_conn(conn), m_appFolder(appFolder) {}

    // A box's text as a code: empty gives 0; anything but a whole number throws.
    static qlonglong toCode(const QString &text);
    // The first code to try under parentCode; throws ConversionError when it does not fit.
    static qlonglong firstCodeUnder(qlonglong parentCode);

    // The first free code at or above firstCodeUnder(parentCode).
    qlonglong newCode(qlonglong parentCode) const;
    // The largest code among the top-level entries; Null when there is none.
    QVariant topLevelMaxCode() const;

    std::optional<Entry> entry(qlonglong id) const;
    // The name shown as the entry's parent: its own name at the top level (or when it is its own
    // parent), else the name of the entry that has the parent code; empty when none has it.
    QString parentNameOf(const Entry &entry) const;
    // The entries directly under the entry with this ID.
    int childCount(qlonglong id) const;
    // Why an entry with this many children is not deleted.
    static QString hasChildrenText(int children);

    // Inserts the entry under a new code (entry.code is ignored); returns the new row's ID. Sets
    // *code to the code given, or tried when the insert fails. Throws Refusal when the name is
    // empty, or when no entry has the parent code (other than -1, the top level).
    qlonglong insert(const Entry &entry, qlonglong *code = nullptr);
    // Writes to row entry.id the boxes in which entry differs from asRead, the entry as the
    // window read it (the entry as stored now when not given), taking entry.code as typed. The
    // children follow a changed code and get a changed name as their parent name, and the
    // folders of the entry's files and of its children's files move with a changed code or
    // parent, all in one step. Written only while the row still holds what was read in the
    // changed boxes and the code and parent it was read with (its folders were found by them):
    // throws db::StaleRowError when it does not. False when no row has that ID; throws Refusal
    // when the name is empty, the code is another entry's, a changed parent code is no entry's
    // or lies under the entry itself, or the folders cannot move. Nothing is written unless it
    // returns true.
    bool update(const Entry &entry, const std::optional<Entry> &asRead = std::nullopt);
    // Deletes the row; throws Refusal when entries lie under it. Its files stay in their folder,
    // whose code no new entry takes while they are there. False when no row had that ID.
    bool remove(qlonglong id);

private:
    // Throws Refusal for a name that is empty or only spaces: the tree would show the code alone.
    static void requireName(const QString &name);
    bool codeTaken(qlonglong code, qlonglong exceptId) const;
    // Whether an entry with this code lies anywhere below the entry ancestorId (code
    // ancestorCode).
    bool liesUnder(qlonglong code, qlonglong ancestorCode, qlonglong ancestorId) const;
    // Throws Refusal when parentCode is neither -1 nor any entry's code.
    void requireParent(qlonglong parentCode) const;
    bool folderHoldsFiles(const QString &path) const;

    db::Connection &m_conn;
    QString m_appFolder;
};
