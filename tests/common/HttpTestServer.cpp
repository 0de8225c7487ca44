/*
 * Runs a minimal HTTP/1.1 server on a QTcpServer. Each accepted connection is parented to the
 * server and read by readFrom, which splits requests at the blank line after their headers. It
 * records each request in m_requests, hands it to the test's responder, then emits
 * requestReceived. The static writers produce the response on that socket, and the ones that
 * complete it also close the connection.
 */
#include "common/HttpTestServer.h"

#include <QTcpSocket>

bool HttpTestServer::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray HttpTestServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

HttpTestServer::HttpTestServer(Responder responder, QObject *parent)
    : QObject(parent)
    , m_responder(std::move(responder))
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // Parenting to the server frees sockets still open when the server goes away;
            // deleteLater on disconnect frees the rest sooner.
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool HttpTestServer::listen(const QHostAddress &address)
{
    return m_server.listen(address);
}

QUrl HttpTestServer::url(const QString &path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_server.serverAddress().toString());
    url.setPort(m_server.serverPort());
    url.setPath(path);
    return url;
}

void HttpTestServer::readFrom(QTcpSocket *socket)
{
    // Bytes left over from the last readyRead are kept in a dynamic property on the socket, so a
    // head split over several reads is joined before parsing.
    QByteArray buffer = socket->property("pending").toByteArray() + socket->readAll();
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            break;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        // The four bytes of the blank-line marker are removed too, so the loop can pick up a
        // second request already in the buffer.
        buffer.remove(0, end + 4);
        Request request;
        // Lines were split on '\n' only, and trimmed removes the '\r'; e.g. "GET /v1/x HTTP/1.1"
        // gives method GET and target /v1/x.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            // colon > 0 skips lines without a name, such as one starting with ':' or having no
            // colon.
            if (colon > 0)
                request.headers.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
        }
        m_requests.append(request);
        // The index is the request's position in requests(), counted across all connections, not
        // per socket.
        const int index = int(m_requests.size()) - 1;
        m_responder(index, request, socket);
        Q_EMIT requestReceived(index);
    }
    socket->setProperty("pending", buffer);
}

void HttpTestServer::writeStreamHead(QTcpSocket *socket, bool chunked)
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n";
    // Without chunked encoding there is no length, so Connection: close tells the client the body
    // ends when the connection does.
    head += chunked ? "Transfer-Encoding: chunked\r\n" : "Connection: close\r\n";
    socket->write(head + "\r\n");
    socket->flush();
}

void HttpTestServer::writeBody(QTcpSocket *socket, const QByteArray &bytes, bool chunked)
{
    if (chunked)
        socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
    else
        socket->write(bytes);
    socket->flush();
}

void HttpTestServer::endChunkedBody(QTcpSocket *socket)
{
    // A zero-size chunk followed by an empty line ends a chunked body.
    socket->write("0\r\n\r\n");
    socket->disconnectFromHost();
}

void HttpTestServer::writeStatus(QTcpSocket *socket, int status, const QByteArray &extraHeaders)
{
    // The reason phrase is always "Status"; each header in extraHeaders must end in "\r\n", since
    // the block goes directly before Content-Length.
    socket->write("HTTP/1.1 " + QByteArray::number(status) + " Status\r\n" + extraHeaders
                  + "Content-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
}
