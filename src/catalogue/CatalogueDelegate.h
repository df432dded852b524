#pragma once

#include "widgets/PictureDelegate.h"

// The catalogue grids' cells: colours as swatches (double click or Space chooses another),
// patterns (in the row's colour) and template codes as pictures with picture lists to choose
// from, menu codes as pictures. Other columns are shown and edited as the grid does.
class CatalogueDelegate : public PictureDelegate
{
    Q_OBJECT
public:
    enum class Kind { Color, Pattern, Shape, MenuCode };

    explicit CatalogueDelegate(DbGrid *grid);

    void setKind(const QString &field, Kind kind);

protected:
    QImage cellPicture(const QModelIndex &index, const QSize &size,
                       const QColor &ink) const override;
    QImage itemPicture(const QModelIndex &index, int position, const QString &text,
                       const QSize &size, const QColor &ink) const override;
    QColor colorOf(const QVariant &value) const override;
    QVariant storedColor(const QColor &color) const override;
    int positionOf(const QVariant &value) const override;
};
