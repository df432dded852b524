#pragma once

#include "db/Connection.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <stdexcept>

// The directory of documents and contacts (table tblDoc): a tree of entries, each placed under
// its parent by code.
//
// Codes: a new entry's code is its parent's code followed by "01", sign dropped (a top-level
// entry, parent -1, starts at 101; the first child of 101 is 10101), raised by one while another
// entry has it. Codes are 32-bit: four levels fit; a fifth level is refused.
class DocDirectory
{
public:
    // A text of a box that is no whole 32-bit number; nothing has been written.
    class ConversionError : public std::runtime_error
    {
    public:
        explicit ConversionError(const QString &text)
            : std::runtime_error(text.toStdString()), m_text(text) {}
        QString text() const { return m_text; }

    private:
        QString m_text;
    };

    struct Entry
    {
        qlonglong id = 0;
        int code = 0;
        int parentCode = -1;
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

    explicit DocDirectory(db::Connection &conn) : m_conn(conn) {}

    // A box's text as a code: empty gives 0; anything but a whole 32-bit number throws.
    static int toCode(const QString &text);
    // The first code to try under parentCode; throws ConversionError when it does not fit.
    static int firstCodeUnder(int parentCode);

    // The first free code at or above firstCodeUnder(parentCode).
    int newCode(int parentCode) const;
    // The largest code among the top-level entries; Null when there is none.
    QVariant topLevelMaxCode() const;

    std::optional<Entry> entry(qlonglong id) const;
    // The name shown as the entry's parent: its own name at the top level (or when it is its own
    // parent), else the name of the entry that has the parent code; empty when none has it.
    QString parentNameOf(const Entry &entry) const;

    // Inserts the entry under a new code (entry.code is ignored); returns the new row's ID. Sets
    // *code to the code given, or tried when the insert fails.
    qlonglong insert(const Entry &entry, int *code = nullptr);
    // Writes the entry to row entry.id, taking entry.code as typed, and moves the children of
    // oldCode under the new code with the entry's name as their parent name. False when no row
    // has that ID (nothing is written then).
    bool update(const Entry &entry, int oldCode);
    // Deletes the row; its children keep their parent code. False when no row had that ID.
    bool remove(qlonglong id);

private:
    db::Connection &m_conn;
};
