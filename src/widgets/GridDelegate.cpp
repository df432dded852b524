/*
 * Paints and edits DbGrid cells according to each GridColumn's editor kind, and routes editor keys
 * into the grid's own commit and navigation. paint picks a path by the rows model's row kind, and
 * initStyleOption formats data cells through GridFormat. createEditor picks a widget by editor
 * kind and registers it as the view's open editor. setEditorData fills it and tags the text given,
 * and setModelData checks refusal before writing through DbGrid::setCellValue. eventFilter wraps
 * each editor event in an EditorGuard, so editors closed meanwhile are only hidden and queued in
 * m_closedEditors, then deleted when the outermost guard ends.
 */
#include "GridDelegate.h"

#include "DateEdit.h"
#include "DbGrid.h"
#include "GridFormat.h"
#include "FieldCombo.h"
#include "GridFooter.h"
#include "GridRowsModel.h"
#include "GridView.h"
#include "LookupCombo.h"
#include "MoneyEdit.h"
#include "Prompts.h"

#include "db/Money.h"
#include "db/SqlValue.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLocale>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>

#include <utility>

using Editor = GridColumn::Editor;

namespace {

// The text an editor was given, to tell whether anyone has typed in it since.
const char *const givenText = "gridGivenText";

// Line edits and combo boxes report their current text, and spin boxes their displayed text. Any
// other widget gives an empty string.
QString editorText(const QWidget *editor)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(editor))
        return line->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(editor))
        return combo->currentText();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(editor))
        return spin->text();
    return {};
}

} // namespace

// True only when setEditorData tagged the editor and its text still equals that tag. A null
// editor, or one never filled, counts as touched. For example, given "12", the user types "3" and
// deletes it: the text is "12" again, so it counts as untouched.
bool GridDelegate::isUntouched(const QWidget *editor)
{
    const QVariant given = editor ? editor->property(givenText) : QVariant();
    return given.isValid() && given.toString() == editorText(editor);
}

