/*
 * Builds the fast-forward failure text from git's reason: its first maximumShownLines lines, with
 * joined told whether any lines were left out.
 */
#include "views/card/FastForwardFailureNote.h"

#include "views/common/OutsideText.h"

#include <QStringList>

FastForwardFailureNote::FastForwardFailureNote(QWidget *parent)
    : GitFailureNote(QStringLiteral("fastForwardFailure"), &FastForwardFailureNote::shownText, parent)
{ }

QString FastForwardFailureNote::shownText(const QString &reason)
{
    const QStringList lines = reason.split(QLatin1Char('\n'));
    const bool cutShort = lines.size() > maximumShownLines;
    return QStringLiteral("Sync failed: ")
        + OutsideText::shown(joined(lines.mid(0, maximumShownLines), cutShort));
}
