/*
 * Maps each SettingsPane to a stable raw string, a translated title and subtitle, and a symbol
 * name for its sidebar icon. all() fixes the sidebar order, and fromRawValue reverses rawValue by
 * walking that list, so a pane left out of all() could never be parsed back. Titles and subtitles
 * go through QCoreApplication::translate under the "SettingsPane" context, so they follow whatever
 * translator is installed.
 */
#include "views/settings/SettingsPane.h"

#include <QCoreApplication>

namespace SettingsPanes {

QList<SettingsPane> all()
{
    // SettingsView builds its sidebar rows in this order.
    return { SettingsPane::Repositories, SettingsPane::Discovery, SettingsPane::Bridge,
             SettingsPane::Display };
}

QString rawValue(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::Repositories:
        return QStringLiteral("repositories");
    case SettingsPane::Discovery:
        return QStringLiteral("discovery");
    case SettingsPane::Bridge:
        return QStringLiteral("bridge");
    case SettingsPane::Display:
        return QStringLiteral("display");
    }
    // Reached only for a value outside the four enumerators. The empty string it gives matches no
    // listed pane, so fromRawValue turns it into nullopt.
    return {};
}

std::optional<SettingsPane> fromRawValue(const QString &text)
{
    // A linear scan over four panes with a case-sensitive compare, so "Bridge" or " bridge" gives
    // nullopt.
    for (SettingsPane pane : all()) {
        if (rawValue(pane) == text)
            return pane;
    }
    return std::nullopt;
}

QString title(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::Repositories:
        return QCoreApplication::translate("SettingsPane", "Repositories");
    case SettingsPane::Discovery:
        return QCoreApplication::translate("SettingsPane", "Discovery");
    case SettingsPane::Bridge:
        return QCoreApplication::translate("SettingsPane", "GitHub Bridge");
    case SettingsPane::Display:
        return QCoreApplication::translate("SettingsPane", "Display");
    }
    return {};
}

QString subtitle(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::Repositories:
        return QCoreApplication::translate("SettingsPane", "Monitored paths");
    case SettingsPane::Discovery:
        return QCoreApplication::translate("SettingsPane", "Scan directories");
    case SettingsPane::Bridge:
        return QCoreApplication::translate("SettingsPane", "Webhook events");
    case SettingsPane::Display:
        return QCoreApplication::translate("SettingsPane", "Visibility & auto-scan");
    }
    return {};
}

QString symbolName(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::Repositories:
        // SymbolIcons::icon looks these names up when SettingsSidebarRow paints the row.
        return QStringLiteral("folder.badge.gearshape");
    case SettingsPane::Discovery:
        return QStringLiteral("magnifyingglass");
    case SettingsPane::Bridge:
        return QStringLiteral("point.3.connected.trianglepath.dotted");
    case SettingsPane::Display:
        return QStringLiteral("slider.horizontal.3");
    }
    return {};
}

} // namespace SettingsPanes
