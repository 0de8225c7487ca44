#pragma once

#include <QEasingCurve>

// How a part of a card fades in or out when it is shown or hidden by a tap. A duration of 0
// switches at once.
struct RevealAnimation
{
    int durationMs = 180;
    QEasingCurve::Type easing = QEasingCurve::InOutQuad;

    static constexpr RevealAnimation easeInOut(int durationMs)
    {
        return { durationMs, QEasingCurve::InOutQuad };
    }
    static constexpr RevealAnimation none() { return { 0, QEasingCurve::Linear }; }

    friend bool operator==(const RevealAnimation &, const RevealAnimation &) = default;
};
