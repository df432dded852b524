#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace db {

class Dataset;

// A detail dataset's tie to its master: the detail's parameters take the master's current
// values, and the detail is queried again whenever they change. A part of Dataset.
class MasterLink
{
public:
    explicit MasterLink(Dataset &detail) : m_ds(detail) {}
    MasterLink(const MasterLink &) = delete;
    MasterLink &operator=(const MasterLink &) = delete;

    // links: pairs of (parameter of the detail, field of the master).
    void set(Dataset *master, const std::vector<std::pair<QString, QString>> &links);
    Dataset *master() const;
    // Sets the detail's parameters from the master's current row; true when a value changed.
    // Nothing is set without a master.
    bool bindParams();

private:
    void onMasterChanged();

    Dataset &m_ds;
    QPointer<Dataset> m_master;
    std::vector<std::pair<QString, QString>> m_links;
    std::vector<QVariant> m_values; // the master's values last bound
    QMetaObject::Connection m_connection;
};

} // namespace db
