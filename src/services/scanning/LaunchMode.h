#pragma once

#include "services/core/AppConfiguration.h"

#include <QProcessEnvironment>
#include <QStringList>

class RepositoryScanner;

// Whether this process runs on the fixed fixture repositories instead of the user's
// configuration. Decided anew at every call; the app asks twice at start-up.
namespace UITestLaunchMode {

// True when `arguments` hold the element "--ui-test-fixtures", or `environment` holds
// QUORVANE_UI_TEST_MODE with the value exactly "1".
bool isEnabled(const QStringList &arguments, const QProcessEnvironment &environment);

// The same over this process's arguments and environment (needs a QCoreApplication).
bool isEnabled();

} // namespace UITestLaunchMode

// Menu-bar item only, or a regular application with a main window: chosen once per process.
namespace LaunchMode {

// The first rule that applies: UI-test mode gives Regular; an element "--app-mode=regular"
// gives Regular; an element "--app-mode=menubar" gives MenuBarOnly; otherwise `configured`.
// Arguments count only as whole, case-sensitive elements, so "--app-mode" "regular" as two
// elements overrides nothing.
AppConfiguration::AppMode resolveLaunchMode(AppConfiguration::AppMode configured,
                                            const QStringList &arguments, bool uiTestMode);

// The same over this process's arguments and UITestLaunchMode::isEnabled().
AppConfiguration::AppMode resolveLaunchMode(AppConfiguration::AppMode configured);

// Makes an overriding launch mode stick for the next launch: when the scanner's configured
// appMode differs from `launchMode`, the scanner's configuration takes `launchMode` and is
// saved through the scanner (so a scanner that keeps its configuration in memory writes no
// file). Returns whether the configuration changed. A failed save is reported by the save
// itself and does not stop the start.
bool writeBack(RepositoryScanner &scanner, AppConfiguration::AppMode launchMode);

} // namespace LaunchMode
