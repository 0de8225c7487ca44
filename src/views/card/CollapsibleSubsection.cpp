/*
 * A titled group whose header row shows or hides a body, with the expanded state held outside the
 * group in an ExpansionBinding. A click or press key on the header calls toggle(), which writes
 * the flipped value to the binding. showBoundValue() then sets the chevron and either creates the
 * body from the content factory or removes it, fading when an animation duration is set. The body
 * exists only while expanded, so each expansion builds a new one. The count capsule sits in the
 * header row after the title.
 */
#include "views/card/CollapsibleSubsection.h"

#include "views/common/BadgeChrome.h"
#include "views/common/CardFont.h"
#include "views/common/ElidedLabel.h"
#include "views/common/FocusKeeper.h"
#include "views/common/FocusRing.h"
#include "views/common/QuorvaneAppearance.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolGlyph.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

// The count in a capsule of the badge chrome on an opaque slate fill.
class SubsectionCountCapsule : public QWidget
{
public:
    // Fixed size policy, so the capsule always takes exactly its sizeHint.
    explicit SubsectionCountCapsule(QWidget *parent)
        : QWidget(parent)
    {
        setFont(CardFont::system(10, QFont::Medium));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        // Skipping unchanged text avoids relayout; new text may change the width, hence
        // updateGeometry() before the repaint.
        if (text == m_text)
            return;
        m_text = text;
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // Text width and line height plus the badge content margins, so the capsule widens as the
        // count gains digits.
        const QMargins margins = BadgeChrome::contentMargins();
        return QSize(fontMetrics().horizontalAdvance(m_text) + margins.left() + margins.right(),
                     fontMetrics().height() + margins.top() + margins.bottom());
    }
    // Matches sizeHint so a tight layout cannot squeeze the text.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        BadgeChrome::paint(painter, QRectF(rect()), QColor::fromRgbF(0.175f, 0.185f, 0.2f));
        painter.setFont(font());
        painter.setPen(StatusColors::secondaryLabel());
        painter.drawText(rect().marginsRemoved(BadgeChrome::contentMargins()),
                         Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }

private:
    QString m_text;
};

// The clickable header row; it lights up under the pointer. Tab reaches it (a click does not
// take the focus); it then shows the focus ring, and Space, Enter and Return click it.
class SubsectionHeader : public QWidget
{
public:
    SubsectionHeader(std::function<void()> onClick, QWidget *parent)
        : QWidget(parent)
        , m_onClick(std::move(onClick))
    {
        setFocusPolicy(Qt::TabFocus);
    }

    bool isHovered() const { return m_hovered; }

protected:
    void enterEvent(QEnterEvent *event) override
    {
        setHovered(true);
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        setHovered(false);
        QWidget::leaveEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Only the left button is handled here; other buttons go to QWidget.
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        m_pressed = true;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A click needs a left press and release on the header. A release without a recorded press
        // is passed on. A release outside the rect after dragging away only clears the press.
        if (event->button() != Qt::LeftButton || !m_pressed)
            return QWidget::mouseReleaseEvent(event);
        m_pressed = false;
        event->accept();
        if (rect().contains(event->position().toPoint()))
            m_onClick();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Any key other than a press key goes to QWidget.
        if (!FocusRing::isPressKey(event))
            return QWidget::keyPressEvent(event);
        event->accept();
        m_onClick();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The faint white hover fill uses the same radius 6 as the focus ring, so the two outlines
        // line up.
        if (m_hovered) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.045f));
            painter.drawPath(QuorvaneAppearance::roundedShape(QRectF(rect()), 6));
        }
        if (FocusRing::shows(this))
            FocusRing::paint(painter, QRectF(rect()), 6, palette());
    }

private:
    void setHovered(bool hovered)
    {
        // Repaints only when the hover state actually changes.
        if (hovered == m_hovered)
            return;
        m_hovered = hovered;
        update();
    }

    std::function<void()> m_onClick;
    bool m_hovered = false;
    bool m_pressed = false;
};

