#pragma once

class QApplication;

// The app was drawn dark: Fusion with a dark palette, whatever the desktop theme.
namespace QuorvaneStyle {

void apply(QApplication &app);

} // namespace QuorvaneStyle
