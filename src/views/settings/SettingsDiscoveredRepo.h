#pragma once

#include <QString>

// One row of discovery results; only the check mark changes after the row is made.
struct SettingsDiscoveredRepo
{
    quint64 id = 0;
    QString path;
    QString name;
    bool isSelected = false;
};
