#pragma once

#include "common/HttpTestServer.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// An npm registry on 127.0.0.1 for the Node package managers: it serves package documents
// ("packuments") and tarballs that the test publishes, and 404 for anything else. Projects are
// pointed at it through their own .npmrc, since the tools run with a fixed environment.
class LocalNpmRegistry
{
public:
    LocalNpmRegistry();

    bool listen();
    // "http://127.0.0.1:PORT/".
    QString url() const;

    // Publishes the versions of a package (each with a tarball holding just its package.json)
    // and makes `latest` its latest dist-tag. Replaces what was published before. With a
    // `binScript`, the package also has an executable of its own name that runs it with node.
    void publish(const QString &name, const QStringList &versions, const QString &latest,
                 const QByteArray &binScript = QByteArray());
    // Accepts connections but never answers them.
    void stopAnswering() { m_silent = true; }

    // The request paths so far, in order.
    QStringList requestedPaths() const;

    // Writes `dir`/.npmrc for this registry (or any registry address), with caches of the
    // registry's own and no retries; `forPnpm` adds pnpm's cache and store (npm warns about them).
    void writeNpmrc(const QString &dir, bool forPnpm = false) const;
    static void writeNpmrc(const QString &dir, const QString &registryUrl, const QString &cacheRoot,
                           bool forPnpm = false);

private:
    void answer(const HttpTestServer::Request &request, QTcpSocket *socket);
    QByteArray tarball(const QJsonObject &manifest, const QByteArray &binScript) const;

    HttpTestServer m_server;
    QTemporaryDir m_dir;
    QHash<QString, QJsonObject> m_packuments;
    QHash<QString, QByteArray> m_tarballs;
    bool m_silent = false;
};
