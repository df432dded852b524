/*
 * A dialog over a dataset it does not own. The grid shows the dataset's pr_id and pr_name columns,
 * both read-only, and typing in the search box replaces the dataset's filter. Accepting records
 * the current row before closing, and the destructor detaches the grid and removes the filter, so
 * the dataset is left unfiltered for its owner.
 */
#include "DocParentLookup.h"

#include "db/Dataset.h"
#include "db/SqlValue.h"
#include "widgets/DbGrid.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

DocParentLookup::DocParentLookup(db::Dataset &rows, const QString &searchText, QWidget *parent)
    : QDialog(parent),
      m_rows(rows)
{
    setObjectName(QStringLiteral("ff"));
    setWindowTitle(QStringLiteral("بحث عن حساب"));
    setLayoutDirection(Qt::RightToLeft);
    resize(420, 380);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("txtSearch"));
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("بحث"), this));
    searchRow->addWidget(m_search, 1);

    m_grid = new DbGrid(this);
    m_grid->setDataset(&m_rows);
    GridColumn code =
        GridColumn::of(QStringLiteral("pr_id"), QStringLiteral("الرمز"), 90).integer();
    GridColumn name = GridColumn::of(QStringLiteral("pr_name"), QStringLiteral("الاسم"), 260);
    code.readOnly = name.readOnly = true;
    m_grid->setColumns({code, name});

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("موافق"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("الغاء"), QDialogButtonBox::RejectRole);
    // The help button has no help to show.
    buttons->addButton(QStringLiteral("مساعدة"), QDialogButtonBox::HelpRole)->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &DocParentLookup::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DocParentLookup::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(m_grid, 1);
    layout->addWidget(buttons);

    // The direct call covers an empty searchText, for which setText emits no textChanged, so a
    // filter already on the dataset is removed.
    connect(m_search, &QLineEdit::textChanged, this, &DocParentLookup::applySearch);
    // A double-click takes the row just as the OK button does.
    connect(m_grid->view(), &QTableView::doubleClicked, this, &DocParentLookup::accept);
    m_search->setText(searchText);
    applySearch(searchText);
}

DocParentLookup::~DocParentLookup()
{
    // The grid lets go of the dataset before the filter is removed.
    m_grid->setDataset(nullptr);
    m_rows.clearFilter();
}

void DocParentLookup::applySearch(const QString &text)
{
    // Empty text shows every row.
    if (text.isEmpty()) {
        m_rows.clearFilter();
        return;
    }
    // The text is captured by value; a row matches when its name contains it anywhere, ignoring
    // case, so "ali" matches "Khalil".
    m_rows.setFilter([text](const db::Dataset::RowView &row) {
        return row.value(QStringLiteral("pr_name")).toString().contains(text, Qt::CaseInsensitive);
    });
}

void DocParentLookup::accept()
{
    // With no current row, for example when the filter leaves none, the dialog still closes as
    // accepted but no choice is set.
    if (m_rows.currentRow() >= 0) {
        m_choice = Choice{db::SqlValue::toInt(m_rows.value(QStringLiteral("pr_id"))),
                          m_rows.value(QStringLiteral("pr_name")).toString()};
    }
    QDialog::accept();
}
