/*
 * Draws laboratory catalogue template codes as pictures through CataloguePictures::codePicture,
 * both in grid cells and in the list items offered for a cell. It also blanks the text of a cell
 * in the merged column when that cell equals the one above it.
 */
#include "LabCatalogueDelegate.h"

#include "treatment/CataloguePictures.h"
#include "widgets/DbGrid.h"

#include "db/SqlValue.h"

#include <QStyleOptionViewItem>

LabCatalogueDelegate::LabCatalogueDelegate(DbGrid *grid, const QString &mergedField)
    : PictureDelegate(grid), m_mergedField(mergedField)
{
}

QImage LabCatalogueDelegate::cellPicture(const QModelIndex &index, const QSize &size,
                                         const QColor &ink) const
{
    const QVariant value = index.data(Qt::EditRole);
    // A null cell gives an empty image, so nothing is drawn for it.
    if (db::SqlValue::isNull(value))
        return {};
    return CataloguePictures::codePicture(value.toString(), size, ink);
}

QImage LabCatalogueDelegate::itemPicture(const QModelIndex &, int, const QString &text,
                                         const QSize &size, const QColor &ink) const
{
    return CataloguePictures::codePicture(text, size, ink);
}

void LabCatalogueDelegate::initStyleOption(QStyleOptionViewItem *option,
                                           const QModelIndex &index) const
{
    PictureDelegate::initStyleOption(option, index);
    // Row 0 has nothing above it, and other columns keep their text. For rows A, A, B in the
    // merged column, text shows on rows 0 and 2 only.
    if (index.row() < 1 || index.column() != grid()->columnOf(m_mergedField))
        return;
    const QModelIndex above = index.sibling(index.row() - 1, index.column());
    // Display values are compared, so two cells that show the same text count as equal.
    if (above.data(Qt::DisplayRole) == index.data(Qt::DisplayRole))
        option->text.clear();
}
