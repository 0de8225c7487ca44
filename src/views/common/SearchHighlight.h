#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QTextLayout>

class QWidget;

// While a search is in effect, every searchable text on the repository cards that contains the
// search text is tinted yellow as a whole (not just the matching characters). The main view puts
// its debounced search text on its root widget; a decorated widget below it reads the nearest
// ancestor's value, so widgets outside a main view see no search text.
namespace SearchHighlight {

// The name of the dynamic property that carries the search text down the widget tree.
inline constexpr char queryPropertyName[] = "searchHighlight";

// True when `query` is not empty and `text` contains it (locale-aware, case-insensitive,
// diacritics respected; see LocalizedText::Matcher). The query
// is not trimmed.
bool matches(const QString &text, const QString &query);

// The tint: the system yellow at opacity 0.4.
QColor highlightColor();

// `text` escaped for a rich-text label; when it matches, the whole text stands in one span with
// the tint as background.
QString highlightedRichText(const QString &text, const QString &query);

// For widgets that lay out text themselves: one range with the tint as background over the whole
// text when it matches, else none.
QList<QTextLayout::FormatRange> highlightRanges(const QString &text, const QString &query);

// The search text in effect at `widget`: the property of the widget itself or of its nearest
// ancestor that has it; empty when none has.
QString searchQuery(const QWidget *widget);

// Sets the search text on `root` and re-evaluates every decorated widget below it.
void setSearchQuery(QWidget *root, const QString &query);

// Decorates `widget`, which shows `text`: its whole frame is tinted behind its content while the
// search text in effect matches `text`. Calling it again replaces the text. The decoration
// is decided at paint time from the search text in effect there; setSearchQuery repaints every
// decorated widget below the root.
void highlightIfSearchMatch(QWidget *widget, const QString &text);

// Whether `widget` is decorated and its text matches the search text in effect at it.
bool isHighlighted(const QWidget *widget);

} // namespace SearchHighlight
