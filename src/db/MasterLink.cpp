#include "MasterLink.h"
#include "Dataset.h"
#include "SqlValue.h"

namespace db {

void MasterLink::set(Dataset *master, const std::vector<std::pair<QString, QString>> &links)
{
    if (m_master)
        QObject::disconnect(m_connection);
    m_master = master;
    m_links = links;
    m_values.clear();
    if (master) {
        m_connection = QObject::connect(master, &Dataset::currentChanged, &m_ds,
                                        [this] { onMasterChanged(); });
        if (master->isActive())
            bindParams();
    }
}

Dataset *MasterLink::master() const
{
    return m_master;
}

bool MasterLink::bindParams()
{
    if (!m_master)
        return false;
    std::vector<QVariant> values;
    values.reserve(m_links.size());
    for (const auto &link : m_links) {
        const QVariant v = m_master->value(link.second);
        values.push_back(v);
        m_ds.m_params.set(link.first, v);
    }
    bool changed = values.size() != m_values.size();
    for (size_t i = 0; !changed && i < values.size(); ++i) {
        changed = !Dataset::valuesEqual(values[i], m_values[i], false)
                  || SqlValue::isNull(values[i]) != SqlValue::isNull(m_values[i]);
    }
    m_values = std::move(values);
    return changed;
}

void MasterLink::onMasterChanged()
{
    Dataset &ds = m_ds;
    if (!ds.isActive() || ds.m_memory)
        return;
    if (!bindParams())
        return;
    // A pending edit belongs to the row it was made on: write it before following the master.
    if (ds.m_state == Dataset::State::Edit || ds.m_state == Dataset::State::Insert) {
        try {
            ds.post();
        } catch (...) {
            // The edit stays on its row; the next move of the master writes it and follows.
            m_values.clear();
            throw;
        }
    }
    try {
        ds.fetch();
    } catch (...) {
        // Refused (a statement is running) or failed: the rows are the old master's, so none
        // are shown, and the next move of the master queries again.
        m_values.clear();
        ds.m_rows.clear();
        ds.rowsReplacedFromFirst();
        throw;
    }
    ds.rowsReplacedFromFirst();
}

} // namespace db
