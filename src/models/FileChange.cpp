/*
 * Holds one git status entry and derives from it a colour, the parent directory and whether the
 * change may be discarded. fromGitPaths decodes git's raw path bytes for display and keeps the
 * bytes only when decoding loses information, so filePathBytes() can give git back the exact name.
 */
#include "models/FileChange.h"

#include <QStringList>

FileChange FileChange::fromGitPaths(QString status, const QByteArray &filePath,
                                    const QByteArray &originalPath)
{
    FileChange change(std::move(status), QString::fromUtf8(filePath), QString::fromUtf8(originalPath));
    // Re-encoding reveals lossy decoding: invalid UTF-8 became replacement characters and no
    // longer encodes to the same bytes, so the originals are stored; valid UTF-8 keeps nothing
    // extra.
    if (change.m_filePath.toUtf8() != filePath)
        change.m_filePathBytes = filePath;
    return change;
}

StatusColor FileChange::statusColor() const
{
    // Codes are compared whole, so "MM" or "AM" get Secondary, not Blue or Green.
    if (m_status == QLatin1String("M"))
        return StatusColor::Blue;
    if (m_status == QLatin1String("A"))
        return StatusColor::Green;
    if (m_status == QLatin1String("D"))
        return StatusColor::Red;
    if (m_status == QLatin1String("??"))
        return StatusColor::Gray;
    if (m_status == QLatin1String("UU"))
        return StatusColor::Orange;
    return StatusColor::Secondary;
}

// Examples: "src/models/a.h" gives "src/models/", "a.h" gives "", "/a" gives "/", and "dir//a"
// gives "dir/" once the directory's own trailing slashes are trimmed.
QString FileChange::directoryPath() const
{
    const QChar slash = QLatin1Char('/');
    QString path = m_filePath;
    // Trailing slashes go first, so "docs/" is treated as the top-level entry "docs" and gives "".
    while (path.size() > 1 && path.endsWith(slash))
        path.chop(1);
    const qsizetype cut = path.lastIndexOf(slash);
    if (cut < 0)
        return QString();
    if (cut == 0)
        return QString(slash);
    QString directory = path.left(cut);
    while (directory.size() > 1 && directory.endsWith(slash))
        directory.chop(1);
    // A directory made only of slashes, as for "//a", collapses to "/" without a second slash
    // appended.
    if (directory == QString(slash))
        return directory;
    return directory + slash;
}

bool FileChange::canDiscard() const
{
    // Matching is exact; codes such as "R" or "UU" are not listed, so renames and conflicts cannot
    // be discarded.
    static const QStringList discardable = {
        QStringLiteral("M"),  QStringLiteral("A"),  QStringLiteral("D"),  QStringLiteral("MM"),
        QStringLiteral("AM"), QStringLiteral("MD"), QStringLiteral("AD"), QStringLiteral("??"),
    };
    return discardable.contains(m_status);
}
