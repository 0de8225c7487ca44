#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

// The WCAG 2 contrast ratio of text drawn in `foreground` (with its alpha) over an opaque
// `background`: the relative luminances of the blended and the background colour, lighter
// over darker, each plus 0.05. Small text needs 4.5.
namespace ContrastRatio {

// `color`'s alpha blended over the opaque `background`.
inline QColor blended(const QColor &color, const QColor &background)
{
    const double alpha = color.alphaF();
    const auto mix = [alpha](double over, double under) {
        return alpha * over + (1 - alpha) * under;
    };
    return QColor::fromRgbF(float(mix(color.redF(), background.redF())),
                            float(mix(color.greenF(), background.greenF())),
                            float(mix(color.blueF(), background.blueF())));
}

inline double relativeLuminance(const QColor &color)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// The contrast of two opaque colours: what a pixel of a letter and one beside it show.
inline double between(const QColor &first, const QColor &second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

inline double of(const QColor &foreground, const QColor &background)
{
    return between(blended(foreground, background), background);
}

} // namespace ContrastRatio
