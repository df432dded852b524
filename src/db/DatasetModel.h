#pragma once

#include "Dataset.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <vector>

namespace db {

// A Qt table model over a dataset, for grids. Columns are chosen fields with captions; the
// model follows the dataset's rows and writes edits into the dataset's current row (the grid
// decides when to post). Values come back as stored; the grid formats them.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString caption;
        bool visible = true;
        bool readOnly = false;
    };

    explicit DatasetModel(Dataset *dataset, QObject *parent = nullptr);

    Dataset *dataset() const { return m_dataset; }
    // Shows these fields in this order; an empty list shows every field under its own name.
    void setColumns(const std::vector<Column> &columns);
    const std::vector<Column> &columns() const { return m_columns; }
    int columnOf(const QString &field) const;
    QString fieldAt(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Text of a stored value as a grid shows it: numbers to fifteen significant digits, without
    // exponent, grouping or binary noise.
    static QString displayText(const QVariant &value);

private:
    void reset();
    std::vector<Column> effectiveColumns() const;

    QPointer<Dataset> m_dataset;
    std::vector<Column> m_columns;
    bool m_allFields = true;
};

} // namespace db
