#pragma once

#include <QDir>
#include <QFile>
#include <QtTest>

// Small file-tree helpers for the watcher tests; they fail the calling test on error.
namespace TestFiles {

// Appends `content` to `path`, creating the file when it is missing.
inline void writeFile(const QString &path, const QByteArray &content = "x")
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Append), qPrintable(path));
    file.write(content);
}

inline void makeDirs(const QString &root, const QStringList &relative)
{
    for (const QString &dir : relative)
        QVERIFY(QDir(root).mkpath(dir));
}

} // namespace TestFiles
