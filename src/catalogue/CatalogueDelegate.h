#pragma once

#include "widgets/GridDelegate.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

class DbGrid;

// The catalogue grids' cells: colours as swatches (double click or Space chooses another),
// patterns (in the row's colour) and template codes as pictures with picture lists to choose
// from, menu codes as pictures. Other columns are shown and edited as the grid does.
class CatalogueDelegate : public GridDelegate
{
    Q_OBJECT
public:
    enum class Kind { Color, Pattern, Shape, MenuCode };
    // Asks for a colour starting from the current one; nullopt when cancelled.
    using ColorChooser
        = std::function<std::optional<QColor>(QWidget *parent, const QColor &current)>;

    // Replaces the grid's own cell delegate.
    explicit CatalogueDelegate(DbGrid *grid);

    void setKind(const QString &field, Kind kind);
    void setColorChooser(ColorChooser chooser) { m_chooseColor = std::move(chooser); }

    // Runs the colour chooser for the cell and writes the chosen colour; false when cancelled
    // or the cell cannot be edited.
    bool chooseColor(const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    std::optional<Kind> kindOf(const QModelIndex &index) const;
    // The colour of the cell's row, for its pattern picture.
    QColor colorOfRow(const QModelIndex &index) const;
    void writeValue(QAbstractItemModel *model, const QModelIndex &index,
                    const QVariant &value) const;

    DbGrid *m_grid;
    QHash<QString, Kind> m_kinds; // by lower-case field
    ColorChooser m_chooseColor;
};
