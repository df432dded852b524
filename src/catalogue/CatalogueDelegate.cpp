#include "CatalogueDelegate.h"

#include "treatment/CataloguePictures.h"

#include "widgets/DbGrid.h"
#include "widgets/FieldCombo.h"
#include "widgets/Prompts.h"

#include "db/DbError.h"
#include "db/SqlValue.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QTableView>

namespace {

const QSize comboIconSize(44, 22);

// The colour the cell's text takes, so that a code stays readable on a dark skin and on the
// selected row.
QColor textColor(const QStyleOptionViewItem &option)
{
    const bool selected = option.state & QStyle::State_Selected;
    return option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
}

} // namespace

CatalogueDelegate::CatalogueDelegate(DbGrid *grid) : GridDelegate(grid), m_grid(grid)
{
    grid->view()->setItemDelegate(this);
    m_chooseColor = [](QWidget *parent, const QColor &current) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(current.isValid() ? current : Qt::white,
                                                     parent, QStringLiteral("Color"));
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    };
}

void CatalogueDelegate::setKind(const QString &field, Kind kind)
{
    m_kinds.insert(field.toLower(), kind);
}

std::optional<CatalogueDelegate::Kind> CatalogueDelegate::kindOf(const QModelIndex &index) const
{
    const GridColumn *column = m_grid->column(index.column());
    if (!column)
        return std::nullopt;
    const auto found = m_kinds.constFind(column->field.toLower());
    if (found == m_kinds.constEnd())
        return std::nullopt;
    return *found;
}

QColor CatalogueDelegate::colorOfRow(const QModelIndex &index) const
{
    for (auto it = m_kinds.cbegin(); it != m_kinds.cend(); ++it) {
        const int column = it.value() == Kind::Color ? m_grid->columnOf(it.key()) : -1;
        if (column >= 0)
            return CataloguePictures::colorOf(index.siblingAtColumn(column).data(Qt::EditRole));
    }
    return {};
}

void CatalogueDelegate::initStyleOption(QStyleOptionViewItem *option,
                                        const QModelIndex &index) const
{
    GridDelegate::initStyleOption(option, index);
    if (kindOf(index))
        option->text.clear();
}

void CatalogueDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    GridDelegate::paint(painter, option, index);
    const std::optional<Kind> kind = kindOf(index);
    if (!kind)
        return;
    const QVariant value = index.data(Qt::EditRole);
    const QRect cell = option.rect.adjusted(2, 2, -2, -2);
    if (cell.width() < 4 || cell.height() < 4)
        return;
    QImage picture;
    QRect target = cell;
    switch (*kind) {
    case Kind::Color:
        target.setWidth(std::min(cell.width(), cell.height() * 2));
        picture = CataloguePictures::colorSwatch(value, target.size());
        break;
    case Kind::Pattern:
        target.setWidth(std::min(cell.width(), cell.height() * 2));
        picture = CataloguePictures::patternPicture(value, target.size(), colorOfRow(index));
        break;
    case Kind::Shape:
    case Kind::MenuCode:
        if (db::SqlValue::isNull(value))
            return;
        target.setWidth(std::min(cell.width(), cell.height() * 2));
        picture = CataloguePictures::codePicture(value.toString(), target.size(),
                                                 textColor(option));
        break;
    }
    target.moveCenter(cell.center());
    painter->drawImage(target, picture);
}

QWidget *CatalogueDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    const std::optional<Kind> kind = kindOf(index);
    if (kind == Kind::Color || kind == Kind::MenuCode)
        return nullptr; // chosen with the colour chooser, or read-only
    QWidget *editor = GridDelegate::createEditor(parent, option, index);
    auto *combo = qobject_cast<FieldCombo *>(editor);
    if (!combo || !kind)
        return editor;
    combo->setIconSize(comboIconSize);
    for (int i = 0; i < combo->count(); ++i) {
        const QImage picture = *kind == Kind::Pattern
                                   ? CataloguePictures::patternPicture(i, comboIconSize)
                                   : CataloguePictures::codePicture(
                                       combo->itemText(i), comboIconSize,
                                       combo->palette().color(QPalette::Text));
        combo->setItemIcon(i, QPixmap::fromImage(picture));
    }
    // A picture chosen from the list is written at once.
    auto *self = const_cast<CatalogueDelegate *>(this);
    connect(combo, &QComboBox::activated, self, [self, combo] {
        Q_EMIT self->commitData(combo);
        Q_EMIT self->closeEditor(combo, NoHint);
    });
    return editor;
}

void CatalogueDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<FieldCombo *>(editor);
    if (combo && kindOf(index) == Kind::Pattern) {
        const QVariant value = index.data(Qt::EditRole);
        combo->setCurrentIndex(CataloguePictures::isKnownPattern(value)
                                   ? int(db::SqlValue::toInt(value))
                                   : -1);
        return;
    }
    GridDelegate::setEditorData(editor, index);
}

void CatalogueDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const
{
    auto *combo = qobject_cast<FieldCombo *>(editor);
    if (combo && kindOf(index) == Kind::Pattern) {
        if (combo->currentIndex() >= 0)
            writeValue(model, index, qlonglong(combo->currentIndex()));
        return;
    }
    GridDelegate::setModelData(editor, model, index);
}

bool CatalogueDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (kindOf(index) == Kind::Color) {
        const bool asked =
            event->type() == QEvent::MouseButtonDblClick
            || (event->type() == QEvent::KeyPress
                && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space);
        if (asked) {
            chooseColor(index);
            return true;
        }
    }
    return GridDelegate::editorEvent(event, model, option, index);
}

bool CatalogueDelegate::chooseColor(const QModelIndex &index)
{
    if (!(index.flags() & Qt::ItemIsEditable) || !m_chooseColor)
        return false;
    const QColor current = CataloguePictures::colorOf(index.data(Qt::EditRole));
    const std::optional<QColor> chosen = m_chooseColor(m_grid, current);
    if (!chosen || !chosen->isValid())
        return false;
    writeValue(const_cast<QAbstractItemModel *>(index.model()), index,
               CataloguePictures::storedColor(*chosen));
    return true;
}

void CatalogueDelegate::writeValue(QAbstractItemModel *model, const QModelIndex &index,
                                   const QVariant &value) const
{
    const QVariant old = index.data(Qt::EditRole);
    if (!db::SqlValue::isNull(old) && old.toString() == value.toString())
        return;
    try {
        model->setData(index, value, Qt::EditRole);
    } catch (const db::DbError &e) {
        Prompts::instance().message(m_grid, e.displayText(), {}, Prompts::Icon::Critical);
    }
}
