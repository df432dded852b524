#include "CopyGrid.h"

#include "app/ErrorReporter.h"
#include "db/Dataset.h"
#include "db/SqlValue.h"
#include "widgets/DbGrid.h"
#include "widgets/DbNavigator.h"
#include "widgets/Prompts.h"

#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QToolButton>

using db::Dataset;

CopyGrid::CopyGrid(db::Connection &conn, DbGrid *grid, const QString &keyField, QObject *parent)
    : QObject(parent), m_conn(conn), m_grid(grid), m_key(keyField)
{
    connect(grid, &DbGrid::rowPosted, this, &CopyGrid::onRowPosted);
    connect(grid, &DbGrid::rowAppended, this, &CopyGrid::onRowAppended);
}

CopyGrid::~CopyGrid()
{
    if (m_grid)
        m_grid->setDataset(nullptr);
}

DbGrid *CopyGrid::grid() const
{
    return m_grid;
}

void CopyGrid::attachNavigator(DbNavigator *navigator)
{
    navigator->setGrid(m_grid);
    if (m_rows)
        navigator->setDataset(m_rows.get());
    connect(navigator, &DbNavigator::rowAppended, this, &CopyGrid::onRowAppended);
    // The navigator's own delete would only drop the row from the copy.
    QToolButton *remove = navigator->button(DbNavigator::Delete);
    disconnect(remove, &QToolButton::clicked, navigator, nullptr);
    connect(remove, &QToolButton::clicked, this, [this, navigator] { removeCurrent(navigator); });
    m_navigator = navigator;
}

void CopyGrid::load(const SqlQuery &query)
{
    commit();
    Dataset source(&m_conn);
    query.applyTo(source);
    source.open();
    if (!m_rows) {
        m_rows = Dataset::makeMemoryTable(source.fieldNames());
        m_grid->setDataset(m_rows.get());
        if (m_navigator)
            m_navigator->setDataset(m_rows.get());
    }
    std::vector<int> target;
    for (const QString &field : source.fieldNames())
        target.push_back(m_rows->fieldIndex(field));
    {
        const QSignalBlocker block(m_rows.get());
        m_rows->close();
        for (int row = 0; row < source.rowCount(); ++row) {
            m_rows->append();
            for (int col = 0; col < int(target.size()); ++col) {
                if (target[col] >= 0)
                    m_rows->setValue(target[col], source.valueAt(row, col));
            }
            m_rows->post();
        }
        m_rows->first();
    }
    Q_EMIT m_rows->rowsReset();
    Q_EMIT m_rows->stateChanged();
    Q_EMIT m_rows->currentChanged();
}

bool CopyGrid::commit()
{
    if (!m_rows || !m_grid)
        return true;
    return m_grid->post();
}

void CopyGrid::onRowAppended(int row)
{
    if (!m_rows || row < 0 || m_writing)
        return;
    const QScopedValueRollback guard(m_writing, true);
    if (db::SqlValue::isNull(m_rows->value(row, m_key)))
        m_rows->setValue(m_key, m_nextProvisional--);
    if (m_defaults)
        m_defaults(*m_rows);
}

void CopyGrid::onRowPosted(int row)
{
    if (m_writing || !m_rows || !m_writer)
        return;
    const Dataset &rows = *m_rows;
    try {
        const qlonglong key = db::SqlValue::toInt(rows.value(row, m_key));
        const qlonglong written = m_writer([&](const QString &field) {
            return rows.hasField(field) ? rows.value(row, field) : QVariant();
        });
        if (written != key) {
            const QScopedValueRollback guard(m_writing, true);
            if (m_rows->currentRow() != row)
                m_rows->moveTo(row);
            m_rows->setValue(m_key, written);
            m_rows->post();
        }
    } catch (const std::exception &e) {
        Prompts::instance().message(
            m_grid, QStringLiteral("The row was not saved:\n%1\n\nIt stays in the list as "
                                   "typed and is written again when you post it.")
                        .arg(ErrorReporter::textOf(e)),
            {}, Prompts::Icon::Critical);
        return;
    }
    Q_EMIT written();
}

bool CopyGrid::removeCurrent(QWidget *asker)
{
    if (!m_rows || m_rows->currentRow() < 0)
        return false;
    if (!Prompts::instance().confirm(asker, QStringLiteral("Delete the record?")))
        return false;
    if (m_rows->state() == Dataset::State::Insert) {
        m_grid ? m_grid->cancel() : m_rows->cancel();
        return true;
    }
    if (m_grid)
        m_grid->cancel();
    bool numeric = false;
    const qlonglong key = db::SqlValue::toInt(m_rows->value(m_key), &numeric);
    if (numeric && key >= 1 && m_remover) {
        try {
            m_remover(key);
        } catch (const std::exception &e) {
            Prompts::instance().message(asker, ErrorReporter::textOf(e), {},
                                        Prompts::Icon::Critical);
            return false;
        }
    }
    m_rows->remove();
    Q_EMIT written();
    return true;
}
