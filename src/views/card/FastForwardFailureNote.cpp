#include "views/card/FastForwardFailureNote.h"

#include "views/common/OutsideText.h"

#include <QStringList>

FastForwardFailureNote::FastForwardFailureNote(QWidget *parent)
    : GitFailureNote(QStringLiteral("fastForwardFailure"), &FastForwardFailureNote::shownText, parent)
{ }

QString FastForwardFailureNote::shownText(const QString &reason)
{
    QStringList lines = reason.split(QLatin1Char('\n'));
    if (lines.size() > maximumShownLines) {
        lines = lines.mid(0, maximumShownLines);
        lines.append(QStringLiteral("\u2026"));
    }
    return QStringLiteral("Sync failed: ") + OutsideText::shown(lines.join(QLatin1Char('\n')));
}
