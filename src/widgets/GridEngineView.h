#pragma once

#include "db/Dataset.h"
#include "db/ViewCriteria.h"

#include <QPointer>
#include <QString>

class GridRowsModel;

namespace db {
class Connection;
}

// A grid's criteria worked out by the engine, over a list read in blocks: the criteria become a
// view of the list (Dataset::setView) through functions added to the list's connection, which
// key and match a cell exactly as the rows the grid holds are keyed and matched. The rows then
// come in the order shown; the groups, their sizes and sums are the engine's. After a row is
// written the view is read again.
class GridEngineView
{
public:
    explicit GridEngineView(GridRowsModel &model);

    // Whether the rows held are those of the view made from the criteria.
    bool pushedDown() const;
    // Whether the view is to be read again: a row was written, or the criteria changed while a
    // row was being edited.
    bool isStale() const { return m_viewStale; }
    void markStale() { m_viewStale = true; }
    // Forgets the view shown and the functions it calls: the grid shows another list.
    void reset();

    // Makes the view of the current criteria, with the functions it calls, and reads it.
    void applyView();
    void removeFunctions();
    db::Dataset::View viewOf(const db::ViewCriteria &criteria) const;
    void scheduleViewRead();
    // Whether a row written here now stands elsewhere in the view, or changes a group's sums.
    bool viewMoves(int row) const;
    // Lays the rows held out as the view gives them, with the engine's group sizes and sums.
    void buildPushedEntries();

private:
    void addFunctions();
    QString keyTerm(int level, int column) const;

    GridRowsModel &m_model;
    // The functions the view calls, on the connection they were added to; the criteria the
    // view shown was made of, and whether it is to be read again.
    QPointer<db::Connection> m_functionsOn;
    QString m_functionName;
    db::ViewCriteria m_viewCriteria;
    bool m_viewStale = false;
    bool m_viewReadScheduled = false;
};
