#pragma once

// The colours a model asks for; views map each to a concrete QColor, so models stay free of
// QtGui. Secondary is the platform's secondary text colour.
enum class StatusColor { Red, Orange, Yellow, Green, Blue, Gray, Secondary };
