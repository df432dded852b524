/*
 * Lets the user check, uncheck and reorder a list of keyed entries, then hands the list back in
 * its new order. setItems loads the entries, keeping each key in the item's UserRole data and
 * showing its caption as the text. Rows are reordered by drag and drop or by the up and down
 * buttons through moveCurrent. items() reads the rows back from top to bottom.
 */
#include "ColumnChooser.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

ColumnChooser::ColumnChooser(QWidget *parent) : QDialog(parent), m_list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("اعداد شكل الجدول"));
    // InternalMove lets drag and drop reorder rows within this list only.
    m_list->setDragDropMode(QAbstractItemView::InternalMove);

    auto *up = new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), QString(), this);
    auto *down = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QString(), this);
    connect(up, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveCurrent(1); });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *side = new QVBoxLayout;
    side->addWidget(up);
    side->addWidget(down);
    side->addStretch();
    auto *row = new QHBoxLayout;
    row->addWidget(m_list);
    row->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

void ColumnChooser::setItems(const std::vector<Item> &items)
{
    m_list->clear();
    for (const Item &item : items) {
        // An empty caption shows the key instead, and items() then returns that key as the
        // caption.
        auto *entry = new QListWidgetItem(item.caption.isEmpty() ? item.key : item.caption, m_list);
        entry->setData(Qt::UserRole, item.key);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(item.visible ? Qt::Checked : Qt::Unchecked);
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

std::vector<ColumnChooser::Item> ColumnChooser::items() const
{
    std::vector<Item> result;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem *entry = m_list->item(i);
        result.push_back({entry->data(Qt::UserRole).toString(), entry->text(),
                          entry->checkState() == Qt::Checked});
    }
    return result;
}

void ColumnChooser::moveCurrent(int step)
{
    const int from = m_list->currentRow();
    const int to = from + step;
    // A move past either end, or with no current row, is ignored; e.g. step -1 on row 0 does
    // nothing.
    if (from < 0 || to < 0 || to >= m_list->count())
        return;
    // Taking the item out and reinserting it keeps its check state and its key.
    QListWidgetItem *entry = m_list->takeItem(from);
    m_list->insertItem(to, entry);
    m_list->setCurrentRow(to);
}
