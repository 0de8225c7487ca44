#pragma once

#include <QString>

namespace DependencyScanner {

// "pnpm", "npm", "yarn" or "bun" for a project directory, from its files alone.
QString detectNodeManager(const QString &projectPath);

} // namespace DependencyScanner
