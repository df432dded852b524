/*
 * Renders chosen grid fields as pictures and decides how each of them is edited. The constructor
 * installs the delegate on the grid's view, and m_fields maps each lower-cased field to its
 * Editing mode. Paint, editor and event handling all start from editingOf(), so a field that is
 * not registered behaves as in GridDelegate. Colour cells skip the inline editor and go through
 * editorEvent(), chooseColor() and writeValue(). By-position combos store the chosen index, and
 * every write goes through writeValue(), which shows database errors through Prompts.
 */
#include "PictureDelegate.h"

#include "widgets/DbGrid.h"
#include "widgets/FieldCombo.h"
#include "widgets/Prompts.h"

#include "db/DbError.h"
#include "db/SqlValue.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QTableView>

#include <climits>

namespace {

// Twice as wide as high, the same shape paint() gives a cell's picture.
const QSize comboIconSize(44, 22);

// The colour the cell's text takes, so that a picture drawn in it stays readable on a dark skin
// and on the selected row.
QColor textColor(const QStyleOptionViewItem &option)
{
    // On the selected row the highlighted-text colour is used, so the picture contrasts with the
    // selection.
    const bool selected = option.state & QStyle::State_Selected;
    return option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
}

} // namespace

PictureDelegate::PictureDelegate(DbGrid *grid) : GridDelegate(grid), m_grid(grid)
{
    grid->view()->setItemDelegate(this);
    // The default chooser starts from white when the cell holds no valid colour; a cancelled
    // dialog returns an invalid colour, which becomes nullopt. setColorChooser() can replace it.
    m_chooseColor = [](QWidget *parent, const QColor &current) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(current.isValid() ? current : Qt::white,
                                                     parent, QStringLiteral("Color"));
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    };
}

void PictureDelegate::setPictureField(const QString &field, Editing editing)
{
    // Keys are lower-cased, so lookups ignore case; registering a field again replaces its earlier
    // mode.
    m_fields.insert(field.toLower(), editing);
}

std::optional<PictureDelegate::Editing> PictureDelegate::editingOf(const QModelIndex &index) const
{
    // A column index with no column in the grid, or whose field is not registered, gives nullopt,
    // which marks the cell as a plain one.
    const GridColumn *column = m_grid->column(index.column());
    if (!column)
        return std::nullopt;
    const auto found = m_fields.constFind(column->field.toLower());
    if (found == m_fields.constEnd())
        return std::nullopt;
    return *found;
}

QColor PictureDelegate::colorOf(const QVariant &value) const
{
    return value.value<QColor>();
}

QVariant PictureDelegate::storedColor(const QColor &color) const
{
    return color;
}

int PictureDelegate::positionOf(const QVariant &value) const
{
    // Null, a value that is not whole, a negative number or one above INT_MAX all give -1; for
    // example 3 gives 3 and -2 gives -1.
    if (db::SqlValue::isNull(value))
        return -1;
    bool whole = false;
    const qlonglong position = db::SqlValue::toInt(value, &whole);
    return whole && position >= 0 && position <= INT_MAX ? int(position) : -1;
}

QColor PictureDelegate::colorOfRow(const QModelIndex &index) const
{
    // Only ColorChooser fields that have a column in the grid count. With several of them, the one
    // QHash iteration reaches first is used.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const int column = it.value() == Editing::ColorChooser ? m_grid->columnOf(it.key()) : -1;
        if (column >= 0)
            return colorOf(index.siblingAtColumn(column).data(Qt::EditRole));
    }
    return {};
}

void PictureDelegate::initStyleOption(QStyleOptionViewItem *option,
                                      const QModelIndex &index) const
{
    GridDelegate::initStyleOption(option, index);
    // The text is cleared so the base class still paints the background and selection but no text
    // under the picture.
    if (editingOf(index))
        option->text.clear();
}

void PictureDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    GridDelegate::paint(painter, option, index);
    if (!editingOf(index))
        return;
    // The picture sits in the cell inset by 2 pixels, no wider than twice its height, and centred.
    // For example a 100x20 cell gives a 96x16 area and a 32x16 picture. Cells under 4 pixels after
    // the inset are left empty.
    const QRect cell = option.rect.adjusted(2, 2, -2, -2);
    if (cell.width() < 4 || cell.height() < 4)
        return;
    QRect target = cell;
    target.setWidth(std::min(cell.width(), cell.height() * 2));
    const QImage picture = cellPicture(index, target.size(), textColor(option));
    if (picture.isNull())
        return;
    target.moveCenter(cell.center());
    painter->drawImage(target, picture);
}

QWidget *PictureDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const std::optional<Editing> editing = editingOf(index);
    // Colour cells get no inline editor, since they are edited through editorEvent(). A cell that
    // is not a picture field falls through and gets the base editor unchanged.
    if (editing == Editing::ColorChooser || editing == Editing::None)
        return nullptr; // chosen with the colour chooser, or read-only
    QWidget *editor = GridDelegate::createEditor(parent, option, index);
    auto *combo = qobject_cast<FieldCombo *>(editor);
    if (!combo || !editing)
        return editor;
    combo->setIconSize(comboIconSize);
    // Icons are drawn with the combo's own text colour, because they appear in its list, not in
    // the cell.
    const QColor ink = combo->palette().color(QPalette::Text);
    for (int i = 0; i < combo->count(); ++i) {
        const QImage picture = itemPicture(index, i, combo->itemText(i), comboIconSize, ink);
        combo->setItemIcon(i, QPixmap::fromImage(picture));
    }
    // A picture chosen from the list is written at once.
    auto *self = const_cast<PictureDelegate *>(this);
    connect(combo, &QComboBox::activated, self, [self, combo] {
        Q_EMIT self->commitData(combo);
        Q_EMIT self->closeEditor(combo, NoHint);
    });
    return editor;
}

void PictureDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<FieldCombo *>(editor);
    if (combo && editingOf(index) == Editing::ByPosition) {
        const int position = positionOf(index.data(Qt::EditRole));
        // A stored position at or past the list's end shows no choice, as -1 does.
        combo->setCurrentIndex(position < combo->count() ? position : -1);
        return;
    }
    GridDelegate::setEditorData(editor, index);
}

void PictureDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                   const QModelIndex &index) const
{
    auto *combo = qobject_cast<FieldCombo *>(editor);
    if (combo && editingOf(index) == Editing::ByPosition) {
        // With nothing chosen the cell keeps its value; otherwise the index is stored as a
        // qlonglong.
        if (combo->currentIndex() >= 0)
            writeValue(model, index, qlonglong(combo->currentIndex()));
        return;
    }
    GridDelegate::setModelData(editor, model, index);
}

bool PictureDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                  const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Double click or Space on a colour cell opens the chooser and consumes the event; every other
    // event goes to the base class.
    if (editingOf(index) == Editing::ColorChooser) {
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

bool PictureDelegate::chooseColor(const QModelIndex &index)
{
    // The dialog's parent is the grid. An empty chooser function also counts as "cannot edit".
    if (!(index.flags() & Qt::ItemIsEditable) || !m_chooseColor)
        return false;
    const QColor current = colorOf(index.data(Qt::EditRole));
    const std::optional<QColor> chosen = m_chooseColor(m_grid, current);
    if (!chosen || !chosen->isValid())
        return false;
    // The index only exposes a const model, and setData() needs a non-const one.
    writeValue(const_cast<QAbstractItemModel *>(index.model()), index, storedColor(*chosen));
    return true;
}

void PictureDelegate::writeValue(QAbstractItemModel *model, const QModelIndex &index,
                                 const QVariant &value) const
{
    // A value whose string form equals the stored one is not written again, so choosing the
    // current colour causes no database write. A Null cell is always written.
    const QVariant old = index.data(Qt::EditRole);
    if (!db::SqlValue::isNull(old) && old.toString() == value.toString())
        return;
    try {
        // A database failure in setData() surfaces as db::DbError. It is shown as a critical
        // message with the empty title, which becomes the application's name.
        model->setData(index, value, Qt::EditRole);
    } catch (const db::DbError &e) {
        Prompts::instance().message(m_grid, e.displayText(), {}, Prompts::Icon::Critical);
    }
}
