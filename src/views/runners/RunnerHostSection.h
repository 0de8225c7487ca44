#pragma once

#include "models/GitHubRunnerStatus.h"
#include "models/RunnerHostGroup.h"

#include <QList>

// One host section of the runner table: a host group and its runners in table order.
struct RunnerHostSection
{
    RunnerHostGroup group;
    QList<GitHubRunnerStatus> runners;

    // The group's id.
    QString id() const { return group.id(); }
    int onlineCount() const;
    int busyCount() const;

    friend bool operator==(const RunnerHostSection &, const RunnerHostSection &) = default;
};
