#pragma once

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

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

// The permission bits of `path` (symbolic links followed), or -1 when it cannot be examined.
inline int permissions(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The names in `directory` that start with `prefix`, sorted.
inline QStringList namesStartingWith(const QString &directory, const QString &prefix)
{
    return entries(directory).filter(
        QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix)));
}

// Replaces `path`, whatever it is, with something a cache cannot use: "directory" (a directory),
// "oversized" (valid JSON, one byte over 16 MiB) or "garbage" (random bytes).
inline void makeUnusable(const QString &path, const QString &kind)
{
    QFile::remove(path);
    if (kind == QLatin1String("directory")) {
        QVERIFY(QDir().mkpath(path + QLatin1String("/inside")));
    } else if (kind == QLatin1String("oversized")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{}");
        file.write(QByteArray(16 * 1024 * 1024 - 1, ' '));
    } else {
        QByteArray bytes(4096, Qt::Uninitialized);
        for (char &byte : bytes)
            byte = char(QRandomGenerator::global()->generate());
        writeFile(path, bytes);
    }
}

// Puts something that is no regular file at `path`: "fifo" (a named pipe nothing ever writes to,
// whose blocking open waits for good) or "device" (a symbolic link to /dev/zero, which reads
// without end).
inline void makeNonRegular(const QString &path, const QString &kind)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (kind == QLatin1String("fifo"))
        QVERIFY2(::mkfifo(encoded.constData(), 0644) == 0, qPrintable(path));
    else
        QVERIFY2(::symlink("/dev/zero", encoded.constData()) == 0, qPrintable(path));
}

} // namespace TestFiles
