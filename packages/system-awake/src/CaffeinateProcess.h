#pragma once

#include <QString>
#include <QUuid>

#include <functional>

// One launched keep-awake tool, as the controller sees it.
class CaffeinateProcess
{
public:
    using TerminationHandler = std::function<void()>;

    virtual ~CaffeinateProcess();

    // Identifies this launch.
    virtual QUuid id() const = 0;
    virtual bool isRunning() const = 0;

    // Called at most once, possibly on another thread, when the process has ended. A handler set
    // after the end is called at once, so an early end is never missed.
    virtual void setTerminationHandler(TerminationHandler handler) = 0;

    // Asks the process to end; its end is reported through the termination handler.
    virtual void terminate() = 0;

    // Why the tool gave up, once it has ended with a failure status (its error output, or the
    // status itself when it said nothing); empty while it runs, after a clean end and after a
    // signal.
    virtual QString failureMessage() const;
};
