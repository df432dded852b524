#pragma once

#include "GridColumn.h"

#include "db/ViewCriteria.h"

#include <QAbstractProxyModel>
#include <QHash>
#include <QPointer>
#include <vector>

#include "db/Dataset.h"

namespace db {
class DatasetModel;
}

// The rows a DbGrid shows, between the dataset's model and the view. It applies a
// db::ViewCriteria: the find text and the column filters narrow the rows, the sort orders
// them, and grouping puts a caption row before each group and a footer row after it, with
// the group's sums. The grand totals of the footer are over the rows shown.
//
// The row being edited stays where it is, whatever it holds, until it is posted; a new row
// stays last until then. Money adds as Money, whole numbers as integers.
class GridRowsModel : public QAbstractProxyModel
{
    Q_OBJECT
public:
    enum class Kind { Data, GroupCaption, GroupFooter };
    enum Role { KindRole = Qt::UserRole + 100, LevelRole };

    explicit GridRowsModel(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *source) override;
    // The grid's columns, one per column of the source model.
    void setColumns(const std::vector<GridColumn> &columns);
    void setCriteria(const db::ViewCriteria &criteria);
    const db::ViewCriteria &criteria() const { return m_criteria; }

    Kind kind(int row) const;
    int level(int row) const;
    // "Account Name: Rent (12)" for a group's caption row.
    QString captionText(int row) const;
    // A group footer's sum or count under a column; empty for other rows and columns.
    QString footerText(int row, int column) const;
    // The footer's sum or count of a column over all rows shown.
    QString totalText(int column) const;
    // Dataset rows in the order they are shown.
    const std::vector<int> &shownRows() const { return m_shown; }
    // Where a dataset row stands in shownRows(); -1 when it is not shown.
    int shownPosition(int sourceRow) const;
    // A cell as shown, for matching typed text.
    QString cellText(int sourceRow, int column) const;

    int sortColumn() const;
    Qt::SortOrder sortOrder() const;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void criteriaChanged();

private:
    // What ordering and grouping compare: Null first, then numbers, then texts (case folded,
    // as UTF-8, whose byte order is the characters' order).
    struct Key
    {
        quint8 kind = 0;
        double number = 0;
        QByteArray text;
        bool operator==(const Key &other) const
        {
            return kind == other.kind && number == other.number && text == other.text;
        }
        bool operator<(const Key &other) const;
    };
    struct Entry
    {
        Kind kind;
        int level;
        int index; // dataset row, or group
    };
    struct Sum
    {
        qint64 exact = 0;       // Money's thousandths, or whole numbers
        long double approx = 0; // other numbers
        int count = 0;          // values that are not Null
    };
    struct Group
    {
        int level = 0;
        Key key;
        int firstRow = -1;
        int rows = 0;
        std::vector<Sum> sums; // by m_sumColumns
    };

    db::Dataset *dataset() const;
    int fieldOf(int column) const;
    int columnOfField(const QString &field) const;
    int editingRow() const;
    int insertingRow() const;

    Key sortKey(int column, int row) const;
    Key groupKey(int column, int row) const;
    // A typed text to look for, folded once.
    struct Needle
    {
        QString folded;
        QByteArray utf8;
        bool ascii = true;
    };
    static Needle needleOf(const QString &text);
    // Whether a cell, as shown, contains the needle; reads the stored bytes where it can, so a
    // keystroke over a hundred thousand rows makes no string of each cell.
    bool cellContains(const QByteArray *packed, int column, int field, int row,
                      const Needle &needle) const;
    QString dayText(int yyyymmdd) const;

    bool passes(int row) const;
    bool matchesFilters(int row) const;
    bool matchesFind(int row) const;

    void resetCaches();
    void computeOrder();
    void computePass(bool onlyNarrowing);
    void buildEntries();
    void ensureSums() const;
    Sum sumOf(size_t sumIndex, const QVariant &value) const;
    db::Dataset::SumKind sumKind(size_t sumIndex) const;
    // Tells a dataset the fields whose sums the footer shows, for a windowed list's engine.
    void askWindowSums();
    // The footer of a windowed list shown whole: the engine's sums plus the rows changed here.
    bool windowTotals() const;
    QString sumText(int sumIndex, const Sum &sum) const;
    // Rebuilds what is shown, keeping the view's current row, selection and editors.
    void relayout();
    void scheduleRelayout();

    void onSourceReset();
    void onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                             const QList<int> &roles);
    void onDatasetStateChanged();
    void recheckRow(int row);

    QPointer<db::DatasetModel> m_source;
    std::vector<GridColumn> m_columns;
    std::vector<int> m_sumColumns; // columns with a footer
    db::ViewCriteria m_criteria;

    // What computePass() looks for: the find columns and needle, and each filter's needle.
    std::vector<std::pair<int, int>> m_findColumns; // column, field
    Needle m_findNeedle;
    std::vector<Needle> m_filterNeedles;

    // By dataset row.
    std::vector<char> m_pass; // empty when nothing narrows
    std::vector<std::vector<Key>> m_groupKeys; // by grouping level
    std::vector<Key> m_sortKeys;
    std::vector<int> m_order; // every row in sort and group order; empty: the dataset's order
    bool m_orderValid = false;
    std::vector<int> m_proxyOf;
    std::vector<int> m_positionOf; // dataset row -> index in m_shown
    std::vector<int> m_groupColumns;
    int m_sortColumn = -1;

    std::vector<Entry> m_entries;
    std::vector<int> m_shown;
    mutable std::vector<Group> m_groups;
    mutable std::vector<Sum> m_totals;
    mutable bool m_sumsValid = false;

    std::vector<int> m_pendingRows; // changed while being edited
    int m_shownInserting = -1;
    bool m_relayoutScheduled = false;
    QMetaObject::Connection m_stateConnection;
    // Texts of dates and look-ups already formatted, by stored value; folded days by day.
    mutable QHash<QString, QString> m_textCache;
    mutable QHash<int, QString> m_dayTexts;
    mutable QHash<int, bool> m_dayMatches; // of the days, for m_dayMatchNeedle
    mutable QString m_dayMatchNeedle;
};
