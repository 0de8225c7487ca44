#pragma once

#include "services/dependencies/DependencyInstallStep.h"

#include <QList>
#include <QString>

// What an install or sync of one project will do: a one-line summary for the confirmation and
// the command lines, run in order. Only a description; DependencyInstaller::run carries it out.
struct DependencyInstallPlan
{
    QString summary;
    QList<DependencyInstallStep> steps;

    friend bool operator==(const DependencyInstallPlan &, const DependencyInstallPlan &) = default;
};

size_t qHash(const DependencyInstallPlan &plan, size_t seed = 0);
