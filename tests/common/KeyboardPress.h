#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <QWidget>

#include <cstdlib>

// What tests of keyboard reach share: the keys that press a focused control, and whether a
// control shows the focus ring.
namespace KeyboardPress {

// One data row per key that presses the focused control, in a column "key".
inline void addKeyRows()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

// Whether `widget` draws the focus ring: the middle of its top edge in the highlight colour.
inline bool drawsFocusRing(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    const QColor shown = image.pixelColor(image.width() / 2, int(image.devicePixelRatio()));
    const QColor ring = widget->palette().color(QPalette::Highlight);
    return std::abs(shown.red() - ring.red()) < 40 && std::abs(shown.green() - ring.green()) < 40
        && std::abs(shown.blue() - ring.blue()) < 40;
}

} // namespace KeyboardPress
