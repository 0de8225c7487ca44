#pragma once

#include <QString>
#include <QTextDocument>

// What a person sees of a text that Qt shows in auto format (tooltips, labels by default), for
// tests of text that comes from outside.
namespace ShownText {

// A hostile issue title: a heading and an image of a local file when read as markup.
inline QString htmlTitle()
{
    return QStringLiteral("<h1 style=\"color:red\">Big</h1><img src=\"file:///etc/passwd\">");
}

// The characters Qt shows for `text`: rendered from markup when Qt takes it as rich text, the
// text as it stands otherwise. Line breaks come back as "\n".
inline QString ofAutoText(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    QString plain = document.toPlainText();
    plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
    plain.replace(QChar::Nbsp, QLatin1Char(' '));
    return plain;
}

// Whether `text` holds a character that reorders the text around it.
inline bool hasDirectionalControl(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
            || (u >= 0x2066 && u <= 0x2069))
            return true;
    }
    return false;
}

} // namespace ShownText