GridDelegate::GridDelegate(DbGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

// Guards nest, and each one raises the delegate's count by one.
GridDelegate::EditorGuard::EditorGuard(GridDelegate *delegate) : m_delegate(delegate)
{
    ++m_delegate->m_guards;
}

GridDelegate::EditorGuard::~EditorGuard()
{
    // Only the guard that brings the count to zero deletes anything. When the delegate is already
    // gone, the QPointer is null and nothing is done.
    if (!m_delegate || --m_delegate->m_guards > 0)
        return;
    // exchange empties the list as it is taken. The QPointer check skips editors already deleted,
    // and deleteLater leaves the deletion to the event loop.
    for (const QPointer<QWidget> &editor : std::exchange(m_delegate->m_closedEditors, {})) {
        if (editor)
            editor->deleteLater();
    }
}

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    const GridRowsModel *rows = m_grid->m_rows;
    switch (rows->kind(index.row())) {
    case GridRowsModel::Kind::Data:
        QStyledItemDelegate::paint(painter, option, index);
        return;
    case GridRowsModel::Kind::GroupCaption:
        // The empty return leaves this row to the view.
        return; // the view draws it across the whole row
    case GridRowsModel::Kind::GroupFooter: {
        // Not selectable, so the view hands over a disabled palette: the sums must still read.
        painter->save();
        painter->fillRect(option.rect, option.palette.color(QPalette::Active, QPalette::Button));
        painter->setPen(option.palette.color(QPalette::Active, QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        const QString text = rows->footerText(index.row(), index.column());
        if (!text.isEmpty()) {
            // Each footer text painted is handed to the footer's widenFor for its column.
            m_grid->m_footer->widenFor(index.column(), text);
            QFont bold = option.font;
            bold.setBold(true);
            painter->setFont(bold);
            painter->setPen(option.palette.color(QPalette::Active, QPalette::ButtonText));
            // Inset 4 pixels on the left and 5 on the right. visualAlignment mirrors the right
            // alignment in a right-to-left layout.
            painter->drawText(option.rect.adjusted(4, 0, -5, 0),
                              QStyle::visualAlignment(option.direction,
                                                      Qt::AlignRight | Qt::AlignVCenter),
                              text);
        }
        // Undoes the fill colour, pen and bold font set above, so later cells paint with the
        // caller's painter state.
        painter->restore();
        return;
    }
    }
}

// Starts from the standard option, then replaces the text by column kind. An index with no defined
// column keeps the default.
void GridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const GridColumn *column = m_grid->column(index.column());
    if (!column)
        return;
    const QVariant value = index.data(Qt::EditRole);
    if (column->editor == Editor::Check) {
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        // Check cells draw only the indicator. The state comes from SqlValue::toFlag and the text
        // is cleared.
        option->checkState = db::SqlValue::toFlag(value) ? Qt::Checked : Qt::Unchecked;
        option->text.clear();
        return;
    }
    if (column->masked) {
        // One repeated character stands for each character of the formatted text, so the length
        // shows but not the content.
        option->text = QString(GridFormat::text(*column, value).size(), QChar(0x25CF));
        return;
    }
    option->text = GridFormat::text(*column, value);
    // Money, Number and Integer cells are right aligned.
    const bool number = column->editor == Editor::Money || column->editor == Editor::Number
                        || column->editor == Editor::Integer;
    if (number)
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    // In a right-to-left window a left-to-right locale's dates and signed numbers keep their
    // own order ("10 May 2024", "-5"), not the window's.
    if ((number || column->editor == Editor::Date) && option->direction == Qt::RightToLeft
        && QLocale().textDirection() == Qt::LeftToRight && !option->text.isEmpty())
        option->text = QChar(0x202A) + option->text + QChar(0x202C);
}

// Check columns get no editor, because editorEvent toggles them in place. Money and Number share
// MoneyEdit. An editor kind not listed, and a masked column, get a plain line edit, shown as a
// password when masked.
QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const GridColumn *column = m_grid->column(index.column());
    if (!column || column->editor == Editor::Check)
        return nullptr;
    QWidget *editor = nullptr;
    switch (column->editor) {
    case Editor::Integer: {
        auto *edit = new QLineEdit(parent);
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("-?[0-9]*")), edit));
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        editor = edit;
        break;
    }
    case Editor::Money:
    case Editor::Number:
        editor = new MoneyEdit(parent);
        break;
    case Editor::Date:
        editor = new DateEdit(parent);
        break;
    case Editor::Combo:
        editor = new FieldCombo(column->items, column->itemsEditable, parent);
        break;
    case Editor::Lookup:
        editor = new LookupCombo(column->lookup, column->lookupKey, column->lookupList, parent);
        break;
    default: {
        auto *edit = new QLineEdit(parent);
        if (column->masked)
            edit->setEchoMode(QLineEdit::Password);
        editor = edit;
        break;
    }
    }
    editor->setAutoFillBackground(true);
    // Registers the editor with the view, so that double-click and key handling can tell it is the
    // cell's open editor.
    m_grid->m_view->setOpenEditor(editor, index);
    return editor;
}

// Unregisters the editor. While any EditorGuard lives, the editor is hidden and queued instead of
// destroyed, because the event that led here may still be using it.
void GridDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    if (m_grid->m_view->openEditor() == editor)
        m_grid->m_view->setOpenEditor(nullptr);
    if (m_guards > 0) {
        editor->hide();
        m_closedEditors.emplace_back(editor);
        return;
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

// MoneyEdit is tested before QLineEdit because it is a line edit itself; refusal reads its text as
// one. Reordering these branches would send money editors down the plain-text path.
void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    if (auto *money = qobject_cast<MoneyEdit *>(editor)) {
        money->setValue(value);
    } else if (auto *date = qobject_cast<DateEdit *>(editor)) {
        date->setValue(value);
    } else if (auto *lookup = qobject_cast<LookupCombo *>(editor)) {
        lookup->setValue(value);
    } else if (auto *combo = qobject_cast<FieldCombo *>(editor)) {
        combo->setValue(value);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // An SQL null becomes empty text.
        line->setText(db::SqlValue::isNull(value) ? QString() : value.toString());
    }
    // Tags the text as given, which isUntouched compares against later.
    editor->setProperty(givenText, editorText(editor));
}

