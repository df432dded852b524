/*
 * Saves and restores a window's layout in two LayoutFiles: the grid's columns, sort and grouping
 * in one, and the order, visibility and splitter sizes of registered groups in the other. The
 * window registers its grid, container, groups and splitters first; restore, save and the set-up
 * dialog then work from those registrations, and a destroyed group or splitter is skipped. A
 * restore parses everything before changing anything, so a damaged file leaves its part of the
 * window as defined, while a save replaces only its own section and keeps the rest of the file.
 */
#include "LayoutStore.h"

#include "ColumnChooser.h"
#include "DbGrid.h"
#include "LayoutFile.h"
#include "Prompts.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

const QString gridSection = QStringLiteral("Grid");
// Written as the first entry of each layout; a restore refuses a section whose Version differs or
// is missing.
const QString formatVersion = QStringLiteral("1");
// A column narrower than this cannot be found again to widen it, and one wider than this
// pushes every other column off the screen.
constexpr double narrowestColumn = 20;
constexpr double widestColumn = 2000;

QString damaged(const QString &path, const QString &what)
{
    return QStringLiteral("The layout file %1 is damaged: %2").arg(path, what);
}

// Reads a section of the file strictly: false with *error when the file or the section cannot
// be read. A missing section is not an error here.
bool readSection(LayoutFile &file, const QString &path, const QString &section, QString *error)
{
    // The whole file is parsed, but only damage inside the asked section fails here; damaged lines
    // elsewhere belong to other sections.
    if (!file.read(path, error))
        return false;
    if (const int line = file.damagedLine(section)) {
        *error = damaged(path, QStringLiteral("line %1 cannot be read.").arg(line));
        return false;
    }
    return true;
}

// Puts one section into the file and keeps whatever else it holds, other windows' and other
// programs' sections included. A file that is not text is left as it is, and the section is
// not saved.
bool saveSection(const QString &path, const QString &section, const LayoutFile::Entries &entries,
                 QString *error)
{
    LayoutFile file;
    // A missing file starts empty and the write creates it; any read failure, a too-large file
    // included, stops the save before anything is written.
    if (QFileInfo::exists(path) && !file.read(path, error)) {
        *error += QStringLiteral(" It was left as it is and the layout was not saved; move or "
                                 "delete it to save this window's layout.");
        return false;
    }
    // A damaged copy of this same section is simply replaced, since read fails only on unreadable
    // files, not on bad lines.
    file.setSection(section, entries);
    return file.write(path, error);
}

// The texts a group shows of itself, in the order it was built: titles, labels, buttons and
// grid columns, the group's own title first.
void collectCaptions(const QWidget *widget, QStringList &texts, int wanted)
{
    QString own;
    if (const auto *box = qobject_cast<const QGroupBox *>(widget))
        own = box->title();
    else if (const auto *label = qobject_cast<const QLabel *>(widget))
        own = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        own = button->text();
    // Mnemonic ampersands go and whitespace collapses, so "&Save   file" becomes "Save file";
    // empty and repeated texts are skipped.
    own = own.remove(QLatin1Char('&')).simplified();
    if (!own.isEmpty() && !texts.contains(own))
        texts.append(own);
    // A grid contributes only its visible column captions, and its child widgets are not searched.
    if (const auto *grid = qobject_cast<const DbGrid *>(widget)) {
        for (const GridColumn &column : grid->columns()) {
            if (texts.size() >= wanted)
                return;
            if (column.visible && !texts.contains(column.caption))
                texts.append(column.caption);
        }
        return;
    }
    for (const QObject *child : widget->children()) {
        if (texts.size() >= wanted)
            return;
        const auto *childWidget = qobject_cast<const QWidget *>(child);
        if (childWidget && !childWidget->isWindow())
            collectCaptions(childWidget, texts, wanted);
    }
}

