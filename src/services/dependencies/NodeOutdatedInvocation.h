#pragma once

#include <QString>
#include <QStringList>

namespace DependencyScanner {

// How to run one project's outdated report: `args` go to /usr/bin/env, the tool name first.
struct NodeOutdatedInvocation
{
    QStringList args;
    QString cwd;

    friend bool operator==(const NodeOutdatedInvocation &, const NodeOutdatedInvocation &) = default;
};

} // namespace DependencyScanner
