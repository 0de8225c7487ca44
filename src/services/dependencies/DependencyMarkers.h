#pragma once

#include <QStringList>

// The Node and Python project directories found in one repository; both empty means there is
// nothing to check.
struct DependencyMarkers
{
    QStringList nodeProjects;
    QStringList pythonProjects;

    bool isEmpty() const { return nodeProjects.isEmpty() && pythonProjects.isEmpty(); }

    friend bool operator==(const DependencyMarkers &, const DependencyMarkers &) = default;
};
