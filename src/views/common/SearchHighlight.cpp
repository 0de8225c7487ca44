/*
 * Tints searchable widgets. A Decoration child, found by its object name, filters its widget's
 * paint events. When its text matches the query, it fills the widget's rect with the tint before
 * the widget paints. The query comes from the nearest ancestor that carries the property.
 * setSearchQuery stores the query on a root and repaints every decoration below it.
 * highlightIfSearchMatch keeps one decoration per widget and updates its text. The rich-text and
 * range helpers apply the same whole-text match for widgets that draw text themselves.
 */
#include "views/common/SearchHighlight.h"

#include "views/common/LocalizedText.h"
#include "views/common/StatusColors.h"

#include <QEvent>
#include <QPainter>
#include <QTextCharFormat>
#include <QVariant>
#include <QWidget>

namespace SearchHighlight {

namespace {

// Paints the tint before the decorated widget paints its own content. The match is decided at
// paint time from the query in effect there, so a widget moved under another main view (or
// out of one) is right on its next paint.
class Decoration : public QObject
{
    Q_OBJECT

public:
    explicit Decoration(QWidget *widget)
        : QObject(widget)
        , m_widget(widget)
    {
        setObjectName(QStringLiteral("SearchHighlightDecoration"));
        widget->installEventFilter(this);
    }

    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        m_widget->update();
    }

    bool isHighlighted() const { return matches(m_text, searchQuery(m_widget)); }
    void repaint() { m_widget->update(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter returns the base result, so the paint event still reaches the widget and its
        // content lands on top of the tint.
        if (watched == m_widget && event->type() == QEvent::Paint && isHighlighted()) {
            QPainter painter(m_widget);
            painter.fillRect(m_widget->rect(), highlightColor());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_widget;
    QString m_text;
};

Decoration *decorationOf(const QWidget *widget)
{
    // Only direct children are searched, so a decoration owned by a child widget is not taken for
    // this widget's own.
    return widget->findChild<Decoration *>(QStringLiteral("SearchHighlightDecoration"),
                                           Qt::FindDirectChildrenOnly);
}

} // namespace

bool matches(const QString &text, const QString &query)
{
    return LocalizedText::Matcher(query)(text);
}

QColor highlightColor()
{
    return StatusColors::withOpacity(StatusColors::color(StatusColor::Yellow), 0.4);
}

QString highlightedRichText(const QString &text, const QString &query)
{
    const QString escaped = text.toHtmlEscaped();
    // The text is escaped before any wrapping, so markup in it shows literally whether or not it
    // matches.
    if (!matches(text, query))
        return escaped;
    const QColor color = highlightColor();
    // The colour channels go in as 0–255 integers and the alpha as a fraction, as CSS rgba
    // expects.
    return QStringLiteral("<span style=\"background-color: rgba(%1, %2, %3, %4);\">%5</span>")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'g', 3)
        .arg(escaped);
}

QList<QTextLayout::FormatRange> highlightRanges(const QString &text, const QString &query)
{
    if (!matches(text, query))
        return {};
    QTextLayout::FormatRange range;
    range.start = 0;
    range.length = int(text.size());
    range.format.setBackground(highlightColor());
    return { range };
}

QString searchQuery(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(queryPropertyName);
        if (value.isValid())
            return value.toString();
    }
    return {};
}

void setSearchQuery(QWidget *root, const QString &query)
{
    // The property check means a root that only inherits an equal query still gets its own
    // property, so later ancestor changes no longer reach it.
    if (searchQuery(root) == query && root->property(queryPropertyName).isValid())
        return;
    root->setProperty(queryPropertyName, query);
    // findChildren searches recursively, so decorations anywhere under root are repainted,
    // including those under nested roots with their own query.
    const QList<Decoration *> decorations
        = root->findChildren<Decoration *>(QStringLiteral("SearchHighlightDecoration"));
    for (Decoration *decoration : decorations)
        decoration->repaint();
}

void highlightIfSearchMatch(QWidget *widget, const QString &text)
{
    Decoration *decoration = decorationOf(widget);
    if (!decoration)
        decoration = new Decoration(widget);
    decoration->setText(text);
}

bool isHighlighted(const QWidget *widget)
{
    const Decoration *decoration = decorationOf(widget);
    return decoration && decoration->isHighlighted();
}

} // namespace SearchHighlight

#include "SearchHighlight.moc"
