/*
 * Runs a Python package index over HttpTestServer. Package names are canonicalised on the way in
 * and at lookup time, so every spelling of a name finds the same entry. Each request passes
 * through up to four checks in order: a forced status, then a forced body, then 404 for unknown
 * names. Only a known name reaches the simple-API or JSON-API answer built from its newest
 * version.
 */
#include "common/PackageIndexStub.h"

#include <QTcpSocket>

namespace {

QString canonicalName(QString name)
{
    // For example, "Foo_Bar.baz" becomes "foo-bar-baz".
    return name.toLower()
        .replace(QLatin1Char('_'), QLatin1Char('-'))
        .replace(QLatin1Char('.'), QLatin1Char('-'));
}

void writeBody(QTcpSocket *socket, const QByteArray &contentType, const QByteArray &body)
{
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

} // namespace

// The handler reads m_newest through this, after the constructor body has canonicalised its keys.
PackageIndexStub::PackageIndexStub(QHash<QString, QString> newestVersions)
    : m_newest(std::move(newestVersions))
    , m_server([this](int, const HttpTestServer::Request &request, QTcpSocket *socket) {
        // "/simple/Foo_Bar/" splits into ["simple", "Foo_Bar"], so the name is element 1, or empty
        // when the path is shorter.
        const QStringList parts = QString::fromUtf8(QByteArray::fromPercentEncoding(request.target))
                                      .split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const QString name = canonicalName(parts.value(1));
        // A status set for this package wins over the catch-all one stored under the empty key; 0
        // means neither is set.
        if (const int status = m_statuses.value(name, m_statuses.value(QString())); status != 0) {
            HttpTestServer::writeStatus(socket, status);
            return;
        }
        // A body set for this package wins, else the catch-all body, else nothing.
        if (const auto body = m_bodies.constFind(m_bodies.contains(name) ? name : QString());
            body != m_bodies.constEnd()) {
            writeBody(socket, body->first, body->second);
            return;
        }
        const auto newest = m_newest.constFind(name);
        if (parts.size() < 2 || newest == m_newest.constEnd()) {
            HttpTestServer::writeStatus(socket, 404);
            return;
        }
        if (parts.first() == QLatin1String("simple")) {
            // Wheel names use underscores: "foo-bar" at "2.0" links
            // "foo_bar-2.0-py3-none-any.whl".
            const QByteArray file = QString(name).replace(QLatin1Char('-'), QLatin1Char('_')).toUtf8() + "-"
                + newest->toUtf8() + "-py3-none-any.whl";
            writeBody(socket, "text/html",
                      "<!DOCTYPE html><html><body><a href=\"" + file + "\">" + file + "</a></body></html>");
        } else if (parts.first() == QLatin1String("pypi") && parts.value(2) == QLatin1String("json")) {
            // The JSON answer carries only info.version.
            writeBody(socket, "application/json", "{\"info\": {\"version\": \"" + newest->toUtf8() + "\"}}");
        } else {
            HttpTestServer::writeStatus(socket, 404);
        }
    })
{
    // Rebuilds the table under canonical keys; when two spellings collapse to one key, only one of
    // their versions survives.
    QHash<QString, QString> canonical;
    for (auto it = m_newest.cbegin(); it != m_newest.cend(); ++it)
        canonical.insert(canonicalName(it.key()), it.value());
    m_newest = canonical;
}

QString PackageIndexStub::baseURL() const
{
    return m_server.url().toString(QUrl::StripTrailingSlash);
}

void PackageIndexStub::answerWith(int status, const QString &name)
{
    // An empty name keeps the empty key, which the handler treats as the catch-all.
    m_statuses.insert(name.isEmpty() ? QString() : canonicalName(name), status);
}

void PackageIndexStub::answerWithBody(const QByteArray &contentType, const QByteArray &body,
                                      const QString &name)
{
    m_bodies.insert(name.isEmpty() ? QString() : canonicalName(name), { contentType, body });
}
