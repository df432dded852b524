#pragma once

#include <QString>
#include <stdexcept>

// A failed call of the messaging service: no answer in time, a network or HTTP failure, a reply
// that is not in the shape the call reads, or a call refused or cut short (another one still
// waiting, the program closing).
class SmsClientError : public std::runtime_error
{
public:
    enum class Kind { Network, Timeout, Http, Reply, Busy, Cancelled };

    SmsClientError(Kind kind, const QString &message, int httpStatus = 0)
        : std::runtime_error(message.toStdString()),
          m_kind(kind),
          m_message(message),
          m_httpStatus(httpStatus)
    {
    }

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    int httpStatus() const { return m_httpStatus; }

private:
    Kind m_kind;
    QString m_message;
    int m_httpStatus;
};
