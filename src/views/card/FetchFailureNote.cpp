#include "views/card/FetchFailureNote.h"

#include "views/common/OutsideText.h"

#include <QStringList>

FetchFailureNote::FetchFailureNote(QWidget *parent)
    : GitFailureNote(QStringLiteral("fetchFailure"), &FetchFailureNote::shownText, parent)
{ }

QString FetchFailureNote::shownText(const QString &reason)
{
    // Git's first paragraph says what went wrong; the advice after it is left to the tooltip.
    const QStringList all = reason.split(QLatin1Char('\n'));
    QStringList lines;
    for (const QString &line : all) {
        if (line.trimmed().isEmpty() || lines.size() == maximumShownLines)
            break;
        lines.append(line);
    }
    const bool cutShort = lines.size() < all.size();
    return QStringLiteral("Fetch from the remote failed: ") + OutsideText::shown(joined(lines, cutShort));
}
