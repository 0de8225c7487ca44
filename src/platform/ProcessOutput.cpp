/*
 * Decodes captured child output and trims it, with a shared helper appending the cut marker when
 * bytes were dropped.
 */
#include "platform/ProcessOutput.h"

namespace ProcessOutput {

namespace {
bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

QString withCutMarker(const QString &text, qint64 cutBytes)
{
    // Zero or a negative count adds no marker.
    if (cutBytes <= 0)
        return text;
    return text + QStringLiteral("\n[\u2026 %1 bytes cut]").arg(cutBytes);
}
} // namespace

QString standardOutputText(const QByteArray &bytes, qint64 cutBytes)
{
    const QString text = QString::fromUtf8(bytes);
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only CR and LF are skipped from each end, so output "\n  a b\n" keeps its leading blanks as
    // "  a b".
    while (begin < end && isLineBreak(text.at(begin)))
        ++begin;
    while (end > begin && isLineBreak(text.at(end - 1)))
        --end;
    return withCutMarker(text.mid(begin, end - begin), cutBytes);
}

QString standardErrorText(const QByteArray &bytes, qint64 cutBytes)
{
    return withCutMarker(QString::fromUtf8(bytes).trimmed(), cutBytes);
}

} // namespace ProcessOutput
