#pragma once

#include <QString>

// Text that comes from outside the app (git names, issue titles, tool and server messages) is
// shown literally: never read as markup or mnemonics, and never reordered by the directional
// controls it carries. Only what is shown changes; git, the clipboard and search keep the text.
namespace OutsideText {

// The replacement mark shown instead of a directional control.
inline constexpr char16_t controlMark = u'\uFFFD';

// Whether `c` is one of Unicode's directional (Bidi_Control) characters: an embedding, override
// or isolate control, or a left-to-right, right-to-left or Arabic letter mark: U+061C, U+200E,
// U+200F, U+202A-U+202E, U+2066-U+2069.
bool isDirectionalControl(QChar c);

// `text` with every directional control replaced by controlMark; same length as `text`, so
// positions in it still match the text itself.
QString shown(const QString &text);

// `text` with every line longer than longestUnwrappedLine broken: at its last blank within that
// length (the line break takes the blank's place), else after that many characters.
inline constexpr qsizetype longestUnwrappedLine = 80;
QString wrapped(const QString &text);

// A tooltip that Qt shows as `wrapped(shown(text))` exactly: that text itself when Qt would take
// it as plain, else the same text escaped in a paragraph that keeps its spaces and lines.
QString toolTip(const QString &text);

// The message of a desktop notification that shows as `shown(text)`: escaped where the
// notification service reads markup, else the text itself.
QString notificationText(const QString &text, bool readAsMarkup);

// An action or button text that shows as `shown(text)`: every "&" doubled so none marks a
// mnemonic.
QString actionText(const QString &text);

} // namespace OutsideText
