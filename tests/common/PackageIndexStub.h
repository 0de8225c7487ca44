#pragma once

#include "common/HttpTestServer.h"

#include <QHash>
#include <QString>

// A package index on 127.0.0.1 that answers both pip's simple API (/simple/<name>/) and the JSON
// API (/pypi/<name>/json) from one table of newest versions; unknown packages get 404.
class PackageIndexStub
{
public:
    explicit PackageIndexStub(QHash<QString, QString> newestVersions);

    bool listen() { return m_server.listen(); }
    QString baseURL() const;
    QString simpleURL() const { return baseURL() + QStringLiteral("/simple/"); }
    const HttpTestServer &server() const { return m_server; }
    // Answers every request for this package (every request, without a name) with this status.
    void answerWith(int status, const QString &name = QString());
    // Answers every request for this package (every request, without a name) with 200 and this
    // body, as a server that is no index does: a JSON error, a login page.
    void answerWithBody(const QByteArray &contentType, const QByteArray &body,
                        const QString &name = QString());

private:
    QHash<QString, QString> m_newest;
    QHash<QString, int> m_statuses;
    QHash<QString, QPair<QByteArray, QByteArray>> m_bodies;
    HttpTestServer m_server;
};
