/*
 * Builds a bar of tool buttons that move through and edit a dataset, and every click goes through
 * trigger(). Movement follows a route: the bound grid's shown rows when that grid is over the same
 * dataset, or else every dataset row by index. moveAlong() picks a place on that route and moves
 * the dataset there. updateButtons() recomputes which buttons are enabled whenever the dataset's
 * current row, state or rows change, whenever the grid's shown rows or current row change, and
 * after each trigger. Posting goes through the grid when one is bound and otherwise straight to
 * the dataset, and database errors are shown as a message.
 */
#include "DbNavigator.h"

#include "DbGrid.h"
#include "GridRowsModel.h"
#include "Prompts.h"
#include "Skins.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

using db::Dataset;

namespace {

// One button's entry: the flag it answers to, the style's pixmap for it, its fallback text and its
// tooltip.
struct ButtonLook
{
    DbNavigator::Button button;
    QStyle::StandardPixmap icon;
    const char *text; // shown when the style has no icon
    const char *hint;
};

// The buttons are laid out in this order, left to right, and m_buttons gets one button per entry.
const ButtonLook looks[] = {
    {DbNavigator::First, QStyle::SP_MediaSkipBackward, "|<", "First"},
    {DbNavigator::Prior, QStyle::SP_MediaSeekBackward, "<", "Prior"},
    {DbNavigator::Next, QStyle::SP_MediaSeekForward, ">", ">"},
    {DbNavigator::Last, QStyle::SP_MediaSkipForward, ">|", "Last"},
    {DbNavigator::Insert, QStyle::SP_FileDialogNewFolder, "+", "Insert"},
    {DbNavigator::Delete, QStyle::SP_TrashIcon, "-", "Delete"},
    {DbNavigator::Edit, QStyle::SP_FileDialogContentsView, "Edit", "Edit"},
    {DbNavigator::Post, QStyle::SP_DialogApplyButton, "Post", "Post"},
    {DbNavigator::Cancel, QStyle::SP_DialogCancelButton, "Cancel", "Cancel"},
    {DbNavigator::Refresh, QStyle::SP_BrowserReload, "Refresh", "Refresh"},
    {DbNavigator::Filter, QStyle::SP_FileDialogContentsView, "Filter", "Filter"},
};

} // namespace

DbNavigator::DbNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (const ButtonLook &look : looks) {
        auto *button = new QToolButton(this);
        button->setToolTip(QString::fromUtf8(look.hint));
        button->setAutoRaise(true);
        // A click leaves the focus where it was, so a grid being edited keeps it; the grid posts
        // its row when the focus leaves it.
        button->setFocusPolicy(Qt::NoFocus);
        const Button which = look.button;
        // The flag is captured by value, and a click takes the same path as a call to trigger(),
        // including its enabled check.
        connect(button, &QToolButton::clicked, this, [this, which] { trigger(which); });
        layout->addWidget(button);
        m_buttons[which] = button;
    }
    m_buttons[Next]->setToolTip(QStringLiteral("Next"));
    // Filter stays out of sight until setButtons() includes its flag.
    m_buttons[Filter]->hide();
    layout->addStretch();
    // updateButtons() indexes m_buttons for every entry, so it must run after the loop has made
    // them all.
    applyIcons();
    updateButtons();
}

void DbNavigator::applyIcons()
{
    for (const ButtonLook &look : looks) {
        QToolButton *button = m_buttons[look.button];
        const QIcon icon = style()->standardIcon(look.icon, nullptr, this);
        // A style without this standard pixmap gives a null icon, and the button then shows the
        // table's text instead.
        if (icon.isNull()) {
            button->setIcon(QIcon());
            button->setText(QString::fromUtf8(look.text));
        } else {
            button->setIcon(Skins::readableIcon(icon, palette()));
        }
    }
}

void DbNavigator::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The style's arrows are dark: on a dark skin they are drawn again in the skin's text.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyIcons();
}

