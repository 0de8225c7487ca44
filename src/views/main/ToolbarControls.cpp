/*
 * Draws the toolbar's custom controls on one shared chrome. ToolbarChrome paints the translucent
 * rounded background that every control starts from, with a stronger fill when selected or
 * hovered. ToolbarPillButton paints an optional symbol and a title that elides below its natural
 * width, and opens an attached menu on click. ToolbarSegmentedControl lays out equal-width
 * segments, tracks a selected value and emits activated on a click or an arrow key.
 * ToolbarSearchField wraps a frameless QLineEdit between a search symbol and a clear button that
 * shows only while there is text.
 */
#include "views/main/ToolbarControls.h"

#include "views/common/CardFont.h"
#include "views/common/FocusRing.h"
#include "views/common/QuorvaneAppearance.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolIcons.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Pill geometry in pixels: the total height, the horizontal padding on each side, and the square
// frame the symbol is drawn in.
constexpr int kPillHeight = 24;
constexpr int kPillPadding = 10;
constexpr int kPillIconFrame = 14;
// Segment geometry: the gap between segments, the inset from the control's edge, and the segment
// height. With the inset on both sides, the control is 22 + 2 × 2 = 26 pixels tall.
constexpr int kSegmentSpacing = 2;
constexpr int kSegmentPadding = 2;
constexpr int kSegmentHeight = 22;
constexpr qreal kSegmentRadius = 5;
// Left and right margin of the search field's row.
constexpr int kSearchPadding = 9;

} // namespace

namespace ToolbarChrome {

qreal fillOpacity(bool isSelected, bool isHovered)
{
    // Selection outranks hover; the result is the opacity of a white fill.
    if (isSelected)
        return 0.16;
    return isHovered ? 0.085 : 0.055;
}

void paint(QWidget *widget, bool isSelected, bool isHovered)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by a quarter pixel so that the 0.5-wide outline, which straddles the path, stays
    // wholly inside the widget.
    const QRectF bounds = QRectF(widget->rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    const QPainterPath shape = QuorvaneAppearance::roundedShape(bounds, cornerRadius);
    painter.fillPath(shape, StatusColors::white(fillOpacity(isSelected, isHovered)));
    painter.setPen(QPen(StatusColors::white(0.075), 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(shape);
}

} // namespace ToolbarChrome

// ToolbarPillButton

ToolbarPillButton::ToolbarPillButton(const QString &title, const QString &systemImage, QWidget *parent)
    : QAbstractButton(parent)
    , m_systemImage(systemImage)
{
    setText(title);
    setCursor(Qt::ArrowCursor);
    // Tab reaches it; a click leaves the focus where it was (the search field keeps its caret).
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A click opens the menu only when one has been set; otherwise clicked reaches only its
    // connected listeners.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_menu)
            openMenu();
    });
}

void ToolbarPillButton::setTitle(const QString &title)
{
    // An unchanged title returns early, so no relayout or repaint is asked for.
    if (title == text())
        return;
    setText(title);
    updateGeometry();
    update();
}

void ToolbarPillButton::setSystemImage(const QString &systemImage)
{
    if (systemImage == m_systemImage)
        return;
    m_systemImage = systemImage;
    updateGeometry();
    update();
}

void ToolbarPillButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

// These two setters do not compare first, so every call asks for a relayout and a repaint.
void ToolbarPillButton::setIconTextSpacing(qreal spacing)
{
    m_iconTextSpacing = spacing;
    updateGeometry();
    update();
}

void ToolbarPillButton::setFixedPillWidth(std::optional<int> width)
{
    m_fixedWidth = width;
    updateGeometry();
    update();
}

void ToolbarPillButton::setMenu(QMenu *menu)
{
    m_menu = menu;
}

void ToolbarPillButton::openMenu()
{
    // The menu pops up at the pill's left edge, 2 pixels below its bottom. It is reached only with
    // a menu set: the click handler checks first.
    m_menu->popup(mapToGlobal(QPoint(0, height() + 2)));
}

