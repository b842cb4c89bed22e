// Small HTTP servers on 127.0.0.1 for tests: a subscription or web server whose
// answer each test chooses (including silence and a slow drip), an HTTP proxy that
// forwards plain-HTTP requests, standing in for the core's always-direct inbound,
// and a loopback port where nothing listens.
#pragma once

#include "support/tiny_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

namespace ardo::test {

// What LocalServer saw of a request; header names compare without case.
struct SeenRequest : RequestHead {
    QByteArray header(const QByteArray &name) const {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    bool hasHeader(const QByteArray &name) const {
        for (const auto &pair : headers)
            if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

// A complete HTTP/1.1 response that closes the connection.
inline QByteArray httpResponse(int status, const QList<QPair<QByteArray, QByteArray>> &headers = {},
                               const QByteArray &body = {}) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    for (const auto &[key, value] : headers)
        out += key + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return out;
}

class LocalServer {
public:
    enum class Mode {
        Respond, // write respond(request), then close
        Hold,    // accept, read, never answer
        Drip,    // answer headers, then one body byte every 50 ms, never ending
        Flood,   // answer headers without a length, then body bytes as fast as they drain, never ending
        Forward, // an HTTP proxy: forward absolute-form requests, refuse CONNECT
    };

    explicit LocalServer(Mode mode = Mode::Respond)
        : m_mode(mode)
        , m_server(std::make_unique<QTcpServer>()) {
        m_server->listen(QHostAddress::LocalHost, 0);
        QObject::connect(m_server.get(), &QTcpServer::newConnection, [this] { acceptAll(); });
    }

    quint16 port() const { return m_server->serverPort(); }
    QUrl url(const QString &path = QStringLiteral("/")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
    }
    const QList<SeenRequest> &seen() const { return m_seen; }
    int connections() const { return m_connections; }
    // Body bytes written by Flood answers so far.
    qint64 flooded() const { return m_flooded; }

    std::function<QByteArray(const SeenRequest &)> respond = [](const SeenRequest &) {
        return httpResponse(200, {}, "ok");
    };

private:
    void acceptAll() {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            ++m_connections;
            auto buffer = std::make_shared<QByteArray>();
            auto handled = std::make_shared<bool>(false);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, handled] {
                if (*handled)
                    return;
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                *handled = true;
                handle(socket, SeenRequest{parseRequestHead(buffer->left(end))});
            });
        }
    }

    void handle(QTcpSocket *socket, const SeenRequest &request) {
        m_seen.append(request);
        switch (m_mode) {
        case Mode::Respond:
            socket->write(respond(request));
            socket->disconnectFromHost();
            break;
        case Mode::Hold:
            break;
        case Mode::Drip: {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
            auto *timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
            timer->start(50);
            break;
        }
        case Mode::Forward:
            forward(socket, request);
            break;
        case Mode::Flood: {
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n");
            ++m_floods;
            // Refilled as the client reads, so the server never holds more than a chunk.
            const auto refill = [socket, this] {
                if (socket->bytesToWrite() < kFloodChunk) {
                    socket->write(QByteArray(kFloodChunk, 'x'));
                    m_flooded += kFloodChunk;
                }
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, refill);
            refill();
            break;
        }
        }
    }

    static void forward(QTcpSocket *client, const SeenRequest &request) {
        const QUrl target(QString::fromLatin1(request.target));
        if (request.method == "CONNECT" || target.scheme() != QLatin1String("http")) {
            client->write(httpResponse(502));
            client->disconnectFromHost();
            return;
        }
        QByteArray head = request.method + ' ' + target.path(QUrl::FullyEncoded).toLatin1();
        if (target.hasQuery())
            head += '?' + target.query(QUrl::FullyEncoded).toLatin1();
        head += " HTTP/1.1\r\n";
        for (const auto &[key, value] : request.headers) {
            const QByteArray lower = key.toLower();
            if (lower != "proxy-connection" && lower != "connection" && lower != "keep-alive")
                head += key + ": " + value + "\r\n";
        }
        head += "Connection: close\r\n\r\n";
        auto *upstream = new QTcpSocket(client);
        QObject::connect(upstream, &QTcpSocket::connected, upstream,
                         [upstream, head] { upstream->write(head); });
        QObject::connect(upstream, &QTcpSocket::readyRead, client,
                         [upstream, client] { client->write(upstream->readAll()); });
        QObject::connect(upstream, &QTcpSocket::disconnected, client,
                         [client] { client->disconnectFromHost(); });
        QObject::connect(upstream, &QTcpSocket::errorOccurred, client,
                         [client] { client->disconnectFromHost(); });
        upstream->connectToHost(QHostAddress::LocalHost, quint16(target.port(80)));
    }

    Mode m_mode;
    std::unique_ptr<QTcpServer> m_server;
    QList<SeenRequest> m_seen;
    int m_connections = 0;
    int m_floods = 0;
    qint64 m_flooded = 0;
    static constexpr qsizetype kFloodChunk = 64 * 1024;
};

// A loopback port with nothing listening on it.
inline quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace ardo::test
