#pragma once

#include <QString>
#include <stdexcept>

// A failure while reading the previous version's database: the file, a table, a column or a
// value. Carries a message meant for the user.
class ImportError : public std::runtime_error
{
public:
    explicit ImportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
