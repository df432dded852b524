/*
 * Builds the general health window: a grid over a date column, one check column for each flag
 * HealthWarnings lists, a notes column and hidden bookkeeping columns, with name and number boxes
 * and two buttons below. The grid's dataset is an in-memory table made from the same column list,
 * so every column has a field of its name and the two never drift apart. The table is read-only,
 * and only the close button is connected.
 */
#include "TfrmHelth.h"

#include "HealthWarnings.h"

#include "widgets/DbGrid.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmHelth::TfrmHelth(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmHelth"));
    setWindowTitle(QStringLiteral("الصحة العامة"));
    setLayoutDirection(Qt::RightToLeft);
    resize(900, 420);

    // Columns are appended in display order; the table's fields are later taken in this same
    // order.
    std::vector<GridColumn> columns;
    const auto add = [&columns](const QString &field, const QString &caption, int width,
                                GridColumn::Editor editor, bool visible) {
        GridColumn column;
        column.field = field;
        column.caption = caption;
        column.width = width;
        column.editor = editor;
        column.visible = visible;
        columns.push_back(column);
    };
    add(QStringLiteral("Date"), QStringLiteral("Date"), 90, GridColumn::Editor::Date, true);
    for (const HealthWarnings::Flag &flag : HealthWarnings::flags())
        add(flag.field, flag.caption, 95, GridColumn::Editor::Check, true);
    add(QStringLiteral("Notes"), QStringLiteral("غير ذلك"), 160, GridColumn::Editor::Text, true);
    // These columns are created but not shown, so the table still has a field for each; the field
    // name doubles as the caption.
    for (const char *hidden : {"Patno", "DrNo", "patName", "Posted", "Checked", "ID", "MainID",
                               "Sub2", "DispKind", "Title", "Note"})
        add(QString::fromLatin1(hidden), QString::fromLatin1(hidden), 100,
            GridColumn::Editor::Text, false);

    QStringList fields;
    for (const GridColumn &column : columns)
        fields.append(column.field);
    // Made from the columns' fields, so each grid column finds a field of the same name.
    m_rows = db::Dataset::makeMemoryTable(fields);
    // No command writes health rows: the grid takes no rows and no typing.
    m_rows->setReadOnly(true);

    // The dataset is given before the columns, so the columns are laid onto a grid that already
    // knows its fields.
    m_grid = new DbGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->setDataset(m_rows.get());
    m_grid->setColumns(columns);

    auto *name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("txtName"));
    auto *number = new QLineEdit(this);
    number->setObjectName(QStringLiteral("txtNo"));
    auto *boxes = new QFormLayout;
    boxes->addRow(QStringLiteral("الاسم"), name);
    boxes->addRow(QStringLiteral("الرقم"), number);

    // The save button gets no slot here, so a click on it does nothing.
    auto *save = new QPushButton(QStringLiteral("حفظ"), this);
    save->setObjectName(QStringLiteral("CmdSave"));
    auto *close = new QPushButton(QStringLiteral("إغلاق"), this);
    close->setObjectName(QStringLiteral("CmdClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    // Closing only hides the window, as its own close button does.
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

TfrmHelth::~TfrmHelth()
{
    // Members are destroyed before the QWidget base deletes its children, so without this the grid
    // would briefly point at a freed table.
    m_grid->setDataset(nullptr); // the rows go before the child widgets
}
