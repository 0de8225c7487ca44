/*
 * Writes the fixture project's four files and reads back the local-dep version its lock file
 * records. Call create before running npm and lockedVersion afterwards to see whether npm rewrote
 * the lock file.
 */
#include "common/NpmFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

void write(const QString &path, const QByteArray &content)
{
    // Parent folders are made first so "dep/package.json" lands in a fresh directory. A failing
    // check returns from write only, so create goes on with the next file.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(content);
}

} // namespace

namespace NpmFixture {

void create(const QString &directory)
{
    const QDir dir(directory);
    write(dir.filePath(QStringLiteral("dep/package.json")), R"({"name":"local-dep","version":"1.1.0"})");
    write(dir.filePath(QStringLiteral("package.json")),
          R"({"name":"fx","version":"1.0.0","dependencies":{"local-dep":"file:./dep"}})");
    write(dir.filePath(QStringLiteral(".npmrc")),
          "audit=false\nfund=false\nupdate-notifier=false\nregistry=http://127.0.0.1:9/\n");
    // The lock's "dep" entry says 1.0.0 against 1.1.0 in dep/package.json; that mismatch is what
    // lockedVersion detects after npm runs.
    write(dir.filePath(QStringLiteral("package-lock.json")), R"({
  "name": "fx",
  "version": "1.0.0",
  "lockfileVersion": 3,
  "requires": true,
  "packages": {
    "": { "name": "fx", "version": "1.0.0", "dependencies": { "local-dep": "file:./dep" } },
    "dep": { "name": "local-dep", "version": "1.0.0" },
    "node_modules/local-dep": { "resolved": "dep", "link": true }
  }
}
)");
}

QString lockedVersion(const QString &directory)
{
    QFile file(QDir(directory).filePath(QStringLiteral("package-lock.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Any missing level yields an empty result: text that is not JSON, no "packages" or no "dep"
    // all give "".
    const QJsonObject packages
        = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("packages")).toObject();
    // Reads the folder entry "dep", which holds the version, not "node_modules/local-dep", which
    // is only a link.
    return packages.value(QLatin1String("dep")).toObject().value(QLatin1String("version")).toString();
}

} // namespace NpmFixture
