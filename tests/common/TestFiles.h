#pragma once

#include <QDir>
#include <QFile>
#include <QtTest>

// Small file-tree helpers for the tests. writeFile and makeDirs fail the calling test on error.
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

// The whole file, or "<unreadable>" so that a comparison with it fails and shows why.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every entry of `directory`, hidden ones too, sorted by name.
inline QStringList entries(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                     QDir::Name);
}

} // namespace TestFiles
