/*
 * Creates a folder and its missing parents one mkdir() at a time, so a failure names the whole
 * folder with the errno of the exact step that failed.
 */
#include "FolderCreation.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace FolderCreation {

namespace {

bool isDirectory(const QByteArray &path)
{
    struct stat info
    {
    };
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QString failure(const QString &path, int error)
{
    return QStringLiteral("Could not create the folder \"%1\": %2")
        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

std::optional<QString> createFolder(const QString &path)
{
    // Relative paths are resolved against the working directory, and "." or ".." parts and doubled
    // slashes are removed, so the walk sees plain components.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (isDirectory(QFile::encodeName(clean)))
        return std::nullopt;

    // Walk down from the root so the first component that fails is the one reported;
    // QDir::mkpath would only say that something went wrong.
    qsizetype from = 1;
    // `from` starts at 1 to skip the root's slash. For "/a/b" the steps are "/a", then "/a/b"; the
    // last one is taken when no further slash is found.
    while (from <= clean.size()) {
        qsizetype slash = clean.indexOf(QLatin1Char('/'), from);
        if (slash < 0)
            slash = clean.size();
        const QString step = clean.left(slash);
        const QByteArray native = QFile::encodeName(step);
        if (::mkdir(native.constData(), 0777) != 0) {
            const int error = errno;
            if (error != EEXIST)
                return failure(clean, error);
            // EEXIST on a non-directory means a file is in the way: ENOTDIR when it is a parent,
            // EEXIST when it is the target itself.
            if (!isDirectory(native))
                return failure(clean, slash < clean.size() ? ENOTDIR : EEXIST);
        }
        from = slash + 1;
    }
    return std::nullopt;
}

} // namespace FolderCreation