QFont ToolbarPillButton::titleFont() const
{
    return CardFont::system(12, QFont::DemiBold);
}

int ToolbarPillButton::naturalWidth() const
{
    const QFontMetrics metrics(titleFont());
    // Example: a 60-pixel title with a symbol and a spacing of 4.5 gives 20 + 60 + 14 + 5 = 99.
    int width = 2 * kPillPadding + metrics.horizontalAdvance(text());
    if (!m_systemImage.isEmpty())
        width += kPillIconFrame + int(std::ceil(m_iconTextSpacing));
    return width;
}

QSize ToolbarPillButton::sizeHint() const
{
    // A fixed width replaces the natural one; the height is 24 either way.
    return QSize(m_fixedWidth.value_or(naturalWidth()), kPillHeight);
}

QString ToolbarPillButton::displayedTitle() const
{
    // Subtracts the same pieces that naturalWidth() adds, so at the natural width the whole title
    // fits.
    int available = width() - 2 * kPillPadding;
    if (!m_systemImage.isEmpty())
        available -= kPillIconFrame + int(std::ceil(m_iconTextSpacing));
    // Compared in the same whole-pixel advance that naturalWidth() uses: elidedText measures in
    // fractions and would elide a title that exactly fills its natural width.
    const QFontMetrics metrics(titleFont());
    if (metrics.horizontalAdvance(text()) <= available)
        return text();
    // The max keeps the elision width from going negative when the pill is narrower than its
    // padding and symbol.
    return metrics.elidedText(text(), Qt::ElideRight, std::max(0, available));
}

QColor ToolbarPillButton::titleColor() const
{
    return m_selected ? StatusColors::color(StatusColor::Green) : StatusColors::secondaryLabel();
}

void ToolbarPillButton::paintEvent(QPaintEvent *)
{
    // ToolbarChrome::paint opens and ends its own painter before returning, so the painter below
    // can begin on the same widget.
    ToolbarChrome::paint(this, m_selected, m_hovered);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(titleFont());
    const QString title = displayedTitle();
    int contentWidth = metrics.horizontalAdvance(title);
    if (!m_systemImage.isEmpty())
        contentWidth += kPillIconFrame + int(std::ceil(m_iconTextSpacing));
    // Content is centred, but never starts closer than the padding to the left edge. For example,
    // width 120 with content 80 gives x = 20.
    int x = std::max(kPillPadding, (width() - contentWidth) / 2);
    const QColor color = titleColor();
    if (!m_systemImage.isEmpty()) {
        // Centred vertically; the symbol is painted 1 pixel inside its frame on every side, so at
        // 12 × 12.
        const QRect frame(x, (height() - kPillIconFrame) / 2, kPillIconFrame, kPillIconFrame);
        SymbolIcons::icon(m_systemImage, color).paint(&painter, frame.adjusted(1, 1, -1, -1));
        x += kPillIconFrame + int(std::ceil(m_iconTextSpacing));
    }
    painter.setFont(titleFont());
    painter.setPen(color);
    // The text rectangle runs to the right edge; displayedTitle() has already elided the title to
    // fit.
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    // The focus ring is drawn last, over the content.
    if (FocusRing::shows(this))
        FocusRing::paint(painter, QRectF(rect()), ToolbarChrome::cornerRadius, palette());
}

void ToolbarPillButton::keyPressEvent(QKeyEvent *event)
{
    // Return, as FocusRing::isReturnKey judges it, acts as a click and so also opens an attached
    // menu; other keys go to the base class.
    if (FocusRing::isReturnKey(event)) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ToolbarPillButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToolbarPillButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool ToolbarPillButton::hitButton(const QPoint &pos) const
{
    // Only points inside the rounded shape press the button, so clicks in the cut-away corners do
    // nothing.
    return QuorvaneAppearance::roundedShape(QRectF(rect()), ToolbarChrome::cornerRadius).contains(pos);
}

// ToolbarSegmentedControl

ToolbarSegmentedControl::ToolbarSegmentedControl(const QList<Segment> &segments, QWidget *parent)
    : QWidget(parent)
    , m_segments(segments)
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Reachable with Tab as well as with a click; the arrow keys then move the selection.
    setFocusPolicy(Qt::StrongFocus);
}

