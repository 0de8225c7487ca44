#include "views/common/OutsideText.h"

#include <QStringList>
#include <QTextDocument>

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

QString wrapped(const QString &text)
{
    QStringList lines;
    for (QString line : text.split(u'\n')) {
        while (line.size() > longestUnwrappedLine) {
            qsizetype cut = line.lastIndexOf(u' ', longestUnwrappedLine);
            qsizetype next = cut + 1;
            if (cut <= 0) {
                cut = longestUnwrappedLine;
                if (line.at(cut - 1).isHighSurrogate())
                    --cut;
                next = cut;
            }
            lines.append(line.left(cut));
            line = line.mid(next);
        }
        lines.append(line);
    }
    return lines.join(u'\n');
}

QString toolTip(const QString &text)
{
    // Qt wraps a tooltip only between words, so a word wider than the screen would run past its
    // edge: long lines are broken here.
    const QString visible = wrapped(shown(text));
    // Qt renders a tooltip as rich text exactly when this says it might be.
    if (!Qt::mightBeRichText(visible))
        return visible;
    return QStringLiteral("<p style=\"white-space:pre\">") + visible.toHtmlEscaped() + QStringLiteral("</p>");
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
