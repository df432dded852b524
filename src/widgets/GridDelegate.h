#pragma once

#include <QPointer>
#include <QStyledItemDelegate>
#include <vector>

class DbGrid;
struct GridColumn;

// Shows and edits a DbGrid's cells by their column's editor kind: dates in the locale's short
// format, check boxes toggled in place (stored 0 / 1), numbers, combos and lookups.
// Enter, Tab and Esc inside an editor run the grid's rules.
//
// A number the cell cannot keep as typed (an amount too large to be stored to the cent, a whole
// number outside the column's range) is refused with a message naming the column: the cell keeps
// what it held, and Enter or Tab leave the editor open on the text typed.
//
// A window may answer a committed cell with a dialog (a look-up, a question, an error), whose
// event loop can close the editor under the key or focus event that is still being handled
// for it. Editors closed while such an event runs are only hidden, and deleted once it is done.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridDelegate(DbGrid *grid);

    // While one lives, closed editors are kept until the outermost one ends.
    class EditorGuard
    {
    public:
        explicit EditorGuard(GridDelegate *delegate);
        ~EditorGuard();
        EditorGuard(const EditorGuard &) = delete;
        EditorGuard &operator=(const EditorGuard &) = delete;

    private:
        QPointer<GridDelegate> m_delegate;
    };

    // Whether an editor still shows what it was given: nobody has typed in it.
    static bool isUntouched(const QWidget *editor);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    bool handleEditorEvent(QWidget *editor, QEvent *event);
    // Why the editor's text is not taken into a cell of the column; empty when it is.
    static QString refusal(const GridColumn &column, const QWidget *editor);
    // Says why a text was not taken, once: the focus its message takes would commit it again.
    void refuse(const QString &message) const;

    DbGrid *m_grid;
    int m_guards = 0;
    // A refusal's message is up.
    mutable bool m_refusing = false;
    mutable std::vector<QPointer<QWidget>> m_closedEditors;
};
