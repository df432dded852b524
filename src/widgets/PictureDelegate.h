#pragma once

#include "widgets/GridDelegate.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

class DbGrid;

// Grid cells shown as pictures rather than text. Each picture field says how its cells are
// edited: a colour chosen with the colour chooser (double click or Space), one of a list of
// pictures whose position is the value, one of the column's own list of values each shown with
// its picture, or not at all. Other fields are shown and edited as the grid does. What the
// pictures look like is the subclass's.
class PictureDelegate : public GridDelegate
{
    Q_OBJECT
public:
    enum class Editing { ColorChooser, ByPosition, ByValue, None };
    // Asks for a colour starting from the current one; nullopt when cancelled.
    using ColorChooser
        = std::function<std::optional<QColor>(QWidget *parent, const QColor &current)>;

    // Replaces the grid's own cell delegate.
    explicit PictureDelegate(DbGrid *grid);

    void setPictureField(const QString &field, Editing editing);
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
    // The picture of a cell of a picture field in the given size; ink is the colour of the
    // cell's text. A null image leaves the cell empty.
    virtual QImage cellPicture(const QModelIndex &index, const QSize &size,
                               const QColor &ink) const = 0;
    // The picture of an item that the cell's editor lists, by its position and text.
    virtual QImage itemPicture(const QModelIndex &index, int position, const QString &text,
                               const QSize &size, const QColor &ink) const = 0;
    // A colour cell's value as a colour, and a colour as the value the cell stores.
    virtual QColor colorOf(const QVariant &value) const;
    virtual QVariant storedColor(const QColor &color) const;
    // The list position a by-position cell's value stands for; -1 for none.
    virtual int positionOf(const QVariant &value) const;

    std::optional<Editing> editingOf(const QModelIndex &index) const;
    // The first colour field's value on the index's row; invalid when there is none.
    QColor colorOfRow(const QModelIndex &index) const;
    DbGrid *grid() const { return m_grid; }

    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    void writeValue(QAbstractItemModel *model, const QModelIndex &index,
                    const QVariant &value) const;

    DbGrid *m_grid;
    QHash<QString, Editing> m_fields; // by lower-case field
    ColorChooser m_chooseColor;
};
