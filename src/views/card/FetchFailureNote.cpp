#include "views/card/FetchFailureNote.h"

#include "views/common/CardFont.h"
#include "views/common/OutsideText.h"
#include "views/common/StatusColors.h"

#include <QStringList>

FetchFailureNote::FetchFailureNote(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("fetchFailure"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFont(CardFont::system(11, QFont::Normal));
    setContentsMargins(18, 2, 10, 6);
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, StatusColors::color(StatusColor::Orange));
    setPalette(colors);
    hide();
}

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
    if (lines.size() < all.size())
        lines.append(QStringLiteral("\u2026"));
    return QStringLiteral("Fetch from the remote failed: ")
        + OutsideText::shown(lines.join(QLatin1Char('\n')));
}

void FetchFailureNote::setReason(const QString &reason)
{
    if (reason == m_reason)
        return;
    m_reason = reason;
    setText(reason.isEmpty() ? QString() : shownText(reason));
    setToolTip(reason.isEmpty() ? QString() : OutsideText::toolTip(reason));
    setVisible(!reason.isEmpty());
}
