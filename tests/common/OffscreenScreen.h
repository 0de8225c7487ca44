#pragma once

#include <QList>
#include <QRect>

// Gives the offscreen platform one screen of the given size instead of its 800 × 600 default,
// for tests whose windows would not fit. Call before the QApplication is created (a
// namespace-scope initialiser in the test file does); other platforms are left alone.
void useOffscreenScreenSize(int width, int height);

// As useOffscreenScreenSize, with several screens, each where it lies in logical pixels (a
// scaled screen by its logical size); the first is the primary one.
void useOffscreenScreens(const QList<QRect> &screens);
