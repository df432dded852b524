#pragma once

#include <QVariant>

#include <memory>
#include <vector>

namespace db {

// A row's values where only some rows have them: a pointer's room in a row that has none, which
// over a list of a million rows read in blocks is most of them. Reads as the vector it holds
// (an empty one when none); writes make the vector when first needed.
class RowCells
{
public:
    RowCells() = default;
    RowCells(const RowCells &other);
    RowCells(RowCells &&) noexcept = default;
    RowCells &operator=(const RowCells &other);
    RowCells &operator=(RowCells &&) noexcept = default;
    RowCells &operator=(std::vector<QVariant> values);

    bool empty() const { return !m_values || m_values->empty(); }
    size_t size() const { return m_values ? m_values->size() : 0; }
    const QVariant &operator[](size_t i) const { return (*m_values)[i]; }
    QVariant &operator[](size_t i) { return (*m_values)[i]; }
    operator const std::vector<QVariant> &() const;

    void clear() { m_values.reset(); }
    void resize(size_t count) { made().resize(count); }
    void assign(size_t count, const QVariant &value) { made().assign(count, value); }
    void reserve(size_t count) { made().reserve(count); }
    void push_back(QVariant value) { made().push_back(std::move(value)); }

private:
    std::vector<QVariant> &made();

    std::unique_ptr<std::vector<QVariant>> m_values;
};

} // namespace db