// What the set-up dialog calls a group: its title, or else the first texts it shows, so the
// user sees the window's own words and never an internal object name.
QString captionOf(const QWidget *group)
{
    if (const auto *box = qobject_cast<const QGroupBox *>(group)) {
        if (!box->title().isEmpty())
            return box->title();
    }
    // One text more than shown is gathered only to decide on the ellipsis: texts A, B, C, D give
    // "A, B, C, …", while A, B give "A, B".
    constexpr int shown = 3;
    QStringList texts;
    collectCaptions(group, texts, shown + 1);
    if (texts.isEmpty())
        return QStringLiteral("(empty)");
    const bool more = texts.size() > shown;
    return texts.mid(0, shown).join(QStringLiteral(", "))
           + (more ? QStringLiteral(", …") : QString());
}

} // namespace

LayoutStore::LayoutStore(const QString &appFolder, int identifier, QWidget *window)
    : QObject(window), m_appFolder(appFolder), m_identifier(identifier), m_window(window)
{
}

void LayoutStore::setGrid(DbGrid *grid, GridFileName name)
{
    m_grid = grid;
    m_gridFileName = name;
}

void LayoutStore::setContainer(QWidget *container)
{
    m_container = container;
    // A splitter container is also registered as a splitter, so its pane sizes are saved;
    // addSplitter ignores a second registration of the same one.
    if (auto *splitter = qobject_cast<QSplitter *>(container))
        addSplitter(splitter);
}

void LayoutStore::addGroup(QWidget *group, const QString &caption)
{
    // Files name groups by object name, so when two groups share a name a restore finds only the
    // first.
    m_groups.push_back(group);
    if (!caption.isEmpty())
        m_captions.insert(group, caption);
}

void LayoutStore::addSplitter(QSplitter *splitter)
{
    for (const auto &known : m_splitters) {
        if (known == splitter)
            return;
    }
    m_splitters.push_back(splitter);
}

QString LayoutStore::gridFilePath() const
{
    // With identifier 1007 the file is "1007.lt1", or "1007" for GridFileName::Bare, in the
    // program folder.
    const QString name =
        section() + (m_gridFileName == GridFileName::Bare ? QString() : QStringLiteral(".lt1"));
    return QDir(m_appFolder).filePath(name);
}

QString LayoutStore::formFilePath() const
{
    return QDir(m_appFolder).filePath(section() + QStringLiteral(".lt2"));
}

// ---------------------------------------------------------------- grid

bool LayoutStore::saveGrid(QString *error) const
{
    if (!m_grid)
        return true;
    LayoutFile::Entries entries;
    entries.append({QStringLiteral("Version"), formatVersion});
    entries.append({QStringLiteral("Sort"), m_grid->sortField()});
    entries.append({QStringLiteral("SortOrder"), m_grid->sortOrder() == Qt::DescendingOrder
                                                     ? QStringLiteral("Descending")
                                                     : QStringLiteral("Ascending")});
    // Each column is one Column entry "field,width,visible", such as "Amount,120,1", in the grid's
    // column order; the section holds many entries with the same key.
    for (const DbGrid::ColumnState &state : m_grid->columnStates()) {
        entries.append({QStringLiteral("Column"), QStringLiteral("%1,%2,%3")
                                                      .arg(state.field)
                                                      .arg(state.width)
                                                      .arg(state.visible ? 1 : 0)});
    }
    // The grouping is kept; the find text and the filters are not: a window always opens
    // on all its rows.
    for (const QString &field : m_grid->groupFields())
        entries.append({QStringLiteral("Group"), field});
    return saveSection(gridFilePath(), gridSection, entries, error);
}

