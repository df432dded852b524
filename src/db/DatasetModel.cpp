/*
 * Presents a Dataset as a flat Qt table whose columns are either every field of the dataset,
 * rebuilt on each reset, or a list chosen through setColumns, which stays across resets. The
 * dataset's signals drive the model: a reset or an inserted row resets the whole model, and a
 * changed row repaints that row. Each cell is read by the field name of its column, so the column
 * order never has to match the dataset's field order. Display text formats doubles without
 * exponent, and edits first move the dataset's current row and then set the value there.
 */
#include "DatasetModel.h"
#include "SqlValue.h"

#include <QLocale>
#include <cmath>

namespace db {

DatasetModel::DatasetModel(Dataset *dataset, QObject *parent)
    : QAbstractTableModel(parent), m_dataset(dataset)
{
    // Any dataset reset rebuilds the column list when in all-fields mode, because the set of
    // fields may have changed with it.
    connect(dataset, &Dataset::rowsReset, this, &DatasetModel::reset);
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        // Rows outside the model are ignored; otherwise every column of that row is reported
        // changed.
        if (row >= 0 && row < rowCount())
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // An inserted row changes rowCount, so the whole model is reset rather than repainting one
    // row.
    connect(dataset, &Dataset::rowInserted, this, [this](int) { reset(); });
    // m_allFields starts true, so this first reset fills the columns from the dataset's fields.
    reset();
}

void DatasetModel::reset()
{
    beginResetModel();
    // m_dataset is a QPointer and turns null once the dataset is destroyed; chosen columns are
    // left alone here.
    if (m_allFields && m_dataset) {
        m_columns.clear();
        for (const QString &name : m_dataset->fieldNames())
            m_columns.push_back({name, name, true, false});
    }
    endResetModel();
}

void DatasetModel::setColumns(const std::vector<Column> &columns)
{
    beginResetModel();
    m_allFields = columns.empty();
    m_columns = columns;
    endResetModel();
    // The reset above installed an empty list; this second reset fills it with the dataset's field
    // names.
    if (m_allFields)
        reset();
}

int DatasetModel::columnOf(const QString &field) const
{
    for (int i = 0; i < int(m_columns.size()); ++i) {
        // Compared without regard to case; the first match wins, and -1 means the field is not
        // shown.
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString DatasetModel::fieldAt(int column) const
{
    return column >= 0 && column < int(m_columns.size()) ? m_columns[column].field : QString();
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows, and there are none without a dataset.
    return parent.isValid() || !m_dataset ? 0 : m_dataset->rowCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString DatasetModel::displayText(const QVariant &value)
{
    if (SqlValue::isNull(value))
        return {};
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return QString::number(d);
        // Fifteen significant digits are all a double holds exactly, so the binary noise of
        // 1234567.89 or of 10.1 + 20.2 never shows, whatever the size; no exponent either.
        const QString scientific = QString::number(std::fabs(d), 'e', 14); // "d.dddde+xx"
        const qsizetype e = scientific.indexOf(QLatin1Char('e'));
        const QString digits = scientific.left(1) + scientific.mid(2, e - 2);
        const int exponent = scientific.mid(e + 1).toInt();
        QString whole, fraction;
        if (exponent < 0) {
            whole = QStringLiteral("0");
            fraction = QString(-exponent - 1, QLatin1Char('0')) + digits;
        } else if (exponent + 1 >= digits.size()) {
            whole = digits + QString(exponent + 1 - digits.size(), QLatin1Char('0'));
        } else {
            // Example: 1234.5 splits into "1234" and "50000000000"; the loop below trims that to
            // "5", giving "1234.5". In the same way, 0.00125 (exponent -3) becomes "0" and
            // "00125".
            whole = digits.left(exponent + 1);
            fraction = digits.mid(exponent + 1);
        }
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        QString text = whole;
        if (!fraction.isEmpty())
            text += QLocale().decimalPoint() + fraction;
        // The sign was dropped by fabs above and is restored here; a zero never gets a sign.
        if (d < 0 && text != QLatin1String("0"))
            text.prepend(QLatin1Char('-'));
        return text;
    }
    return value.toString();
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!m_dataset || !index.isValid() || index.column() >= int(m_columns.size()))
        return {};
    const QVariant value = m_dataset->value(index.row(), m_columns[index.column()].field);
    switch (role) {
    case Qt::DisplayRole:
        return displayText(value);
    case Qt::EditRole:
        return value;
    case Qt::TextAlignmentRole:
        // Only doubles and 64-bit integers are right-aligned; other types keep the view's default
        // alignment.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < int(m_columns.size()))
        return m_columns[section].caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // A cell is editable only when both the dataset and its column allow writing.
    if (m_dataset && index.isValid() && !m_dataset->isReadOnly()
        && !m_columns[index.column()].readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_dataset || !index.isValid() || role != Qt::EditRole)
        return false;
    // The value is always written to the dataset's current row, so that row is moved to the edited
    // one first; if the move fails, nothing is written.
    if (m_dataset->currentRow() != index.row() && !m_dataset->moveTo(index.row()))
        return false;
    m_dataset->setValue(m_columns[index.column()].field, value);
    return true;
}

} // namespace db
