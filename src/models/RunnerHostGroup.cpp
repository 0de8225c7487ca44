/*
 * Sorts a runner into a display group by testing its lower-cased name and labels against fixed
 * rules in a fixed order, where the first rule that matches wins. It also hashes a group over all
 * three fields, matching the defaulted operator== so that equal groups hash alike.
 */
#include "models/RunnerHostGroup.h"

#include <algorithm>

RunnerHostGroup::RunnerHostGroup(QString id, QString title, int sortRank)
    : m_id(std::move(id))
    , m_title(std::move(title))
    , m_sortRank(sortRank)
{ }

RunnerHostGroup RunnerHostGroup::derive(const QString &name, const QStringList &labels)
{
    const QString lowerName = name.toLower();
    QStringList lowerLabels;
    for (const QString &label : labels)
        lowerLabels.append(label.toLower());
    // The name goes in front of the labels so that the substring rules look at both. The later
    // rules need an exact label instead: a label "orvik-build" matches the first rule, but a label
    // "linux-arm" does not match the linux rule.
    QStringList tokens = lowerLabels;
    tokens.prepend(lowerName);

    const auto anyTokenContains = [&tokens](QLatin1String text) {
        return std::any_of(tokens.cbegin(), tokens.cend(),
                           [text](const QString &token) { return token.contains(text); });
    };

    // Rule order sets precedence: a runner named "nas-orvik" lands in Orvik (rank 10), not NAS,
    // because this test runs first.
    if (anyTokenContains(QLatin1String("orvik")))
        return RunnerHostGroup(QStringLiteral("orvik"), QStringLiteral("Orvik"), 10);
    if (anyTokenContains(QLatin1String("pellan")))
        return RunnerHostGroup(QStringLiteral("pellan"), QStringLiteral("Pellan"), 20);
    if (lowerLabels.contains(QLatin1String("nas")) || lowerName.startsWith(QLatin1String("nas-")))
        return RunnerHostGroup(QStringLiteral("nas"), QStringLiteral("NAS"), 80);
    // Linux is tested before macOS here; the runner location text tests them the other way round.
    if (lowerLabels.contains(QLatin1String("linux")))
        return RunnerHostGroup(QStringLiteral("linux"), QStringLiteral("Linux Remote"), 90);
    if (lowerLabels.contains(QLatin1String("macos")) || lowerName.contains(QLatin1String("macbook")))
        return RunnerHostGroup(QStringLiteral("legacy"), QStringLiteral("Legacy"), 70);
    // Any runner no rule matched, including one with no labels and an empty name, falls here (rank
    // 100, sorted last).
    return RunnerHostGroup(QStringLiteral("remote"), QStringLiteral("Remote"), 100);
}

size_t qHash(const RunnerHostGroup &group, size_t seed)
{
    return qHashMulti(seed, group.id(), group.title(), group.sortRank());
}