bool LayoutStore::restoreGrid(QString *error)
{
    const QString path = gridFilePath();
    if (!m_grid || !QFileInfo::exists(path))
        return true;
    LayoutFile file;
    if (!readSection(file, path, gridSection, error))
        return false;
    // A file lacking the Grid section, or with another Version, is refused whole rather than
    // guessed at.
    if (!file.hasSection(gridSection)
        || file.value(gridSection, QStringLiteral("Version")) != formatVersion) {
        *error = damaged(path, QStringLiteral("it is not a grid layout of this program."));
        return false;
    }
    std::vector<DbGrid::ColumnState> states;
    QStringList groups;
    QString sortField;
    Qt::SortOrder order = Qt::AscendingOrder;
    // Unknown keys are ignored; a repeated Sort or SortOrder keeps its last value, while Column
    // and Group entries accumulate in file order.
    for (const auto &[key, value] : file.section(gridSection)) {
        if (key == QLatin1String("Sort")) {
            sortField = value;
        } else if (key == QLatin1String("SortOrder")) {
            if (value != QLatin1String("Ascending") && value != QLatin1String("Descending")) {
                *error = damaged(path,
                                 QStringLiteral("the sort order \"%1\" is unknown.").arg(value));
                return false;
            }
            order = value == QLatin1String("Descending") ? Qt::DescendingOrder : Qt::AscendingOrder;
        } else if (key == QLatin1String("Column")) {
            const QStringList parts = value.split(u',');
            bool widthOk = false;
            // parts.value(1) is empty when there is no second part, so a short entry fails
            // widthOk; the size test comes first, so parts[0] and parts[2] are indexed only with
            // exactly three parts.
            const double width = parts.value(1).trimmed().toDouble(&widthOk);
            if (parts.size() != 3 || parts[0].isEmpty() || !widthOk || std::isnan(width)
                || (parts[2] != QLatin1String("0") && parts[2] != QLatin1String("1"))) {
                *error = damaged(path,
                                 QStringLiteral("the column \"%1\" cannot be read.").arg(value));
                return false;
            }
            // A width out of range is clamped rather than refused: "Amount,5,1" gives 20 and
            // "Amount,5000,1" gives 2000, and a width of 80.7 is truncated to 80.
            states.push_back({parts[0], int(std::clamp(width, narrowestColumn, widestColumn)),
                              parts[2] == QLatin1String("1")});
        } else if (key == QLatin1String("Group")) {
            groups.append(value);
        }
    }
    // The grid is touched only after every entry has parsed, so one bad line leaves it as it was.
    m_grid->applyColumnStates(states);
    m_grid->sortBy(sortField, order);
    // Only a grid that offers grouping can be ungrouped by the user.
    m_grid->setGroupFields(m_grid->isGroupingEnabled() ? groups : QStringList());
    return true;
}

// ---------------------------------------------------------------- form

QList<QWidget *> LayoutStore::containerItems() const
{
    QList<QWidget *> items;
    // One slot per splitter pane or layout item, in display order; placeGroups uses these indexes
    // as target positions.
    if (auto *splitter = qobject_cast<QSplitter *>(m_container.data())) {
        for (int i = 0; i < splitter->count(); ++i)
            items.append(splitter->widget(i));
    } else if (m_container && m_container->layout()) {
        QLayout *layout = m_container->layout();
        for (int i = 0; i < layout->count(); ++i)
            items.append(layout->itemAt(i)->widget()); // null for spacers and nested layouts
    }
    return items;
}

void LayoutStore::placeGroups(const QList<QWidget *> &order)
{
    // The groups take the container's slots that groups held before, in the new order;
    // everything else in the container stays where it is.
    QList<QWidget *> items = containerItems();
    // Items [title, A, spacer(null), B] with order [B, A] give wanted [title, B, null, A]: only
    // slots holding a group from order are refilled.
    QList<QWidget *> wanted = items;
    int next = 0;
    for (int i = 0; i < wanted.size(); ++i) {
        if (wanted[i] && order.contains(wanted[i]))
            wanted[i] = order[next++];
    }
    auto *splitter = qobject_cast<QSplitter *>(m_container.data());
    auto *box = m_container ? qobject_cast<QBoxLayout *>(m_container->layout()) : nullptr;
    // Each move shifts the others, so the items are fetched again before every comparison, and a
    // slot already holding its widget is left alone.
    for (int i = 0; i < wanted.size(); ++i) {
        QWidget *widget = wanted[i];
        items = containerItems();
        if (!widget || items.value(i) == widget)
            continue;
        if (splitter) {
            // A splitter moves a widget it already holds to the new index.
            splitter->insertWidget(i, widget);
        } else if (box) {
            // Stretch and alignment are read before the widget is taken out, so it returns at slot
            // i with the same ones; a layout that is not a box layout is left unchanged.
            const int stretch = box->stretch(box->indexOf(widget));
            const Qt::Alignment alignment = box->itemAt(box->indexOf(widget))->alignment();
            box->removeWidget(widget);
            box->insertWidget(i, widget, stretch, alignment);
        }
    }
}

