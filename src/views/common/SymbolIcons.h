#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

// The one place that turns the symbol names the models and views use ("checkmark.circle.fill",
// "arrow.up.circle.fill", ...) into icons. Names with a fitting freedesktop theme icon use it;
// the others, and every name whose look carries a status colour, are drawn here.
namespace SymbolIcons {

// Every name this file knows.
QStringList knownNames();
bool isKnown(const QString &name);

// The icon for `name`, filled with `tint` where the symbol has a coloured body (an invalid
// tint takes the application palette's text colour). Unknown names give a null icon.
QIcon icon(const QString &name, const QColor &tint = QColor());

} // namespace SymbolIcons
