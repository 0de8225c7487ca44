#pragma once

#include <QList>
#include <QString>

#include <optional>

// The four pages of the settings window, in sidebar order. Never persisted: the window always
// opens on the repositories.
enum class SettingsPane { Repositories, Discovery, Bridge, Display };

namespace SettingsPanes {

QList<SettingsPane> all();
QString rawValue(SettingsPane pane);
// Exact match of a raw value; anything else gives none.
std::optional<SettingsPane> fromRawValue(const QString &text);
QString title(SettingsPane pane);
QString subtitle(SettingsPane pane);
// A symbol name that SymbolIcons draws.
QString symbolName(SettingsPane pane);

} // namespace SettingsPanes
