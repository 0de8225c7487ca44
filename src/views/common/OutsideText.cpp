#include "views/common/OutsideText.h"

#include <QTextDocument>

#include <algorithm>

namespace OutsideText {

bool isDirectionalControl(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
        || (u >= 0x2066 && u <= 0x2069);
}

QString shown(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (isDirectionalControl(c))
            c = QChar(controlMark);
    }
    return result;
}

QString toolTip(const QString &text)
{
    const QString visible = shown(text);
    const bool hasLongLine = std::ranges::any_of(QStringView(visible).split(u'\n'), [](QStringView line) {
        return line.size() > longestUnwrappedLine;
    });
    // Qt renders a tooltip as rich text exactly when this says it might be. Only rich text wraps:
    // a plain line runs past the screen's edge however long it is.
    if (!hasLongLine && !Qt::mightBeRichText(visible))
        return visible;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + visible.toHtmlEscaped()
        + QStringLiteral("</p>");
}

QString notificationText(const QString &text, bool readAsMarkup)
{
    const QString visible = shown(text);
    return readAsMarkup ? visible.toHtmlEscaped() : visible;
}

QString actionText(const QString &text)
{
    QString result = shown(text);
    result.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return result;
}

} // namespace OutsideText
