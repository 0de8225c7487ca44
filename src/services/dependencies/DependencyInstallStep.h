#pragma once

#include <QString>
#include <QStringList>

// One command line of an install plan: what to start, where, and how the confirmation shows it.
struct DependencyInstallStep
{
    // Absolute path of the program ("/usr/bin/env" for the Node tools).
    QString executable;
    QStringList args;
    // Working directory of the child process.
    QString cwd;
    // Node steps show their arguments only ("pnpm install"); Python steps the executable and
    // the arguments.
    QString displayCommand;

    // A Node tool run through /usr/bin/env, so it is found on the runner's search path.
    static DependencyInstallStep node(const QStringList &args, const QString &cwd);
    // A program started by its own path.
    static DependencyInstallStep direct(const QString &executable, const QStringList &args,
                                        const QString &cwd);

    friend bool operator==(const DependencyInstallStep &, const DependencyInstallStep &) = default;
};

size_t qHash(const DependencyInstallStep &step, size_t seed = 0);
