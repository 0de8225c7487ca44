#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One keep-awake assertion; each is a flag of the macOS caffeinate tool, and the flags are also
// what our launchers receive and translate for the local system.
enum class CaffeinateAssertion {
    PreventDisplaySleep, // "-d"
    PreventIdleSystemSleep, // "-i"
    PreventDiskIdleSleep, // "-m"
    PreventSystemSleepOnACPower, // "-s"
};

namespace CaffeinateAssertions {

// The four assertions in flag order "-d", "-i", "-m", "-s".
QList<CaffeinateAssertion> allCases();

// What every start and toggle in the application asks for: idle, disk and system sleep are held
// off, the display may still sleep.
QList<CaffeinateAssertion> standard();

QString flag(CaffeinateAssertion assertion);

// Accepts exactly the four flags; anything else gives no assertion.
std::optional<CaffeinateAssertion> fromFlag(const QString &flag);

// The flags of the given assertions, in their order.
QStringList flags(const QList<CaffeinateAssertion> &assertions);

} // namespace CaffeinateAssertions