QStringList ToolbarSegmentedControl::titles() const
{
    QStringList result;
    for (const Segment &segment : m_segments)
        result.append(segment.title);
    return result;
}

void ToolbarSegmentedControl::setSelection(const QVariant &value)
{
    if (value == m_selection)
        return;
    m_selection = value;
    update();
}

int ToolbarSegmentedControl::selectedIndex() const
{
    // Returns -1 when the selection matches no segment value; no segment is highlighted then.
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        if (m_segments.at(i).value == m_selection)
            return int(i);
    }
    return -1;
}

QRect ToolbarSegmentedControl::segmentRect(int index) const
{
    const int count = int(m_segments.size());
    if (index < 0 || index >= count)
        return {};
    // Example: width 200 with 3 segments gives inner = 200 − 4 − 4 = 192 and each = 64; segment 1
    // then spans 2 + 66 = 68 to 2 + 130 = 132.
    const int inner = width() - 2 * kSegmentPadding - (count - 1) * kSegmentSpacing;
    const qreal each = qreal(inner) / count;
    // Both edges are rounded from the same fractional position, so neighbours stay exactly the
    // spacing apart, with no drift across the row.
    const int left = kSegmentPadding + int(std::round(index * (each + kSegmentSpacing)));
    const int right = kSegmentPadding + int(std::round(index * (each + kSegmentSpacing) + each));
    return QRect(left, kSegmentPadding, right - left, kSegmentHeight);
}

QSize ToolbarSegmentedControl::sizeHint() const
{
    const QFontMetrics metrics(CardFont::system(12, QFont::DemiBold));
    int widest = 0;
    // Every segment is sized to the widest title plus 16, so all segments get the same width.
    for (const Segment &segment : m_segments)
        widest = std::max(widest, metrics.horizontalAdvance(segment.title) + 16);
    const int count = int(m_segments.size());
    return QSize(2 * kSegmentPadding + count * widest + std::max(0, count - 1) * kSegmentSpacing,
                 kSegmentHeight + 2 * kSegmentPadding);
}

QSize ToolbarSegmentedControl::minimumSizeHint() const
{
    // The minimum is only the padding, so a layout may squeeze the control; titles then elide in
    // paintEvent.
    return QSize(2 * kSegmentPadding, kSegmentHeight + 2 * kSegmentPadding);
}

void ToolbarSegmentedControl::paintEvent(QPaintEvent *)
{
    // The chrome reflects hover only; the selection is drawn per segment below.
    ToolbarChrome::paint(this, false, m_hovered);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(CardFont::system(12, QFont::DemiBold));
    const int selected = selectedIndex();
    for (int i = 0; i < int(m_segments.size()); ++i) {
        const QRect rect = segmentRect(i);
        if (i == selected)
            painter.fillPath(QuorvaneAppearance::roundedShape(QRectF(rect), kSegmentRadius),
                             StatusColors::white(0.16));
        painter.setPen(i == selected ? QColor(Qt::white) : StatusColors::secondaryLabel());
        // 4 pixels of slack keep an elided title off the segment's edges.
        const QString title
            = painter.fontMetrics().elidedText(m_segments.at(i).title, Qt::ElideRight, rect.width() - 4);
        painter.drawText(rect, Qt::AlignCenter, title);
    }
    if (FocusRing::shows(this))
        FocusRing::paint(painter, QRectF(rect()), ToolbarChrome::cornerRadius, palette());
}

