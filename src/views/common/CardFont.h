#pragma once

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

// The cards were laid out in points of a 1:1 logical-pixel display; their fonts keep those
// sizes as pixel sizes, so the rows keep their proportions whatever the screen's DPI setting.
namespace CardFont {

inline QFont system(int size, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

// The fixed-pitch system font at `size` pixels, for paths, counts, versions and other columns.
inline QFont monospaced(int size, QFont::Weight weight = QFont::Normal)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

} // namespace CardFont
