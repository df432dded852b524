#pragma once

#include <QString>
#include <stdexcept>

namespace db {

// An error of the database layer. Carries the engine's message and result code so the
// window that reports it can show both.
class DbError : public std::runtime_error
{
public:
    DbError(const QString &message, int code = 0, const QString &sql = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_code(code), m_sql(sql) {}

    QString message() const { return m_message; }
    int code() const { return m_code; }
    QString sql() const { return m_sql; }

    // "message [code]" as shown to the user.
    QString displayText() const
    {
        return m_code ? QStringLiteral("%1\n[SQLite error %2]").arg(m_message).arg(m_code)
                      : m_message;
    }

private:
    QString m_message;
    int m_code;
    QString m_sql;
};

// The text the connection answers with when a statement is started while another runs.
inline const char *busyMessage()
{
    return "Cannot perform nonblocking action, while other nonblocking action is in progress";
}

} // namespace db
