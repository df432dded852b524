#pragma once

#include <QString>

#include <stdexcept>

// A drawing file that cannot be read or a drawing that cannot be written, with the reason.
class ChartFileError : public std::runtime_error
{
public:
    explicit ChartFileError(const QString &reason)
        : std::runtime_error(reason.toStdString()), m_reason(reason) {}

    const QString &reason() const { return m_reason; }

private:
    QString m_reason;
};
