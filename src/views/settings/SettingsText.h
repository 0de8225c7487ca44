#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// The fonts and labels of the settings panes: sizes are pixel sizes, like the cards'.
namespace SettingsText {

QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

// A label in `font`; secondary ones take the secondary label colour.
QLabel *label(const QString &text, const QFont &font, bool secondary = false, QWidget *parent = nullptr);

} // namespace SettingsText
