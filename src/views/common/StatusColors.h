#pragma once

#include "models/StatusColor.h"

#include <QColor>

// The concrete colours behind the models' StatusColor names: the platform's standard named
// colours in their dark-appearance form, since the app is always drawn dark.
namespace StatusColors {

QColor color(StatusColor statusColor);

// The secondary label colour: white at 55 % opacity.
QColor secondaryLabel();

// The tertiary label colour: white at 25 % opacity.
QColor tertiaryLabel();

// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, qreal opacity);

} // namespace StatusColors
