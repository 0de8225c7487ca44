#pragma once

#include <QString>
#include <QStringList>

namespace DependencyScanner {

// "npx", "expo", "install", "--fix" and "--pnpm" or "--npm": the alignment command that the
// install plan runs through /usr/bin/env.
QStringList expoFixArguments(const QString &manager);

} // namespace DependencyScanner
