#pragma once

#include "CaffeinateProcess.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <sys/types.h>

// A real child process of the keep-awake tool (internal to this package). It inherits the
// application's environment, working directory and standard input and output; its error output
// is read from launch on, so that a tool giving up (no system bus, inhibitor refused) can say
// why. A waiter thread reaps the child as soon as it ends, so no zombie is left whether it was
// stopped or ended on its own.
class ProcessCaffeinateProcess final : public CaffeinateProcess
{
public:
    // Returns the running process, or nothing with *errorMessage set.
    static std::shared_ptr<ProcessCaffeinateProcess>
    launch(const QString &executable, const QStringList &arguments, QString *errorMessage);

    ~ProcessCaffeinateProcess() override;

    QUuid id() const override { return m_id; }
    bool isRunning() const override;
    void setTerminationHandler(TerminationHandler handler) override;
    // Sends SIGTERM while the child has not been reaped.
    void terminate() override;
    QString failureMessage() const override;

    pid_t processId() const { return m_pid; }

private:
    struct Shared;

    ProcessCaffeinateProcess(pid_t pid, std::shared_ptr<Shared> shared);

    QUuid m_id;
    pid_t m_pid;
    std::shared_ptr<Shared> m_shared;
};
