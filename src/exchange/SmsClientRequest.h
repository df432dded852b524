#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// One HTTP call to the messaging service: a GET with query parameters or a POST of a form.
// The caller waits for the answer, but the application's event loop keeps running meanwhile
// (painting, input), so the window does not freeze while the service is slow; after the
// timeout the call gives up. Redirects are followed.
//
// Failures are thrown as SmsClientError: no answer in time, a network error, or an HTTP status
// of 400 and above (with the status and its reason in the message).
class SmsClientRequest
{
public:
    using Parameters = QList<QPair<QString, QString>>;

    explicit SmsClientRequest(QNetworkAccessManager &network, int timeoutMs = 30000);

    static QString acceptHeader();

    // GET baseUrl with the parameters appended as an URL-encoded query, in their order. A base
    // address that already has a query keeps it and the parameters follow it.
    // Returns the reply's text without leading and trailing blanks and control characters.
    QString get(const QString &baseUrl, const Parameters &parameters);

    // POST of an URL-encoded form (application/x-www-form-urlencoded, UTF-8) to url; returns
    // the reply's text as received.
    QString postForm(const QString &url, const Parameters &fields);

    // The query or form text for the parameters: every name and value percent-encoded from
    // UTF-8, so '&', '=', '+', spaces and Arabic letters arrive as typed.
    static QByteArray encode(const Parameters &parameters);
    static QString trimmed(const QString &text);

private:
    QByteArray waitFor(QNetworkReply *reply, const QString &url);

    QNetworkAccessManager &m_network;
    int m_timeoutMs;
    QString m_lastContentType;
};
