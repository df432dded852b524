#pragma once

#include "GridColumn.h"
#include "GridEngineView.h"
#include "GridGroups.h"
#include "RowKeys.h"

#include "db/ViewCriteria.h"

#include <QAbstractProxyModel>
#include <QHash>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "db/Dataset.h"

namespace db {
class Connection;
class DatasetModel;
}

// The rows a DbGrid shows, between the dataset's model and the view. It applies a
// db::ViewCriteria: the find text and the column filters narrow the rows, the sort orders
// them, and grouping puts a caption row before each group and a footer row after it, with
// the group's sums. The grand totals of the footer are over the rows shown.
//
// The row being edited stays where it is, whatever it holds, until it is posted; a new row
// stays last until then. Money adds as Money, whole numbers as integers.
//
// Over a list read in blocks (Dataset::setWindow) the engine does the same work: the criteria
// become a view of the list (Dataset::setView) through functions this model adds to the
// connection, which key and match a cell exactly as the rows held here are keyed and matched.
// The rows then come in the order shown, read as they are shown; the row count, footers and
// group sizes and sums are the engine's. After a row is written the view is read again.
class GridRowsModel : public QAbstractProxyModel
{
    Q_OBJECT
public:
    using Kind = GridGroups::Kind;
    enum Role { KindRole = Qt::UserRole + 100, LevelRole };

    explicit GridRowsModel(QObject *parent = nullptr);
    ~GridRowsModel() override;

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
    const std::vector<int> &shownRows() const { return m_grouping.shownRows(); }
    // Where a dataset row stands in shownRows(); -1 when it is not shown.
    int shownPosition(int sourceRow) const;
    // A cell as shown, for matching typed text.
    QString cellText(int sourceRow, int column) const;
    // Starts making, away from the window, what the find box matches a long list's rows by.
    void prepareFind(const QStringList &fields);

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
    friend class GridEngineView;

    using Key = RowKeys::Key;
    using CellValue = RowKeys::CellValue;
    using CellOf = RowKeys::CellOf;
    using Needle = RowKeys::Needle;
    using Matching = RowKeys::Matching;

    db::Dataset *dataset() const;
    int fieldOf(int column) const;
    int columnOfField(const QString &field) const;
    int editingRow() const;
    int insertingRow() const;

    CellValue cellAt(int row, int field) const { return RowKeys::cellAt(*dataset(), row, field); }
    const std::vector<GridColumn> &columns() const { return m_keys.columns(); }

    // Whether a row is shown under the find text and filters; the row being edited stays.
    bool passes(int row, int editing) const;

    void resetCaches();
    void computePass(bool onlyNarrowing);
    void buildEntries();
    // Tells a dataset the fields whose sums the footer shows, for a windowed list's engine.
    void askWindowSums();
    // Rebuilds what is shown, keeping the view's current row, selection and editors.
    void relayout();
    void scheduleRelayout();

    void onSourceReset();
    void onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                             const QList<int> &roles);
    void onDatasetStateChanged();
    void recheckRow(int row);

    QPointer<db::DatasetModel> m_source;
    RowKeys m_keys; // holds the columns
    GridGroups m_grouping;
    GridEngineView m_engine;
    db::ViewCriteria m_criteria;

    // What computePass() looks for.
    Matching m_matching;

    std::vector<char> m_pass; // by dataset row; empty when nothing narrows

    std::vector<int> m_pendingRows; // changed while being edited
    int m_shownInserting = -1;
    bool m_relayoutScheduled = false;
    QMetaObject::Connection m_stateConnection;
};
