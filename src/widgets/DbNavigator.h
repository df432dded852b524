#pragma once

#include "db/Dataset.h"

#include <QPointer>
#include <QWidget>
#include <map>
#include <vector>

class QToolButton;
class DbGrid;

// A row of buttons that move through and edit a dataset: first, prior, next, last, insert,
// delete, edit, post, cancel, refresh. Each is enabled only when it can act. Delete asks first.
// Bound to a grid as well, it posts through the grid so an open cell editor is written first
// and the grid's rowPosted() is emitted, and it moves through the rows as the grid shows them:
// in the grid's order, over the rows its find box and filters leave. Delete and Edit then act
// only on the row the grid shows as current, and Insert is the grid's appendRow(), which
// tells DbGrid::rowAppended().
class DbNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button {
        First = 0x001,
        Prior = 0x002,
        Next = 0x004,
        Last = 0x008,
        Insert = 0x010,
        Delete = 0x020,
        Edit = 0x040,
        Post = 0x080,
        Cancel = 0x100,
        Refresh = 0x200,
        AllButtons = 0x3ff,
        Filter = 0x400 // shown only when asked for
    };
    Q_DECLARE_FLAGS(Buttons, Button)

    explicit DbNavigator(QWidget *parent = nullptr);

    void setDataset(db::Dataset *dataset);
    db::Dataset *dataset() const { return m_dataset; }
    void setGrid(DbGrid *grid);
    DbGrid *grid() const;
    // Which buttons are shown.
    void setButtons(Buttons buttons);
    QToolButton *button(Button which) const;

    // What each button does; false when it did nothing or failed (after the message).
    bool trigger(Button which);

    void updateButtons();

Q_SIGNALS:
    // After Insert without a grid: the window fills its defaults (with a grid, the grid's
    // rowAppended() tells it, once).
    void rowAppended(int row);
    void rowDeleted();
    void filterRequested(); // Filter: the window shows where the rows are narrowed

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyIcons();
    bool post();
    void showError(const QString &text);
    // The rows to move through are the grid's shown rows, or every row: their count, the
    // dataset row at a place, and the place of the current row (-1 when it is not there).
    bool followsGrid() const;
    int routeLength() const;
    int routeRow(int place) const;
    int currentPlace() const;
    bool moveAlong(Button which);

    QPointer<db::Dataset> m_dataset;
    QPointer<DbGrid> m_grid;
    std::map<Button, QToolButton *> m_buttons;
    std::vector<QMetaObject::Connection> m_connections;
    std::vector<QMetaObject::Connection> m_gridConnections;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DbNavigator::Buttons)
