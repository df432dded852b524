/*
 * Maps each catalogue column kind to one of PictureDelegate's editing modes. It draws cells and
 * list items as pictures made by CataloguePictures. It converts colours and pattern positions
 * between what the grid shows and what is stored.
 */
#include "CatalogueDelegate.h"

#include "treatment/CataloguePictures.h"

#include "db/SqlValue.h"

CatalogueDelegate::CatalogueDelegate(DbGrid *grid) : PictureDelegate(grid) {}

void CatalogueDelegate::setKind(const QString &field, Kind kind)
{
    switch (kind) {
    case Kind::Color:
        setPictureField(field, Editing::ColorChooser);
        break;
    case Kind::Pattern:
        setPictureField(field, Editing::ByPosition);
        break;
    case Kind::Shape:
        setPictureField(field, Editing::ByValue);
        break;
    case Kind::MenuCode:
        setPictureField(field, Editing::None);
        break;
    }
}

QImage CatalogueDelegate::cellPicture(const QModelIndex &index, const QSize &size,
                                      const QColor &ink) const
{
    // The edit role gives the stored value rather than the display text, so the picture follows
    // what the row holds.
    const QVariant value = index.data(Qt::EditRole);
    switch (*editingOf(index)) {
    case Editing::ColorChooser:
        return CataloguePictures::colorSwatch(value, size);
    case Editing::ByPosition:
        return CataloguePictures::patternPicture(value, size, colorOfRow(index));
    case Editing::ByValue:
    case Editing::None:
        break;
    }
    // Shape and menu code cells come here: a Null value draws nothing, and any other value is
    // drawn as its text.
    if (db::SqlValue::isNull(value))
        return {};
    return CataloguePictures::codePicture(value.toString(), size, ink);
}

QImage CatalogueDelegate::itemPicture(const QModelIndex &index, int position, const QString &text,
                                      const QSize &size, const QColor &ink) const
{
    // In a pattern list, the item's position is the pattern number. Every other list draws the
    // item's own text.
    if (editingOf(index) == Editing::ByPosition)
        return CataloguePictures::patternPicture(position, size);
    return CataloguePictures::codePicture(text, size, ink);
}

QColor CatalogueDelegate::colorOf(const QVariant &value) const
{
    return CataloguePictures::colorOf(value);
}

QVariant CatalogueDelegate::storedColor(const QColor &color) const
{
    return CataloguePictures::storedColor(color);
}

int CatalogueDelegate::positionOf(const QVariant &value) const
{
    // Only a known pattern maps to a list position, its number. Anything else gives -1.
    return CataloguePictures::isKnownPattern(value) ? int(db::SqlValue::toInt(value)) : -1;
}
