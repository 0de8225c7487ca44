#pragma once

#include <QString>

#include <memory>

class SingleInstanceController;

// The outcome of SingleInstanceController::start().
struct SingleInstanceStartupResult
{
    enum class Kind {
        Run, // this process goes on to run the application with `controller`
        Failed, // the lock could not be taken for another reason than a running copy; see `error`
        AlreadyRunning, // another copy holds the lock and has been asked to come forward
    };

    Kind kind = Kind::Failed;
    std::unique_ptr<SingleInstanceController> controller; // set for Run only
    QString error; // the lock error's description, set for Failed only
};
