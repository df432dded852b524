/*
 * Copies and fills a row's optional values, allocating the vector only when a write needs it and
 * dropping it when assigned an empty one.
 */
#include "RowCells.h"

namespace db {

RowCells::RowCells(const RowCells &other)
{
    *this = other;
}

RowCells &RowCells::operator=(const RowCells &other)
{
    if (this == &other)
        return *this;
    if (other.empty())
        m_values.reset();
    else
        m_values = std::make_unique<std::vector<QVariant>>(*other.m_values);
    return *this;
}

RowCells &RowCells::operator=(std::vector<QVariant> values)
{
    if (values.empty())
        m_values.reset();
    else
        m_values = std::make_unique<std::vector<QVariant>>(std::move(values));
    return *this;
}

RowCells::operator const std::vector<QVariant> &() const
{
    // Static, so the reference returned for a row without values stays valid after the call.
    static const std::vector<QVariant> none;
    return m_values ? *m_values : none;
}

std::vector<QVariant> &RowCells::made()
{
    if (!m_values)
        m_values = std::make_unique<std::vector<QVariant>>();
    return *m_values;
}

} // namespace db
