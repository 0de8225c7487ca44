#pragma once

#include <QProxyStyle>

// Fusion as the app draws it on its dark palette. Value controls (sliders, spin boxes, combo
// boxes) take no focus from the wheel, and a wheel over one without keyboard focus goes on to
// what encloses it, so scrolling a pane never changes a setting; a control clicked or dragged
// still passes the wheel on, and only once tabbed to does it take the wheel as usual. Push buttons keep room
// around their titles, check boxes show their frame unchecked, and scroll bars are a slim light handle on a
// dark track. Push and tool buttons it draws show the app's focus ring while the keyboard has brought the
// focus to them.
class QuorvaneWidgetStyle : public QProxyStyle
{
    Q_OBJECT

public:
    QuorvaneWidgetStyle();

    // Whether `widget` is a control whose value the wheel changes (a scroll bar is not).
    static bool isWheelValueControl(const QObject *widget);

    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether the button `widget`, drawn by this style, shows the focus ring.
    bool showsButtonFocusRing(const QWidget *widget) const;
};
