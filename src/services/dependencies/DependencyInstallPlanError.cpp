/*
 * Builds the message shown for each kind of planning error and splices in the detail for the kinds
 * that carry one.
 */
#include "services/dependencies/DependencyInstallPlanError.h"

QString DependencyInstallPlanError::description() const
{
    switch (m_kind) {
    case Kind::UnsupportedManager:
        return QStringLiteral("No install action is available for manager '") + m_detail
            + QStringLiteral("'.");
    case Kind::MissingPythonEnvironment:
        return QStringLiteral("No local Python virtualenv found (.venv/ or venv/).");
    case Kind::BrokenPythonEnvironment:
        return m_detail + QStringLiteral(" Recreate it, then install.");
    case Kind::NoInstallRecipe:
        return QStringLiteral("No install recipe found (requirements or pyproject).");
    case Kind::UnusableProjectFile:
        return m_detail + QStringLiteral(". Nothing was installed.");
    // InvalidPackageName leaves the switch and uses the return below. That return also covers any
    // value not listed in the enum.
    case Kind::InvalidPackageName:
        break;
    }
    return QStringLiteral("Refusing to install a package with the invalid name '") + m_detail
        + QStringLiteral("'.");
}