void DbNavigator::setDataset(Dataset *dataset)
{
    // The old connections are dropped first, so a previous dataset no longer drives
    // updateButtons().
    for (const auto &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_dataset = dataset;
    if (dataset) {
        m_connections = {
            connect(dataset, &Dataset::currentChanged, this, &DbNavigator::updateButtons),
            connect(dataset, &Dataset::stateChanged, this, &DbNavigator::updateButtons),
            connect(dataset, &Dataset::rowsReset, this, &DbNavigator::updateButtons),
        };
    }
    // This also runs for a null dataset, which leaves every button disabled.
    updateButtons();
}

void DbNavigator::setGrid(DbGrid *grid)
{
    for (const auto &connection : m_gridConnections)
        disconnect(connection);
    m_gridConnections.clear();
    m_grid = grid;
    if (grid) {
        // Connected to the model the view shows, so a re-sort, a filter (layoutChanged) or a reset
        // refreshes the buttons.
        QAbstractItemModel *shown = grid->view()->model();
        m_gridConnections = {
            connect(shown, &QAbstractItemModel::layoutChanged, this, &DbNavigator::updateButtons),
            connect(shown, &QAbstractItemModel::modelReset, this, &DbNavigator::updateButtons),
            connect(grid, &DbGrid::currentRowChanged, this, &DbNavigator::updateButtons),
        };
    }
    // Binding a grid over another dataset adopts the grid's dataset; a null grid leaves the
    // dataset as it was.
    if (grid && grid->dataset() != m_dataset)
        setDataset(grid->dataset());
}

DbGrid *DbNavigator::grid() const
{
    return m_grid;
}

bool DbNavigator::followsGrid() const
{
    // Only a grid over this navigator's own dataset defines the route.
    return m_grid && m_grid->dataset() == m_dataset;
}

int DbNavigator::routeLength() const
{
    // A grid showing 3 of 10 rows gives a route of length 3.
    if (followsGrid())
        return int(m_grid->rows()->shownRows().size());
    return m_dataset ? m_dataset->rowCount() : 0;
}

int DbNavigator::routeRow(int place) const
{
    // The caller keeps place within [0, routeLength()). For example, with shown rows {7, 2, 5},
    // place 1 is dataset row 2.
    return followsGrid() ? m_grid->rows()->shownRows()[place] : place;
}

int DbNavigator::currentPlace() const
{
    const int row = m_dataset ? m_dataset->currentRow() : -1;
    // With shown rows {7, 2, 5} and current row 5 this gives 2; a row the grid hides gives -1.
    return followsGrid() ? m_grid->rows()->shownPosition(row) : row;
}

bool DbNavigator::moveAlong(Button which)
{
    const int length = routeLength();
    if (length == 0)
        return false;
    const int here = currentPlace();
    int place = -1;
    switch (which) {
    case First:
        place = 0;
        break;
    case Last:
        place = length - 1;
        break;
    case Prior:
        // At the first place, or off the route, this stays -1 and nothing moves.
        place = here > 0 ? here - 1 : -1;
        break;
    default:
        // From a row the grid does not show, the next is the first it shows.
        place = here < 0 ? 0 : here + 1 < length ? here + 1 : -1;
        break;
    }
    return place >= 0 && m_dataset->moveTo(routeRow(place));
}

void DbNavigator::setButtons(Buttons buttons)
{
    // Only buttons in the map are touched. AllButtons (0x3ff) lacks the Filter bit, so it leaves
    // Filter hidden.
    for (auto &[which, button] : m_buttons)
        button->setVisible(buttons.testFlag(which));
}

QToolButton *DbNavigator::button(Button which) const
{
    const auto found = m_buttons.find(which);
    // The result is null for AllButtons or for any flag that has no button.
    return found == m_buttons.end() ? nullptr : found->second;
}

void DbNavigator::updateButtons()
{
    const Dataset *ds = m_dataset;
    const bool active = ds && ds->isActive();
    const bool editing = active
                         && (ds->state() == Dataset::State::Edit
                             || ds->state() == Dataset::State::Insert);
    // With a grid, the row acted on is the one it shows as current: a row its find box hides
    // is nobody's choice.
    const int here = active && ds->currentRow() >= 0 ? currentPlace() : -1;
    const bool hasRow = here >= 0;
    const bool writable = active && !ds->isReadOnly();
    const int length = active ? routeLength() : 0;
    const bool atFirst = here == 0;
    // When here is -1, neither atFirst nor atLast holds, so First, Next and Last stay enabled;
    // Next then goes to the route's first row.
    const bool atLast = here >= 0 && here == length - 1;
    m_buttons[First]->setEnabled(length > 0 && !atFirst);
    m_buttons[Prior]->setEnabled(here > 0);
    m_buttons[Next]->setEnabled(length > 0 && !atLast);
    m_buttons[Last]->setEnabled(length > 0 && !atLast);
    m_buttons[Filter]->setEnabled(active);
    m_buttons[Insert]->setEnabled(writable);
    // Delete and Edit need a current row that lies on the route.
    m_buttons[Delete]->setEnabled(writable && hasRow);
    m_buttons[Edit]->setEnabled(writable && hasRow && !editing);
    m_buttons[Post]->setEnabled(editing);
    m_buttons[Cancel]->setEnabled(editing);
    m_buttons[Refresh]->setEnabled(active && !ds->isMemoryTable());
}

bool DbNavigator::post()
{
    // The grid writes an open cell editor first, emits rowPosted() and shows its own error.
    if (m_grid)
        return m_grid->post();
    try {
        // An appended row untouched since Insert is cancelled instead of posted, so leaving a
        // blank new row adds nothing.
        if (m_dataset->isAppendedUntouched())
            m_dataset->cancel();
        else
            m_dataset->post();
    } catch (const db::DbError &e) {
        showError(e.displayText());
        return false;
    }
    return true;
}

bool DbNavigator::trigger(Button which)
{
    // A disabled button refuses here, so a call from code obeys the same rules as a click.
    if (!m_dataset || !m_buttons[which]->isEnabled())
        return false;
    Dataset *ds = m_dataset;
    bool done = false;
    try {
        switch (which) {
        case First:
        case Prior:
        case Next:
        case Last:
            // The row is posted before moving. A failed post keeps the row and returns at once,
            // without updateButtons().
            if (!post())
                return false;
            done = moveAlong(which);
            break;
        case Filter:
            Q_EMIT filterRequested();
            done = true;
            break;
        case Insert:
            // The grid tells its own rowAppended() and takes the keyboard to the new row.
            if (m_grid) {
                done = m_grid->appendRow();
            } else if (post()) {
                // The row is marked untouched only after rowAppended() lets the window fill its
                // defaults.
                ds->append();
                Q_EMIT rowAppended(ds->currentRow());
                ds->markAppendedUntouched();
                done = true;
            }
            break;
        case Delete:
            // Declining the question returns false before anything changes.
            if (!Prompts::instance().confirm(this, QStringLiteral("Delete the record?")))
                return false;
            // The grid's open editor and row edit are dropped before the row is removed.
            if (m_grid)
                m_grid->cancel();
            ds->remove();
            Q_EMIT rowDeleted();
            done = true;
            break;
        case Edit:
            ds->edit();
            done = true;
            break;
        case Post:
            done = post();
            break;
        case Cancel:
            if (m_grid)
                m_grid->cancel();
            else
                ds->cancel();
            done = true;
            break;
        case Refresh:
            if (m_grid)
                m_grid->cancel();
            ds->refresh();
            done = true;
            break;
        default:
            break;
        }
    } catch (const db::DbError &e) {
        showError(e.displayText());
        done = false;
    }
    updateButtons();
    return done;
}

void DbNavigator::showError(const QString &text)
{
    Prompts::instance().message(this, text, {}, Prompts::Icon::Critical);
}