// Only line-edit editors are checked: MoneyEdit by its own rule, and Integer columns by parsing
// and range. Empty integer text is accepted, and setModelData stores it as null. For example, with
// lowest 1 and highest 10, the text "12" gives "X" takes only 1 to 10, not 12.
QString GridDelegate::refusal(const GridColumn &column, const QWidget *editor)
{
    const auto *line = qobject_cast<const QLineEdit *>(editor);
    if (!line)
        return {};
    if (qobject_cast<const MoneyEdit *>(editor))
        return MoneyEdit::refusal(line->text(), column.caption);
    if (column.editor != Editor::Integer)
        return {};
    const QString text = line->text().trimmed();
    if (text.isEmpty())
        return {};
    bool ok = false;
    // toLongLong fails on non-digit text and on numbers outside the qlonglong range.
    const qlonglong number = text.toLongLong(&ok);
    if (!ok)
        return QStringLiteral("\"%1\": \"%2\" is not a whole number that can be kept.")
            .arg(column.caption, text);
    if (number < column.lowest || number > column.highest)
        return QStringLiteral("\"%1\" takes only %2 to %3, not %4.")
            .arg(column.caption)
            .arg(column.lowest)
            .arg(column.highest)
            .arg(number);
    return {};
}

// Reentrancy guard: while a message is up, a second refusal is dropped. The QPointer tells whether
// the delegate survived the modal message; only then is the flag reset.
void GridDelegate::refuse(const QString &message) const
{
    if (m_refusing)
        return;
    m_refusing = true;
    const QPointer<const GridDelegate> self(this);
    Prompts::instance().message(m_grid, message, {}, Prompts::Icon::Critical);
    if (self)
        m_refusing = false;
}

// The model argument is unused. Values go through DbGrid::setCellValue, and a refused text leaves
// the cell as it was.
void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *,
                                const QModelIndex &index) const
{
    const GridColumn *column = m_grid->column(index.column());
    if (!column)
        return;
    if (const QString refused = refusal(*column, editor); !refused.isEmpty()) {
        // The cell keeps what it held.
        refuse(refused);
        return;
    }
    QVariant value;
    if (auto *money = qobject_cast<MoneyEdit *>(editor)) {
        value = money->value();
        // A total is kept to the cent, rounded once from every digit typed.
        if (column->editor == Editor::Money && !column->perUnit && !db::SqlValue::isNull(value)) {
            // Reparses the typed text with parseCents so rounding happens once, from every digit
            // typed. If parsing fails, the MoneyEdit value stands. Per-unit money and Number
            // columns keep the editor's value as it is.
            if (const std::optional<Money> cents = Money::parseCents(money->text()))
                value = cents->toStored();
        }
    } else if (auto *date = qobject_cast<DateEdit *>(editor)) {
        // A stored date with a time part keeps it unless the day itself was changed.
        const QVariant old = index.data(Qt::EditRole);
        // Same day and not cleared: nothing is written, so a stored time part stays. A cleared
        // date writes null, and any other date writes SqlValue::dateText of the day.
        if (date->value().toDate() == db::SqlValue::toDate(old) && !date->isNull())
            return;
        value = date->isNull() ? QVariant() : QVariant(db::SqlValue::dateText(date->date()));
    } else if (auto *lookup = qobject_cast<LookupCombo *>(editor)) {
        value = lookup->value();
    } else if (auto *combo = qobject_cast<FieldCombo *>(editor)) {
        value = combo->value();
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        const QString text = line->text();
        if (column->editor == Editor::Integer) {
            bool ok = false;
            const qlonglong number = text.toLongLong(&ok);
            // Empty text fails toLongLong and stores null; refusal has already rejected any other
            // text that does not parse.
            value = ok ? QVariant(number) : QVariant();
        } else {
            value = text;
        }
    }
    m_grid->setCellValue(index, value);
}

