/*
 * Maps each keep-awake assertion to its caffeinate flag and back. fromFlag searches allCases()
 * through flag(), so the two directions always agree, and flags() maps a whole list in its given
 * order, keeping any duplicates.
 */
#include "CaffeinateAssertion.h"

namespace CaffeinateAssertions {

QList<CaffeinateAssertion> allCases()
{
    return { CaffeinateAssertion::PreventDisplaySleep, CaffeinateAssertion::PreventIdleSystemSleep,
             CaffeinateAssertion::PreventDiskIdleSleep, CaffeinateAssertion::PreventSystemSleepOnACPower };
}

QList<CaffeinateAssertion> standard()
{
    // PreventDisplaySleep is left out, so flags(standard()) gives "-i", "-m", "-s".
    return { CaffeinateAssertion::PreventIdleSystemSleep, CaffeinateAssertion::PreventDiskIdleSleep,
             CaffeinateAssertion::PreventSystemSleepOnACPower };
}

QString flag(CaffeinateAssertion assertion)
{
    switch (assertion) {
    case CaffeinateAssertion::PreventDisplaySleep:
        return QStringLiteral("-d");
    case CaffeinateAssertion::PreventIdleSystemSleep:
        return QStringLiteral("-i");
    case CaffeinateAssertion::PreventDiskIdleSleep:
        return QStringLiteral("-m");
    case CaffeinateAssertion::PreventSystemSleepOnACPower:
        return QStringLiteral("-s");
    }
    // Reached only for a value outside the four enumerators, such as one produced by a cast.
    Q_UNREACHABLE();
}

std::optional<CaffeinateAssertion> fromFlag(const QString &text)
{
    // The comparison is exact and case-sensitive, so "-D" or " -d" give nullopt.
    for (CaffeinateAssertion assertion : allCases()) {
        if (flag(assertion) == text)
            return assertion;
    }
    return std::nullopt;
}

QStringList flags(const QList<CaffeinateAssertion> &assertions)
{
    QStringList result;
    result.reserve(assertions.size());
    for (CaffeinateAssertion assertion : assertions)
        result.append(flag(assertion));
    return result;
}

} // namespace CaffeinateAssertions
