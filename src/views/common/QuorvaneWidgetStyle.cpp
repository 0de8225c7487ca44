#include "views/common/QuorvaneWidgetStyle.h"

#include "views/common/FocusRing.h"
#include "views/common/StatusColors.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace {

constexpr int kButtonPadding = 10;
constexpr int kScrollBarExtent = 12;
constexpr int kMinimumHandle = 24;
// Whether a value control's focus came from the keyboard (or the program), not a click.
constexpr char kWheelFocusProperty[] = "quorvaneWheelFocus";
constexpr qreal kButtonRingRadius = 4;

} // namespace

QuorvaneWidgetStyle::QuorvaneWidgetStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{ }

bool QuorvaneWidgetStyle::isWheelValueControl(const QObject *widget)
{
    if (qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QComboBox *>(widget))
        return true;
    return qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget);
}

void QuorvaneWidgetStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (!isWheelValueControl(widget))
        return;
    // A wheel would otherwise focus the control under the pointer before it is delivered.
    if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
    widget->installEventFilter(this);
}

void QuorvaneWidgetStyle::unpolish(QWidget *widget)
{
    if (isWheelValueControl(widget))
        widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool QuorvaneWidgetStyle::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && isWheelValueControl(watched)) {
        // A control clicked or dragged keeps the focus, but the wheel that next passes over it
        // on the way down the pane is not meant for it: only a control reached from the keyboard
        // takes the wheel. Focus coming back with the window or from a popup keeps what it was.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            watched->setProperty(kWheelFocusProperty, reason != Qt::MouseFocusReason);
    }
    if (event->type() == QEvent::Wheel && isWheelValueControl(watched)) {
        auto *widget = static_cast<QWidget *>(watched);
        const QWidget *focus = QApplication::focusWidget();
        const bool focused = widget->hasFocus() || (focus && widget->isAncestorOf(focus));
        if (!focused || !widget->property(kWheelFocusProperty).toBool()) {
            // Ignored and handled: the application hands it on to the parents (a scroll area).
            event->ignore();
            return true;
        }
    }
    return QProxyStyle::eventFilter(watched, event);
}

QSize QuorvaneWidgetStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                            const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_PushButton) {
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        if (button && !button->text.isEmpty())
            result.rwidth() += 2 * kButtonPadding;
    }
    return result;
}

int QuorvaneWidgetStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                     const QWidget *widget) const
{
    if (metric == PM_ScrollBarExtent)
        return kScrollBarExtent;
    if (metric == PM_ScrollBarSliderMin)
        return kMinimumHandle;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

bool QuorvaneWidgetStyle::showsButtonFocusRing(const QWidget *widget) const
{
    // A button under a style sheet draws its own focus state.
    return widget && widget->style() == this && FocusRing::shows(widget);
}

void QuorvaneWidgetStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                      const QWidget *widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    // Fusion's own focus mark is a faint outline on the dark palette.
    if (element == CE_PushButton && showsButtonFocusRing(widget))
        FocusRing::paint(*painter, QRectF(option->rect), kButtonRingRadius, option->palette);
}

void QuorvaneWidgetStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                        QPainter *painter, const QWidget *widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorItemViewItemCheck)
        return;
    // Fusion outlines the box darker than the window, which vanishes on a dark palette.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool enabled = option->state & State_Enabled;
    const bool checked = option->state & (State_On | State_NoChange);
    const QColor frame = checked ? option->palette.color(QPalette::Highlight).lighter(120)
                                 : StatusColors::white(enabled ? 0.55 : 0.25);
    painter->setPen(QPen(frame, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -1.5, -1.5), 2, 2);
    painter->restore();
}

QRect QuorvaneWidgetStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                          SubControl subControl, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    // No arrow buttons: the track is the whole bar.
    const QRect bounds = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? bounds.width() : bounds.height();
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int handle = length;
    if (range > 0) {
        handle = int(qint64(length) * bar->pageStep / (range + bar->pageStep));
        handle = std::clamp(handle, std::min(length, kMinimumHandle), length);
    }
    const int offset = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                               length - handle, bar->upsideDown);
    const auto span = [&](int from, int extent) {
        return horizontal ? QRect(bounds.x() + from, bounds.y(), extent, bounds.height())
                          : QRect(bounds.x(), bounds.y() + from, bounds.width(), extent);
    };
    switch (subControl) {
    case SC_ScrollBarGroove:
        return bounds;
    case SC_ScrollBarSlider:
        return span(offset, handle);
    case SC_ScrollBarSubPage:
        return span(0, offset);
    case SC_ScrollBarAddPage:
        return span(offset + handle, length - offset - handle);
    default:
        return {};
    }
}

void QuorvaneWidgetStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                             QPainter *painter, const QWidget *widget) const
{
    if (control != CC_ScrollBar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        // Fusion marks no focus on a tool button that only raises under the pointer.
        if (control == CC_ToolButton && showsButtonFocusRing(widget))
            FocusRing::paint(*painter, QRectF(option->rect), kButtonRingRadius, option->palette);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(option->rect, StatusColors::white(0.03));
    const bool active = (option->activeSubControls & SC_ScrollBarSlider)
        && (option->state & (State_MouseOver | State_Sunken));
    const QRectF handle
        = QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget)).adjusted(3, 3, -3, -3);
    if (option->state & State_Enabled && handle.isValid()) {
        const qreal radius = std::min(handle.width(), handle.height()) / 2;
        painter->setPen(Qt::NoPen);
        painter->setBrush(StatusColors::white(active ? 0.45 : 0.28));
        painter->drawRoundedRect(handle, radius, radius);
    }
    painter->restore();
}
