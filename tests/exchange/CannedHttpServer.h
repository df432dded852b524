/*
 * Serves canned HTTP replies to tests on a free local port. Each accepted socket's data is
 * buffered until the headers and the declared body have arrived; only then is it parsed into a
 * Request and appended to requests. The next queued reply, or a copy of fallback when the queue is
 * empty, is then taken and sent after its delay, and the connection is closed. Tests queue replies
 * before sending requests and read requests afterwards.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <vector>

// An HTTP server on 127.0.0.1 for tests: records every request and answers each with the next
// queued reply (or the fallback). One request per connection; the answer closes it.
class CannedHttpServer : public QObject
{
public:
    using Items = QList<QPair<QString, QString>>;

    // Filled by read from one complete request.
    struct Request {
        QByteArray method;
        QString path;
        QByteArray rawQuery;
        Items query; // decoded query items, in order
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        // Decodes the body the same way as the query string.
        Items form() const { return decode(body); }
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/xml; charset=utf-8";
        QByteArray location; // for redirects
        // Passed to QTimer::singleShot; 0 still sends the answer only once the event loop runs.
        int delayMs = 0;
        // A silent reply still consumes its place in the queue, and the request is still recorded,
        // but the socket stays open.
        bool silent = false; // never answer
    };

    CannedHttpServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        // Port 0 lets the system choose a free port, which url reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }
    void reply(const QByteArray &body, int status = 200)
    {
        Reply r;
        r.body = body;
        r.status = status;
        // Replies are consumed first in, first out, one per complete request.
        replies.push_back(r);
    }
    void reply(const QString &body, int status = 200) { reply(body.toUtf8(), status); }

    // Splits a query or form text the way a web server does ('+' is a space).
    static Items decode(const QByteArray &text)
    {
        Items items;
        // Empty text gives no items, but "a" gives ("a", "").
        if (text.isEmpty())
            return items;
        for (const QByteArray &part : text.split('&')) {
            const qsizetype eq = part.indexOf('=');
            const QByteArray name = eq < 0 ? part : part.left(eq);
            const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
            const auto dec = [](QByteArray t) {
                // '+' is replaced before percent-decoding, so "a=1+2&b=%2B" gives ("a", "1 2") and
                // ("b", "+").
                t.replace('+', ' ');
                return QString::fromUtf8(QByteArray::fromPercentEncoding(t));
            };
            items.append({dec(name), dec(value)});
        }
        return items;
    }

    std::deque<Reply> replies;
    Reply fallback;
    std::vector<Request> requests;

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // The socket is parented to the server, and deleteLater removes it once the client
            // disconnects.
            socket->setParent(this);
            QObject::connect(socket, &QTcpSocket::readyRead, this,
                             [this, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket *socket)
    {
        // Data piles up per socket across readyRead calls until a whole request is there.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        // "GET /x?a=1 HTTP/1.1" gives method "GET" and target "/x?a=1".
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        const QByteArray target = first.value(1);
        const qsizetype question = target.indexOf('?');
        request.path = QString::fromUtf8(question < 0 ? target : target.left(question));
        request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
        request.query = decode(request.rawQuery);
        // The lines are split on '\n' and then trimmed, which drops each '\r'; a line whose colon
        // sits at index 0 is skipped.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        // A missing header gives 0, so the request ends at the blank line.
        const int length = request.headers.value("content-length").toInt();
        // The headers are parsed again on every call until the whole body has arrived.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // The buffer is dropped only after the body is copied out.
        m_buffers.remove(socket);
        requests.push_back(request);

        Reply answer = fallback;
        if (!replies.empty()) {
            answer = replies.front();
            replies.pop_front();
        }
        if (answer.silent)
            return;
        // QPointer turns null if the socket is deleted during the delay, and the answer is then
        // skipped.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(answer.delayMs, this, [guarded, answer] {
            if (!guarded)
                return;
            QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " Canned\r\n";
            out += "Content-Type: " + answer.contentType + "\r\n";
            if (!answer.location.isEmpty())
                out += "Location: " + answer.location + "\r\n";
            out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
            // "Connection: close" together with disconnectFromHost means each connection carries
            // exactly one request.
            out += "Connection: close\r\n\r\n" + answer.body;
            guarded->write(out);
            guarded->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
