// A small HTTP/1.1 server on 127.0.0.1 for tests: fixed answers by path, or a
// handler, and a record of every request. One request per connection.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace ardo::test {

// The request line and the header lines of a request; headers as sent, in order.
struct RequestHead {
    // An empty method or target means the request line was missing or too short; nothing is
    // rejected here.
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// Reads the head of a request, everything before the blank line.
inline RequestHead parseRequestHead(const QByteArray &head) {
    RequestHead request;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes off.
    // "GET /sub HTTP/1.1" gives method "GET" and target "/sub", and the version is dropped.
    // value() returns an empty array where a part is missing, so a short line cannot index out of
    // range.
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    return request;
}

// Works through socket signals, so the thread that owns it must run an event loop while a client
// waits for its answer.
class TinyHttpServer : public QObject {
public:
    struct Request {
        QByteArray method;
        // The target as sent, query included: an answer fixed for "/sub" is not found for
        // "/sub?x=1".
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
    };
    using Handler = std::function<Response(const Request &)>;

    explicit TinyHttpServer(QObject *parent = nullptr)
        : QObject(parent) {
        // Port 0 lets the system pick a free port, so servers in parallel tests do not collide;
        // port() and base() tell which one it was.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, &TinyHttpServer::accept);
    }

    quint16 port() const { return m_server.serverPort(); }
    QByteArray base() const { return "http://127.0.0.1:" + QByteArray::number(port()); }
    // Fixed answers count while no handler is set; a second call for the same path replaces the
    // first.
    void serve(const QByteArray &path, Response response) { m_fixed.insert(path, std::move(response)); }
    // Extra response headers for a fixed path ("Name: value" lines).
    void setHeaders(const QByteArray &path, QList<QByteArray> lines) {
        // Give the lines without a line end, since read() adds it. They are looked up by path, so
        // they go out with a handler's answer too.
        m_headers.insert(path, std::move(lines));
    }
    // A handler takes over all paths, fixed ones included. Setting an empty one brings the fixed
    // answers back.
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    const QList<Request> &requests() const { return m_requests; }

private:
    void accept() {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        }
    }

    void read(QTcpSocket *socket) {
        // A request may arrive in pieces, so the bytes gather per socket until head and body are
        // complete. The reference is dead once the entry is removed below.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const RequestHead head = parseRequestHead(buffer.left(end));
        Request request;
        request.method = head.method;
        request.path = head.target;
        for (const auto &[name, value] : head.headers)
            request.headers.insert(name.toLower(), value);
        // Without Content-Length the body counts as empty, and the request is complete at the
        // blank line.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // The 4 is the blank line's own bytes: with the head ending at 60 and a length of 10, 74
        // bytes are needed.
        if (buffer.size() < end + 4 + length)
            return; // the body is still coming
        request.body = buffer.mid(end + 4, length);
        m_buffers.remove(socket);

        Response response{404, "not found", "text/plain"};
        if (m_handler)
            response = m_handler(request);
        else if (m_fixed.contains(request.path))
            response = m_fixed.value(request.path);
        // Recorded before the answer is written, so a client that has its answer finds its request
        // in requests().
        m_requests.append(request);
        QByteArray extra;
        for (const QByteArray &line : m_headers.value(request.path))
            extra += line + "\r\n";
        socket->write("HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n" + extra +
                      "Content-Type: " + response.contentType +
                      "\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                      "\r\nConnection: close\r\n\r\n" + response.body);
        // Closes after the written bytes have gone out, so the answer is not cut off.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, Response> m_fixed;
    QHash<QByteArray, QList<QByteArray>> m_headers;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    Handler m_handler;
    QList<Request> m_requests;
};

} // namespace ardo::test