bool LayoutStore::saveForm(QString *error) const
{
    if (m_groups.empty() && m_splitters.empty())
        return true;
    LayoutFile::Entries entries;
    entries.append({QStringLiteral("Version"), formatVersion});
    QStringList order, hidden;
    const QList<QWidget *> items = containerItems();
    // Order lists groups by their current slots; a group outside the container gets no Order entry
    // but can still appear in Hidden.
    for (QWidget *item : items) {
        for (const auto &group : m_groups) {
            if (group && group == item)
                order.append(group->objectName());
        }
    }
    for (const auto &group : m_groups) {
        // isHidden is the group's own hide flag, so a group shown inside a hidden parent is not
        // listed.
        if (group && group->isHidden())
            hidden.append(group->objectName());
    }
    entries.append({QStringLiteral("Order"), order.join(u',')});
    entries.append({QStringLiteral("Hidden"), hidden.join(u',')});
    for (const auto &splitter : m_splitters) {
        if (!splitter)
            continue;
        QStringList sizes;
        for (int size : splitter->sizes())
            sizes.append(QString::number(size));
        // Each splitter gets its own key, such as "Splitter.body" with "300,500" for two panes.
        entries.append({QStringLiteral("Splitter.") + splitter->objectName(), sizes.join(u',')});
    }
    return saveSection(formFilePath(), section(), entries, error);
}

bool LayoutStore::restoreForm(QString *error)
{
    const QString path = formFilePath();
    if ((m_groups.empty() && m_splitters.empty()) || !QFileInfo::exists(path))
        return true;
    LayoutFile file;
    if (!readSection(file, path, section(), error))
        return false;
    // Unlike the grid file, a form file without this window's section is no error: the window
    // keeps its defined layout.
    if (!file.hasSection(section()))
        return true;
    if (file.value(section(), QStringLiteral("Version")) != formatVersion) {
        *error = damaged(path, QStringLiteral("it is not a window layout of this program."));
        return false;
    }
    const auto groupNamed = [this](const QString &name) -> QWidget * {
        for (const auto &group : m_groups) {
            if (group && group->objectName() == name)
                return group;
        }
        return nullptr;
    };
    // Read everything first: a damaged value must leave the window as it was defined.
    std::vector<std::pair<QSplitter *, QList<int>>> sizes;
    for (const auto &[key, value] : file.section(section())) {
        if (!key.startsWith(QLatin1String("Splitter.")))
            continue;
        QList<int> numbers;
        // Empty parts are skipped, so "300,,500" reads as two sizes; a negative or non-numeric
        // part fails the whole restore.
        for (const QString &part : value.split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            numbers.append(part.toInt(&ok));
            if (!ok || numbers.last() < 0) {
                *error = damaged(path,
                                 QStringLiteral("the sizes \"%1\" cannot be read.").arg(value));
                return false;
            }
        }
        // Sizes are kept only for a registered splitter of that name whose pane count still
        // matches; "300,500" is dropped without error for a splitter now holding three panes.
        for (const auto &splitter : m_splitters) {
            if (splitter && QStringLiteral("Splitter.") + splitter->objectName() == key
                && numbers.size() == splitter->count())
                sizes.push_back({splitter, numbers});
        }
    }
    const QStringList hidden =
        file.value(section(), QStringLiteral("Hidden")).split(u',', Qt::SkipEmptyParts);
    const QStringList names =
        file.value(section(), QStringLiteral("Order")).split(u',', Qt::SkipEmptyParts);
    QList<QWidget *> order;
    // Saved names keep their order when they name a registered group still in the container, each
    // once; unknown names are dropped.
    for (const QString &name : names) {
        QWidget *group = groupNamed(name);
        if (group && !order.contains(group) && containerItems().contains(group))
            order.append(group);
    }
    // Groups the file does not name, such as ones added since the save, follow in their present
    // container order.
    for (QWidget *item : containerItems()) {
        for (const auto &group : m_groups) {
            if (group && group == item && !order.contains(item))
                order.append(item);
        }
    }

    // The window changes only from here on: order first, then visibility, then splitter sizes.
    placeGroups(order);
    for (const auto &group : m_groups) {
        if (group)
            group->setVisible(!hidden.contains(group->objectName()));
    }
    for (const auto &[splitter, numbers] : sizes)
        splitter->setSizes(numbers);
    return true;
}

