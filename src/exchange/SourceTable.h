#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The rows of one table of the previous version's database, read whole. Values are null
// QVariants for Null, else QString, qlonglong, double, bool or QDateTime.
class SourceTable
{
public:
    SourceTable() = default;
    SourceTable(const QString &name, const QStringList &columns,
                const QList<QVariantList> &rows = {});

    QString name() const { return m_name; }
    QStringList columns() const { return m_columns; }
    // Column position without regard to case, or -1.
    int columnIndex(const QString &column) const;
    int rowCount() const { return int(m_rows.size()); }
    const QVariantList &row(int index) const { return m_rows.at(index); }
    void appendRow(const QVariantList &values) { m_rows.append(values); }

    // One row per distinct value of the column, ordered, Null first: what grouping the source
    // by that column gives. Throws ImportError when the column is missing.
    SourceTable distinct(const QString &column) const;

private:
    QString m_name;
    QStringList m_columns;
    QHash<QString, int> m_index; // each column by its own spelling and in lower case
    QList<QVariantList> m_rows;
};
