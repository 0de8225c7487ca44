/*
 * Decides at start-up whether the process runs on the UI-test fixtures and which app mode it
 * launches in. It reads the command line, the environment and the configured mode, and can save an
 * overriding mode back through the scanner.
 */
#include "services/scanning/LaunchMode.h"

#include "services/scanning/RepositoryScanner.h"

#include <QCoreApplication>

namespace UITestLaunchMode {

bool isEnabled(const QStringList &arguments, const QProcessEnvironment &environment)
{
    if (arguments.contains(QStringLiteral("--ui-test-fixtures")))
        return true;
    return environment.contains(QStringLiteral("QUORVANE_UI_TEST_MODE"))
        && environment.value(QStringLiteral("QUORVANE_UI_TEST_MODE")) == QStringLiteral("1");
}

bool isEnabled()
{
    return isEnabled(QCoreApplication::arguments(), QProcessEnvironment::systemEnvironment());
}

} // namespace UITestLaunchMode

namespace LaunchMode {

AppConfiguration::AppMode resolveLaunchMode(AppConfiguration::AppMode configured,
                                            const QStringList &arguments, bool uiTestMode)
{
    // UI-test mode is checked before both command-line elements, so neither can turn a test run
    // into MenuBarOnly.
    if (uiTestMode)
        return AppConfiguration::AppMode::Regular;
    // Regular is checked first, so when both elements are given the process starts as Regular.
    if (arguments.contains(QStringLiteral("--app-mode=regular")))
        return AppConfiguration::AppMode::Regular;
    if (arguments.contains(QStringLiteral("--app-mode=menubar")))
        return AppConfiguration::AppMode::MenuBarOnly;
    return configured;
}

AppConfiguration::AppMode resolveLaunchMode(AppConfiguration::AppMode configured)
{
    return resolveLaunchMode(configured, QCoreApplication::arguments(), UITestLaunchMode::isEnabled());
}

bool writeBack(RepositoryScanner &scanner, AppConfiguration::AppMode launchMode)
{
    // Returns early, saving nothing, when the configuration already holds this mode.
    if (scanner.configuration().appMode == launchMode)
        return false;
    // The configuration is copied, changed and set back whole, so only appMode differs from what
    // the scanner held.
    AppConfiguration configuration = scanner.configuration();
    configuration.appMode = launchMode;
    scanner.setConfiguration(configuration);
    scanner.saveConfiguration();
    return true;
}

} // namespace LaunchMode