// Check columns toggle here without an editor, and other columns go to the base class. A
// non-editable check cell returns false, leaving the event to the view.
bool GridDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                               const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const GridColumn *column = m_grid->column(index.column());
    if (!column || column->editor != Editor::Check)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (!(index.flags() & Qt::ItemIsEditable))
        return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left-button release inside the cell's rect toggles.
        toggle = mouse->button() == Qt::LeftButton
                 && option.rect.contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        return true; // the release already toggled it
    } else if (event->type() == QEvent::KeyPress) {
        toggle = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
    }
    if (!toggle)
        return false;
    const bool on = db::SqlValue::toFlag(index.data(Qt::EditRole));
    // Writes the opposite flag as integer 0 or 1.
    m_grid->setCellValue(index, qlonglong(on ? 0 : 1));
    return true;
}

// Objects that are not widgets go to the base filter. The guard defers deleting any editor closed
// during handling. self is checked because a dialog shown meanwhile may destroy the delegate, in
// which case false is returned.
bool GridDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *editor = qobject_cast<QWidget *>(object);
    if (!editor)
        return QStyledItemDelegate::eventFilter(object, event);
    const QPointer<GridDelegate> self(this);
    const EditorGuard guard(this);
    const bool handled = handleEditorEvent(editor, event);
    return self && handled;
}

bool GridDelegate::handleEditorEvent(QWidget *editor, QEvent *event)
{
    // The message about a refused text takes the focus; the editor keeps the text meanwhile.
    if (m_refusing && event->type() == QEvent::FocusOut)
        return true;
    GridView *view = m_grid->m_view;
    // Runs only for the view's registered editor, and only when double-click is not an edit
    // trigger. It commits, closes the editor, then re-emits doubleClicked on the cell. The index
    // is persistent, so it follows rows that the commit moves.
    if (event->type() == QEvent::MouseButtonDblClick && view->openEditor() == editor
        && !(view->editTriggers() & QAbstractItemView::DoubleClicked)) {
        // The grid's double click does something else than editing: it does it here too.
        const QPersistentModelIndex cell = view->openEditorIndex();
        const QPointer<DbGrid> grid(m_grid);
        Q_EMIT commitData(editor);
        // grid and the open editor are checked again after commitData, because its handlers may
        // destroy the grid or close the editor.
        if (grid && view->openEditor() == editor)
            Q_EMIT closeEditor(editor, NoHint);
        if (grid && cell.isValid()) {
            view->setFocus(Qt::MouseFocusReason);
            Q_EMIT view->doubleClicked(cell);
        }
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QStyledItemDelegate::eventFilter(editor, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        const bool shifted = key->modifiers() & Qt::ShiftModifier;
        // Return, Enter and Tab go forward, while Backtab and Shift+Tab go back. Shift with Return
        // still goes forward.
        const bool forward = key->key() != Qt::Key_Backtab
                             && !(key->key() == Qt::Key_Tab && shifted);
        const QPointer<QWidget> alive(editor);
        const QPointer<DbGrid> grid(m_grid);
        // The row and field are read before the commit, because commit handlers may move rows or
        // close the editor.
        const QModelIndex cell = m_grid->m_view->currentIndex();
        const int row = m_grid->sourceRow(cell);
        const GridColumn *column = m_grid->column(cell.column());
        const QString field = column ? column->field : QString();
        // Refused text is not committed: it stays in the editor to be put right.
        if (const QString refused = column ? refusal(*column, editor) : QString();
            !refused.isEmpty()) {
            refuse(refused);
            return true;
        }
        Q_EMIT commitData(editor);
        if (!grid)
            return true;
        // The editor is closed only when it still exists and is still the open one.
        if (alive && m_grid->m_view->openEditor() == editor)
            Q_EMIT closeEditor(editor, NoHint);
        // cellCommitted carries the row and field read before the commit.
        if (row >= 0 && !field.isEmpty())
            Q_EMIT m_grid->cellCommitted(row, field);
        // Moves on to the next or previous cell, depending on forward.
        if (grid)
            grid->advance(forward, true);
        return true;
    }
    case Qt::Key_Escape:
        // Only this cell's typing goes; the row keeps its earlier cells until a second Esc.
        Q_EMIT closeEditor(editor, RevertModelCache);
        return true;
    default:
        return QStyledItemDelegate::eventFilter(editor, event);
    }
}
