#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

// A small HTTP/1.1 server on a real TCP socket for client tests: it records every request and
// lets the test write the response, status line and body, at its own pace.
class HttpTestServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QList<QPair<QByteArray, QByteArray>> headers;

        bool hasHeader(const QByteArray &name) const;
        // The value of the first header of that name (any letter case); empty when missing.
        QByteArray header(const QByteArray &name) const;
    };

    // Called once per request with its index (0 for the first one) and the socket to answer on.
    using Responder = std::function<void(int index, const Request &request, QTcpSocket *socket)>;

    explicit HttpTestServer(Responder responder, QObject *parent = nullptr);

    bool listen(const QHostAddress &address = QHostAddress::LocalHost);
    QUrl url(const QString &path = QString()) const;
    const QList<Request> &requests() const { return m_requests; }

    // A 200 response head for a body that follows in pieces: chunked, or (not chunked) a body
    // that ends when the server closes the connection.
    static void writeStreamHead(QTcpSocket *socket, bool chunked = true);
    // One piece of the body of a stream head written with `chunked`.
    static void writeBody(QTcpSocket *socket, const QByteArray &bytes, bool chunked = true);
    // Ends a chunked body cleanly and closes the connection.
    static void endChunkedBody(QTcpSocket *socket);
    // A complete response without a body, then the connection is closed.
    static void writeStatus(QTcpSocket *socket, int status, const QByteArray &extraHeaders = QByteArray());

Q_SIGNALS:
    void requestReceived(int index);

private:
    void readFrom(QTcpSocket *socket);

    Responder m_responder;
    QTcpServer m_server;
    QList<Request> m_requests;
};
