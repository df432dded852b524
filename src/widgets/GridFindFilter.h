#pragma once

#include "db/ViewCriteria.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class DbGrid;
class QLineEdit;
class QWidget;

// What the user narrows and groups a grid's rows by: the find box above it, the filter row
// under its header, typing in a read-only column (the first row starting with it), and the
// grouping fields. Each change goes to the grid as its criteria.
class GridFindFilter : public QObject
{
    Q_OBJECT
public:
    explicit GridFindFilter(DbGrid &grid);

    // The find box's bar, laid out above the grid's view.
    QWidget *findBar() const { return m_findBar; }
    QLineEdit *findBox() const { return m_findBox; }
    void setFindBoxAlwaysShown(bool shown);
    void setFindText(const QString &text);
    QString findText() const;
    // The columns the find box searches: those shown as text.
    QStringList findFields() const;

    void setFilterRowVisible(bool visible);
    bool isFilterRowVisible() const;
    QLineEdit *filterBox(const QString &field) const;
    void setFilterText(const QString &field, const QString &text);
    QString filterText(const QString &field) const;
    void clearFilters();

    void setGroupingEnabled(bool enabled);
    bool isGroupingEnabled() const { return m_groupingEnabled; }
    QStringList groupFields() const;
    void setGroupFields(const QStringList &fields);
    void groupBy(const QString &field);
    void ungroup(const QString &field);

    // Typing in a column that cannot be edited: the first row starting with the typed text.
    void incrementalSearch(const QString &typed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    db::ViewCriteria::Filter filterOf(const QString &field, const QString &text) const;
    // Has a long list's find texts made on other threads, once the events now waiting are done.
    void prepareFind();

    DbGrid &m_grid;
    QWidget *m_findBar = nullptr;
    QLineEdit *m_findBox = nullptr;
    bool m_findBoxAlwaysShown = false;
    bool m_groupingEnabled = false;
    bool m_prepareScheduled = false;
    QHash<QString, QString> m_filterTexts; // by field, as typed
    QString m_typed;                       // incremental search so far
    QElapsedTimer m_typedAt;
};
