/*
 * Serves an npm registry over HttpTestServer. publish builds one gzipped tarball per version with
 * the system tar and a manifest whose dist block carries that tarball's URL and sha512 integrity.
 * It stores tarballs by request path and package documents by package name. Each request goes to
 * answer, which serves a tarball, then a package document, else 404, and closes the connection.
 * writeNpmrc points a project at the registry, with caches under the registry's own temporary
 * directory.
 */
#include "common/LocalNpmRegistry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpSocket>
#include <QUrl>
#include <QtTest>

// The handler ignores the first argument and hands every request to answer, which reads this
// registry's tables through the captured this.
LocalNpmRegistry::LocalNpmRegistry()
    : m_server(
        [this](int, const HttpTestServer::Request &request, QTcpSocket *socket) { answer(request, socket); })
{ }

bool LocalNpmRegistry::listen()
{
    // Binds the loopback address only, so just processes on this machine can reach it.
    return m_server.listen(QHostAddress::LocalHost);
}

QString LocalNpmRegistry::url() const
{
    return m_server.url(QStringLiteral("/")).toString();
}

void LocalNpmRegistry::publish(const QString &name, const QStringList &versions, const QString &latest,
                               const QByteArray &binScript)
{
    // The executable is named after the last path segment, so a scoped name "@s/tool" gets the bin
    // "tool".
    const QString bin = name.section(QLatin1Char('/'), -1);
    QJsonObject documents;
    for (const QString &version : versions) {
        // For name "@s/tool" and version "1.2.0": file "tool-1.2.0.tgz", path
        // "@s/tool/-/tool-1.2.0.tgz", stored under "/@s/tool/-/tool-1.2.0.tgz", which is how
        // answer looks it up.
        const QString file = QStringLiteral("%1-%2.tgz").arg(name.section(QLatin1Char('/'), -1), version);
        const QString path = name + QStringLiteral("/-/") + file;
        QJsonObject manifest { { QStringLiteral("name"), name }, { QStringLiteral("version"), version } };
        if (!binScript.isEmpty())
            manifest.insert(QStringLiteral("bin"), QJsonObject { { bin, QStringLiteral("cli.js") } });
        // The tarball is packed before dist is added, so the package.json inside it has no dist
        // block.
        const QByteArray bytes = tarball(manifest, binScript);
        m_tarballs.insert(QLatin1Char('/') + path, bytes);
        // The hash is over the exact tarball bytes, so any change to tarball() output changes the
        // integrity the client checks.
        const QString integrity = QStringLiteral("sha512-")
            + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha512).toBase64());
        const QJsonObject dist {
            { QStringLiteral("tarball"), QString(url() + path) },
            { QStringLiteral("integrity"), integrity },
        };
        manifest.insert(QStringLiteral("dist"), dist);
        documents.insert(version, manifest);
    }
    // Replaces an earlier document of the same name, but tarballs of earlier versions stay in
    // m_tarballs and are still served.
    m_packuments.insert(
        name,
        QJsonObject {
            { QStringLiteral("name"), name },
            { QStringLiteral("dist-tags"), QJsonObject { { QStringLiteral("latest"), latest } } },
            { QStringLiteral("versions"), documents },
        });
}

QStringList LocalNpmRegistry::requestedPaths() const
{
    QStringList paths;
    // Targets are decoded, so a scoped name requested as "@s%2ftool" reads as "@s/tool".
    for (const HttpTestServer::Request &request : m_server.requests())
        paths.append(QUrl::fromPercentEncoding(request.target));
    return paths;
}

void LocalNpmRegistry::writeNpmrc(const QString &dir, bool forPnpm) const
{
    // The caches go below the registry's temporary directory, so they vanish with the registry.
    writeNpmrc(dir, url(), m_dir.path(), forPnpm);
}

void LocalNpmRegistry::writeNpmrc(const QString &dir, const QString &registryUrl, const QString &cacheRoot,
                                  bool forPnpm)
{
    QFile file(QDir(dir).filePath(QStringLiteral(".npmrc")));
    // QVERIFY returns from this function and fails the test when the file can't be opened.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QDir cache(cacheRoot);
    // fetch-retries=0 makes a failed request fail at once instead of being retried.
    QString text = QStringLiteral("registry=%1\ncache=%2\nfetch-retries=0\naudit=false\nfund=false\n"
                                  "update-notifier=false\n")
                       .arg(registryUrl, cache.filePath(QStringLiteral("npm-cache")));
    if (forPnpm) {
        text += QStringLiteral("cache-dir=%1\nstore-dir=%2\n")
                    .arg(cache.filePath(QStringLiteral("pnpm-cache")),
                         cache.filePath(QStringLiteral("pnpm-store")));
    }
    file.write(text.toUtf8());
}

void LocalNpmRegistry::answer(const HttpTestServer::Request &request, QTcpSocket *socket)
{
    // The socket is left open with no reply, so the client waits until its own time-out.
    if (m_silent)
        return;
    const QString path = QUrl::fromPercentEncoding(request.target);
    QByteArray body;
    QByteArray type = "application/json";
    // Tarballs are keyed with a leading slash and documents by bare name, so "/@s/tool" is looked
    // up as "@s/tool" at the next check.
    if (m_tarballs.contains(path)) {
        body = m_tarballs.value(path);
        type = "application/octet-stream";
    } else if (m_packuments.contains(path.mid(1))) {
        body = QJsonDocument(m_packuments.value(path.mid(1))).toJson(QJsonDocument::Compact);
    } else {
        HttpTestServer::writeStatus(socket, 404);
        return;
    }
    // One response per connection: Connection close, then disconnect.
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

QByteArray LocalNpmRegistry::tarball(const QJsonObject &manifest, const QByteArray &binScript) const
{
    // npm's layout: everything below a "package" folder, gzipped.
    QTemporaryDir work;
    const QString package = work.filePath(QStringLiteral("package"));
    QDir().mkpath(package);
    QFile manifestFile(QDir(package).filePath(QStringLiteral("package.json")));
    // On a write failure the empty array goes back to publish, which still stores and hashes it.
    if (!manifestFile.open(QIODevice::WriteOnly))
        return QByteArray();
    manifestFile.write(QJsonDocument(manifest).toJson());
    manifestFile.close();
    if (!binScript.isEmpty()) {
        QFile script(QDir(package).filePath(QStringLiteral("cli.js")));
        if (!script.open(QIODevice::WriteOnly))
            return QByteArray();
        script.write("#!/usr/bin/env node\n" + binScript);
        script.close();
        // Executable bits are set before packing so the archive records them.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                              | QFileDevice::ExeOther);
    }
    QProcess tar;
    tar.setWorkingDirectory(work.path());
    // "-" sends the archive to standard output. If tar takes longer than 30 seconds, whatever it
    // has written so far is returned.
    tar.start(QStringLiteral("tar"),
              { QStringLiteral("czf"), QStringLiteral("-"), QStringLiteral("package") });
    tar.waitForFinished(30000);
    return tar.readAllStandardOutput();
}
