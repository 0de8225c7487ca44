#pragma once

#include "models/StatusColor.h"

#include <QColor>

// The concrete colours behind the models' StatusColor names: the platform's standard named
// colours in their dark-appearance form, since the app is always drawn dark.
namespace StatusColors {

QColor color(StatusColor statusColor);

// The secondary label colour: white at 55 % opacity.
QColor secondaryLabel();

// The tertiary label colour: white at 50 % opacity. Fainter would put small text below a 4.5:1
// contrast on the dark backdrops, bars and cards it stands on.
QColor tertiaryLabel();

// White at `opacity`: the fills, rims and handles drawn over the dark appearance.
QColor white(qreal opacity);

// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, qreal opacity);

} // namespace StatusColors
