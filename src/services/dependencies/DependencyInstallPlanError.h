#pragma once

#include <QString>

// Why no install plan could be built for a project. The description is shown unchanged as the
// project's install message.
class DependencyInstallPlanError
{
public:
    enum class Kind {
        // A Node manager other than pnpm, npm, yarn and bun; detail is the manager.
        UnsupportedManager,
        MissingPythonEnvironment,
        // A virtualenv whose interpreter is gone; detail says which and why.
        BrokenPythonEnvironment,
        NoInstallRecipe,
        // A package name that breaks its ecosystem's naming rules; detail is the name. Names come
        // from tool output and manifests of the repository, so they are never trusted blindly.
        InvalidPackageName,
        // A manifest or lock file that the tools would read is a FIFO, a device or too large, so
        // running them could hang; detail says which file and why.
        UnusableProjectFile,
    };

    DependencyInstallPlanError(Kind kind, QString detail = QString())
        : m_kind(kind)
        , m_detail(std::move(detail))
    { }

    Kind kind() const { return m_kind; }
    const QString &detail() const { return m_detail; }
    QString description() const;

    friend bool operator==(const DependencyInstallPlanError &, const DependencyInstallPlanError &) = default;

private:
    Kind m_kind;
    QString m_detail;
};
