/*
 * Runs single HTTP exchanges with the messaging service. get and postForm build a request from a
 * checked address, with the same Accept header and redirect policy, and hand the reply to waitFor.
 * waitFor runs a local event loop until the reply finishes, the timer fires or the reply is
 * destroyed, and turns each failure into an SmsClientError of its own kind. On success it stores
 * the reply's Content-Type in m_lastContentType, which get and postForm pass to decodeBody right
 * after waitFor returns, so each call overwrites that field.
 */
#include "SmsClientRequest.h"

#include "SmsClientError.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace {

// The reply belongs to the network manager, which may go (the program closing) while the
// caller waits; the pointer then turns null instead of dangling.
class ReplyHolder
{
public:
    explicit ReplyHolder(QNetworkReply *reply) : m_reply(reply) {}
    // The reply is deleted only while the QPointer still tracks it, so a reply the manager already
    // destroyed is never touched.
    ~ReplyHolder()
    {
        if (m_reply)
            m_reply->deleteLater();
    }
    ReplyHolder(const ReplyHolder &) = delete;
    ReplyHolder &operator=(const ReplyHolder &) = delete;

    QNetworkReply *get() const { return m_reply; }
    QNetworkReply *operator->() const { return m_reply; }
    explicit operator bool() const { return !m_reply.isNull(); }

private:
    QPointer<QNetworkReply> m_reply;
};

// Takes the charset named in the Content-Type, for example "text/plain; charset=\"iso-8859-1\""
// gives iso-8859-1, and falls back to UTF-8 when none is named or Qt has no decoder for it.
QString decodeBody(const QByteArray &body, const QString &contentType)
{
    static const QRegularExpression charsetPattern(
        QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = charsetPattern.match(contentType);
    if (match.hasMatch()) {
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

// A strict parse of the encoded bytes; a relative or hostless address is refused, and the message
// shows the address as the caller gave it.
QUrl checkedUrl(const QByteArray &encoded, const QString &shown)
{
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        throw SmsClientError(
            SmsClientError::Kind::Network,
            QStringLiteral("The messaging service's address is not valid: %1").arg(shown));
    }
    return url;
}

} // namespace

SmsClientRequest::SmsClientRequest(QNetworkAccessManager &network, int timeoutMs)
    : m_network(network),
      m_timeoutMs(timeoutMs)
{
}

QString SmsClientRequest::acceptHeader()
{
    return QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
}

// Pairs are joined by '&' in list order, and an empty list gives an empty array: {("a","x
// y"),("b","1&2")} becomes "a=x%20y&b=1%262".
QByteArray SmsClientRequest::encode(const Parameters &parameters)
{
    QByteArray out;
    for (const auto &[name, value] : parameters) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

// Only code units at or below 0x20 are stripped, so a no-break space or other Unicode spacing at
// either end stays.
QString SmsClientRequest::trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString SmsClientRequest::get(const QString &baseUrl, const Parameters &parameters)
{
    QByteArray address = QUrl(baseUrl, QUrl::TolerantMode).toEncoded();
    const QByteArray query = encode(parameters);
    if (!query.isEmpty()) {
        if (!address.contains('?'))
            address += '?';
        else if (!address.endsWith('?') && !address.endsWith('&'))
            address += '&';
        address += query;
    }
    QNetworkRequest request(checkedUrl(address, baseUrl));
    request.setRawHeader("Accept", acceptHeader().toLatin1());
    // Redirects are followed, except one from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    const QByteArray body = waitFor(m_network.get(request), baseUrl);
    // Only get trims; postForm returns the decoded text untrimmed.
    return trimmed(decodeBody(body, m_lastContentType));
}

QString SmsClientRequest::postForm(const QString &url, const Parameters &fields)
{
    QNetworkRequest request(checkedUrl(QUrl(url, QUrl::TolerantMode).toEncoded(), url));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    request.setRawHeader("Accept", acceptHeader().toLatin1());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    const QByteArray body = waitFor(m_network.post(request, encode(fields)), url);
    return decodeBody(body, m_lastContentType);
}

QByteArray SmsClientRequest::waitFor(QNetworkReply *rawReply, const QString &url)
{
    ReplyHolder reply(rawReply);
    bool timedOut = false;
    // A reply that has already finished will not emit finished again, so waiting on it would
    // always run into the timeout.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // If the manager destroys the reply, the loop ends, the holder turns null and the call
        // reports Cancelled.
        QObject::connect(reply.get(), &QObject::destroyed, &loop, &QEventLoop::quit);
        timer.start(m_timeoutMs);
        loop.exec();
    }
    if (!reply) {
        throw SmsClientError(SmsClientError::Kind::Cancelled,
                             QStringLiteral("The request to the messaging service was cancelled "
                                            "because the program is closing (%1).")
                                 .arg(url));
    }
    if (timedOut) {
        // Every connection is dropped first, so the signals abort emits reach no receiver.
        QObject::disconnect(reply.get(), nullptr, nullptr, nullptr);
        reply->abort();
        throw SmsClientError(
            SmsClientError::Kind::Timeout,
            QStringLiteral("The messaging service did not answer within %1 seconds (%2).")
                .arg(m_timeoutMs / 1000.0)
                .arg(url));
    }
    m_lastContentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    // Without an HTTP status, as on a failed connection, this is 0, so the status check is skipped
    // and the network-error check below reports the failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    // The status is checked before the reply's error, so a 404, which also sets an error, is
    // reported as Http with its status.
    if (status >= 400) {
        const QString reason = QString::fromLatin1(
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
        throw SmsClientError(
            SmsClientError::Kind::Http,
            QStringLiteral("The messaging service answered HTTP %1%2 (%3).")
                .arg(status)
                .arg(reason.isEmpty() ? QString() : QStringLiteral(" ") + reason, url),
            status);
    }
    if (reply->error() != QNetworkReply::NoError) {
        throw SmsClientError(SmsClientError::Kind::Network,
                             QStringLiteral("The messaging service could not be reached: %1 (%2).")
                                 .arg(reply->errorString(), url));
    }
    return body;
}
