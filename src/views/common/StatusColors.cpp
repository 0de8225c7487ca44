/*
 * Maps StatusColor values to fixed RGB colours, and builds white and alpha-scaled colours for
 * labels and fills.
 */
#include "views/common/StatusColors.h"

namespace StatusColors {

QColor color(StatusColor statusColor)
{
    switch (statusColor) {
    case StatusColor::Red:
        return QColor(255, 69, 58);
    case StatusColor::Orange:
        return QColor(255, 159, 10);
    case StatusColor::Yellow:
        return QColor(255, 214, 10);
    case StatusColor::Green:
        return QColor(48, 209, 88);
    case StatusColor::Blue:
        return QColor(10, 132, 255);
    case StatusColor::Gray:
        return QColor(152, 152, 157);
    case StatusColor::Secondary:
        // Secondary, and any value outside the listed cases, falls through to the secondary label
        // colour.
        break;
    }
    return secondaryLabel();
}

QColor secondaryLabel()
{
    return white(0.55);
}

QColor tertiaryLabel()
{
    return white(0.5);
}

QColor white(qreal opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

QColor withOpacity(QColor color, qreal opacity)
{
    // The alpha is multiplied, not replaced: a colour at alpha 0.5 with opacity 0.4 ends at 0.2.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace StatusColors