// The header's callback captures this. The header is a child of the group, so it cannot call
// toggle() after the group is gone.
CollapsibleSubsection::CollapsibleSubsection(const QString &title, const QString &icon, int count,
                                             const std::optional<QString> &suffix,
                                             ExpansionBinding isExpanded, QWidget *headerAccessory,
                                             ContentFactory content, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_icon(icon)
    , m_count(count)
    , m_suffix(suffix)
    , m_binding(std::move(isExpanded))
    , m_factory(std::move(content))
    , m_body(new QVBoxLayout(this))
    , m_header(new SubsectionHeader([this] { toggle(); }, this))
    , m_headerAccessory(headerAccessory)
{
    m_body->setContentsMargins(8, 5, 8, 5);
    m_body->setSpacing(4);
    m_body->addWidget(m_header);
    // Known by its title across rebuilds; the header is its own control, the accessory's buttons
    // one more.
    FocusKeeper::setRole(this, QStringLiteral("subsection:") + title);
    if (headerAccessory)
        FocusKeeper::setRole(headerAccessory, QStringLiteral("accessory"));

    const QColor secondary = StatusColors::secondaryLabel();
    // The chevron starts pointing right; showBoundValue() at the end sets it from the binding.
    m_chevron = new SymbolGlyph(QStringLiteral("chevron.right"), 9, secondary, QSize(10, 0), m_header);
    auto *iconGlyph = new SymbolGlyph(icon, 11, secondary, QSize(20, 20), m_header);
    iconGlyph->setBackground(QColor::fromRgbF(1, 1, 1, 0.06f), 5);
    auto *titleLabel = new ElidedLabel(title, m_header);
    titleLabel->setElides(false);
    titleLabel->setFont(CardFont::system(12, QFont::DemiBold));
    titleLabel->setColor(StatusColors::withOpacity(palette().color(QPalette::WindowText), 0.72));
    m_countCapsule = new SubsectionCountCapsule(m_header);
    m_countCapsule->setText(countLabel());

    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(7);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    row->addWidget(iconGlyph, 0, Qt::AlignVCenter);
    row->addWidget(titleLabel, 0, Qt::AlignVCenter);
    row->addWidget(m_countCapsule, 0, Qt::AlignVCenter);
    if (headerAccessory)
        row->addWidget(headerAccessory, 0, Qt::AlignVCenter);
    // The stretch keeps the header's items packed to the left.
    row->addStretch(1);

    // Not animated, so a binding that is already true gets its body here at once, without a fade.
    showBoundValue(false);
}

QWidget *CollapsibleSubsection::header() const
{
    return m_header;
}

bool CollapsibleSubsection::isHeaderHovered() const
{
    return m_header->isHovered();
}

QString CollapsibleSubsection::countLabel(int count, const std::optional<QString> &suffix)
{
    // Example: unknownCount gives "?", and 3 with suffix "open" gives "3 open".
    QString label = count == unknownCount ? QStringLiteral("?") : QString::number(count);
    if (suffix)
        label += QLatin1Char(' ') + *suffix;
    return label;
}

void CollapsibleSubsection::setCount(int count, const std::optional<QString> &suffix)
{
    m_count = count;
    m_suffix = suffix;
    m_countCapsule->setText(countLabel());
}

void CollapsibleSubsection::setCountText(const std::optional<QString> &text)
{
    m_countText = text;
    m_countCapsule->setText(countLabel());
}

QString CollapsibleSubsection::chevronSymbol() const
{
    return m_chevron->symbolName();
}

void CollapsibleSubsection::setBinding(ExpansionBinding binding)
{
    // The new binding's state is applied at once, without animation.
    m_binding = std::move(binding);
    showBoundValue(false);
}

void CollapsibleSubsection::reloadFromBinding()
{
    showBoundValue(false);
}

void CollapsibleSubsection::setContentFactory(ContentFactory content)
{
    m_factory = std::move(content);
    // A collapsed group keeps the new factory for its next expansion. An expanded one has its body
    // deleted and the bound state reapplied so the body comes from the new factory.
    if (!m_content)
        return;
    delete m_content;
    showBoundValue(false);
}

void CollapsibleSubsection::toggle()
{
    // The binding may belong to an object that a write destroys along with this group.
    const QPointer<CollapsibleSubsection> alive(this);
    // Copied first because the write may destroy this group and m_binding with it; the copy stays
    // usable for the write.
    const ExpansionBinding binding = m_binding;
    binding.write(!binding.value());
    // After a write that destroyed the group, nothing more is touched.
    if (alive)
        showBoundValue(m_animation.durationMs > 0);
}

void CollapsibleSubsection::showBoundValue(bool animated)
{
    // The chevron is set even when the body already matches, so it always reflects the binding.
    const bool expanded = m_binding.value();
    m_chevron->setSymbolName(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    // Returning here keeps repeated calls from building a second body.
    if (expanded == isContentShown())
        return;
    if (expanded) {
        // With no factory, or one that returns null, an empty widget stands in, so an expanded
        // group always has a body.
        QWidget *content = m_factory ? m_factory() : nullptr;
        if (!content)
            content = new QWidget;
        m_content = content;
        m_body->addWidget(content);
        // Widgets added to a shown parent stay hidden until shown themselves.
        content->show();
        if (animated)
            fade(content, true);
    } else {
        // The old body is detached first. When animated, it stays in place while it fades and
        // deletes itself when the fade ends.
        QWidget *old = m_content;
        m_content = nullptr;
        if (animated) {
            fade(old, false);
        } else {
            delete old;
        }
    }
    // Reached only when the shown state actually changed, because of the early return above.
    Q_EMIT contentShownChanged(expanded);
}

void CollapsibleSubsection::fade(QWidget *widget, bool in)
{
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(in ? 0.0 : 1.0);
    widget->setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(m_animation.durationMs);
    animation->setEasingCurve(m_animation.easing);
    animation->setStartValue(in ? 0.0 : 1.0);
    animation->setEndValue(in ? 1.0 : 0.0);
    // After fading in, the effect is removed so the body paints without it. After fading out, the
    // body is deleted. Using the widget as context drops the connection if the widget goes first.
    connect(animation, &QPropertyAnimation::finished, widget, [widget, in] {
        if (in)
            widget->setGraphicsEffect(nullptr);
        else
            widget->deleteLater();
    });
    // The animation deletes itself when stopped. As a child of the widget, it is also destroyed
    // along with it.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
