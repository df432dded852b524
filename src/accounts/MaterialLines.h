#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace db {
class Connection;
}

// A stored material line that a typed code or name was found in: what fills the line typed.
struct MaterialMatch
{
    qlonglong id = 0;
    QString code;     // MatNo
    QString name;     // MatName
    QString unit;     // unit
    QVariant unitPrice;
};

// The names of the lines that a typed part of a name was found in, and whose lines they are.
struct MaterialNames
{
    std::optional<qlonglong> ordId; // the distributor whose lines matched; none: any distributor's
    QStringList names;              // distinct, in the order they were first bought
};

// The material lines bought from distributors (table Mat): writing a line typed in the
// distributor account, its total, and finding earlier lines by code or name.
class MaterialLines
{
public:
    explicit MaterialLines(db::Connection &conn) : m_conn(conn) {}

    // The values of a line, by column name (a grid row).
    using Row = std::function<QVariant(const QString &column)>;

    // Writes a line: inserted when its id is below 1 (returning the engine's key), else updated
    // by its id. Empty dates are written as today, numbers as 0, texts as empty texts, flags as
    // 0; quantities and unit prices keep their decimals, amounts are held to the money unit;
    // the columns this window does not keep are written as 0 or empty. An update writes only
    // what differs from asRead (the line as the window read it), over what was read: throws
    // db::StaleRowError, writing nothing, when the line changed or went since.
    qlonglong write(const Row &row, const Row &asRead = {}) const;
    void remove(qlonglong id) const;

    // The line total: quantity in times the unit price, or quantity out times it when nothing
    // came in, worked out on the decimals as typed and rounded once to the cent. The discount
    // is not taken off. Null when an operand is empty.
    static QVariant lineTotal(const QVariant &quantityIn, const QVariant &quantityOut,
                              const QVariant &unitPrice);

    // The most recent line of this distributor with the code (whole, without regard to case),
    // else the most recent line of any distributor with it.
    std::optional<MaterialMatch> findByCode(const QString &code, qlonglong ordId) const;
    // The names of the lines whose name contains the text, among this distributor's lines when
    // two or more match there, else among all distributors' lines when two or more match; none
    // when a name matches once or not at all, so a unique part never fills the line by chance.
    MaterialNames namesContaining(const QString &text, qlonglong ordId) const;
    // The most recent line with exactly this name, among ordId's lines when one is given.
    std::optional<MaterialMatch> latestNamed(const QString &name,
                                             std::optional<qlonglong> ordId) const;

private:
    std::vector<MaterialMatch> matches(const QString &condition, const QVariant &value,
                                       std::optional<qlonglong> ordId,
                                       const QString &order) const;

    db::Connection &m_conn;
};
