#pragma once

class QApplication;

// The app was drawn dark: Fusion with a dark palette, whatever the desktop theme, through
// QuorvaneWidgetStyle.
namespace QuorvaneStyle {

void apply(QApplication &app);

} // namespace QuorvaneStyle
