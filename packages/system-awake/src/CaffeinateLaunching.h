#pragma once

#include "CaffeinateProcess.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Either the launched process or why it could not be launched.
struct CaffeinateLaunchResult
{
    std::shared_ptr<CaffeinateProcess> process;
    QString errorMessage;
};

// The one way the keep-awake controller reaches the system tool.
class CaffeinateLaunching
{
public:
    virtual ~CaffeinateLaunching();

    // arguments are the assertion flags ("-i", "-m", "-s", ...); with boundToProcessID the tool
    // ends by itself once that process has ended.
    virtual CaffeinateLaunchResult start(const QStringList &arguments, std::optional<qint32> boundToProcessID)
        = 0;
};
