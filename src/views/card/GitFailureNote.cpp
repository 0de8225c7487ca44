/*
 * Shows why a git run failed as an orange, selectable, word-wrapped plain-text label that stays
 * hidden until setReason gets a non-empty reason. The subclass's ShownText function decides the
 * visible text, the tooltip carries the whole reason, and joined helps such functions mark text
 * that was cut short.
 */
#include "views/card/GitFailureNote.h"

#include "views/common/CardFont.h"
#include "views/common/OutsideText.h"
#include "views/common/StatusColors.h"

GitFailureNote::GitFailureNote(const QString &objectName, ShownText shownText, QWidget *parent)
    : QLabel(parent)
    , m_shownText(shownText)
{
    setObjectName(objectName);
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

void GitFailureNote::setLeftInset(int inset)
{
    QMargins margins = contentsMargins();
    margins.setLeft(inset);
    setContentsMargins(margins);
}

QString GitFailureNote::joined(QStringList lines, bool cutShort)
{
    if (!cutShort)
        return lines.join(QLatin1Char('\n'));
    // Nothing to show but cut short gives the mark on its own.
    if (lines.isEmpty())
        return QStringLiteral("\u2026");
    // The mark ends the last line shown rather than taking a line of its own.
    QString &last = lines.last();
    // Trailing whitespace is trimmed first, so the lines "a" and "b  " give "a\nb …" with exactly
    // one space before the mark.
    while (!last.isEmpty() && last.back().isSpace())
        last.chop(1);
    last += QStringLiteral(" \u2026");
    return lines.join(QLatin1Char('\n'));
}

void GitFailureNote::setReason(const QString &reason)
{
    // An unchanged reason leaves the text, tooltip and visibility as they are.
    if (reason == m_reason)
        return;
    m_reason = reason;
    setText(reason.isEmpty() ? QString() : m_shownText(reason));
    setToolTip(reason.isEmpty() ? QString() : OutsideText::toolTip(reason));
    setVisible(!reason.isEmpty());
}