void ToolbarSegmentedControl::keyPressEvent(QKeyEvent *event)
{
    const int count = int(m_segments.size());
    // Any key other than Left or Right gives a step of 0 and goes to the base class.
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (step == 0 || count == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int current = selectedIndex();
    // With no selection, Right picks the first segment and Left the last. Otherwise the move is
    // clamped without wrapping, so at an end next equals current and nothing is emitted.
    const int next = current < 0 ? (step > 0 ? 0 : count - 1) : std::clamp(current + step, 0, count - 1);
    if (next != current) {
        const QVariant value = m_segments.at(next).value;
        setSelection(value);
        Q_EMIT activated(value);
    }
    event->accept();
}

void ToolbarSegmentedControl::focusInEvent(QFocusEvent *event)
{
    // Repaints so that the focus ring appears; focusOutEvent repaints to remove it.
    update();
    QWidget::focusInEvent(event);
}

void ToolbarSegmentedControl::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

void ToolbarSegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    // Only left-button releases select; other releases are neither handled nor passed on.
    if (event->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < int(m_segments.size()); ++i) {
        // Points in the gaps between segments hit nothing. activated is emitted even when the
        // value was already selected.
        if (segmentRect(i).contains(event->position().toPoint())) {
            const QVariant value = m_segments.at(i).value;
            setSelection(value);
            Q_EMIT activated(value);
            return;
        }
    }
}

void ToolbarSegmentedControl::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void ToolbarSegmentedControl::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

// ToolbarSearchField

ToolbarSearchField::ToolbarSearchField(const QString &prompt, QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_clear(new QToolButton(this))
{
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kPillHeight);

    // The symbol is decorative: it takes no focus and lets mouse events through to the field.
    auto *glass = new QToolButton(this);
    glass->setObjectName(QStringLiteral("searchIcon"));
    glass->setAutoRaise(true);
    glass->setFocusPolicy(Qt::NoFocus);
    glass->setAttribute(Qt::WA_TransparentForMouseEvents);
    glass->setIcon(SymbolIcons::icon(QStringLiteral("magnifyingglass"), StatusColors::secondaryLabel()));
    glass->setIconSize(QSize(12, 12));
    glass->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));

    m_edit->setObjectName(QStringLiteral("searchEdit"));
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(prompt);
    m_edit->setFont(CardFont::system(12, QFont::Medium));
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));

    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->setToolTip(QStringLiteral("Clear filter"));
    m_clear->setAutoRaise(true);
    // Tab reaches it while it shows; the transparent border keeps its size when the ring shows.
    m_clear->setFocusPolicy(Qt::TabFocus);
    m_clear->setIcon(SymbolIcons::icon(QStringLiteral("xmark.circle.fill"), StatusColors::secondaryLabel()));
    m_clear->setIconSize(QSize(11, 11));
    m_clear->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid transparent; border-radius: 4px; "
                                          "background: transparent; padding: 0; }"
                                          "QToolButton:focus { border-color: palette(highlight); }"));
    // Hidden until there is text; the textChanged handler below keeps it in step.
    m_clear->setVisible(false);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kSearchPadding, 0, kSearchPadding, 0);
    row->setSpacing(6);
    row->addWidget(glass, 0, Qt::AlignVCenter);
    row->addWidget(m_edit, 1, Qt::AlignVCenter);
    row->addWidget(m_clear, 0, Qt::AlignVCenter);

    // Runs for typing, setText and clearing alike, so the button's visibility follows every change
    // and each change is forwarded.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        Q_EMIT textChanged(text);
    });
    // Clearing the edit fires textChanged with an empty string, which hides the button and
    // forwards the empty text.
    connect(m_clear, &QToolButton::clicked, m_edit, &QLineEdit::clear);
}

QString ToolbarSearchField::text() const
{
    return m_edit->text();
}

void ToolbarSearchField::setText(const QString &text)
{
    // An equal text leaves the edit as it is.
    if (text != m_edit->text())
        m_edit->setText(text);
}

void ToolbarSearchField::paintEvent(QPaintEvent *)
{
    // Only the chrome is drawn here; the child widgets paint themselves on top.
    ToolbarChrome::paint(this, false, m_hovered);
}

void ToolbarSearchField::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void ToolbarSearchField::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}
