/*
 * Redirects the scan log into a file that the test owns and reads it back as plain messages. Both
 * functions flush the log first, so lines that are still queued land before the file is removed or
 * read.
 */
#include "common/ScanLogProbe.h"

#include "services/core/ScanLog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace ScanLogProbe {

QString useFreshLog(const QString &directory)
{
    QDir().mkpath(directory);
    const QString path = directory + QLatin1String("/scan.log");
    // Lines still queued from before would be written after the removal, into the fresh file.
    ScanLog::flush();
    QFile::remove(path);
    ScanLog::setLogFilePathForTesting(path);
    return path;
}

QStringList messages(const QString &path)
{
    ScanLog::flush();
    static const QRegularExpression line(
        QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\\] (.*)$"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QStringList result;
    // The loop stops one item short because the text after the last line feed is handled below. A
    // file ending in a line feed gives an empty last item: "[t] a\n" splits into {"[t] a", ""} and
    // yields only "a", and an empty file yields nothing.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QRegularExpressionMatch match = line.match(lines.at(i));
        result << (match.hasMatch() ? match.captured(1) : QLatin1String("malformed line: ") + lines.at(i));
    }
    if (!lines.last().isEmpty())
        result << QLatin1String("unterminated: ") + lines.last();
    return result;
}

} // namespace ScanLogProbe