// ---------------------------------------------------------------- commands

void LayoutStore::report(const QString &error)
{
    Prompts::instance().message(m_window, error, {}, Prompts::Icon::Warning);
}

void LayoutStore::restore()
{
    QString error;
    // The two restores are independent: a failed grid restore is reported and the form is still
    // tried, each failure with its own message.
    if (!restoreGrid(&error))
        report(error);
    error.clear();
    if (!restoreForm(&error))
        report(error);
}

bool LayoutStore::save()
{
    QString error;
    // A failed grid save skips the form save, and only the first error is reported.
    if (!saveGrid(&error) || !saveForm(&error)) {
        report(error);
        return false;
    }
    return true;
}

void LayoutStore::customize()
{
    if (m_grid)
        m_grid->chooseColumns();
    else
        customizeForm();
}

bool LayoutStore::customizeForm()
{
    std::vector<ColumnChooser::Item> items;
    QList<QWidget *> groups;
    // The dialog lists groups in container order first, then registered groups outside the
    // container in registration order.
    for (QWidget *item : containerItems()) {
        for (const auto &group : m_groups) {
            if (group && group == item)
                groups.append(item);
        }
    }
    for (const auto &group : m_groups) {
        if (group && !groups.contains(group))
            groups.append(group);
    }
    for (QWidget *group : groups)
        items.push_back({group->objectName(), m_captions.value(group, captionOf(group)),
                         !group->isHidden()});
    ColumnChooser chooser(m_window);
    chooser.setItems(items);
    if (chooser.exec() != QDialog::Accepted)
        return false;
    QList<QWidget *> order;
    for (const ColumnChooser::Item &item : chooser.items()) {
        // The chosen visibility applies to every listed group, but only groups in the container
        // take part in reordering.
        for (QWidget *group : groups) {
            if (group->objectName() == item.key) {
                group->setVisible(item.visible);
                if (containerItems().contains(group))
                    order.append(group);
            }
        }
    }
    placeGroups(order);
    return true;
}

QToolButton *LayoutStore::makeSetupButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(button->style()->standardIcon(QStyle::SP_FileDialogListView));
    button->setToolTip(QStringLiteral("اعداد شكل الجدول"));
    connect(button, &QToolButton::clicked, this, &LayoutStore::customize);
    return button;
}

QToolButton *LayoutStore::makeSaveButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(button->style()->standardIcon(QStyle::SP_DialogSaveButton));
    button->setToolTip(QStringLiteral("حفظ اعداد الجدول"));
    connect(button, &QToolButton::clicked, this, &LayoutStore::save);
    return button;
}

QWidget *LayoutStore::makeButtons(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(makeSetupButton(box));
    layout->addWidget(makeSaveButton(box));
    return box;
}
