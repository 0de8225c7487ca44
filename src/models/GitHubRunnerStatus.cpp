/*
 * Holds one runner's scan data and derives from it an identity, a display location and a
 * last-known copy, and converts it to and from JSON for the runner cache. The last-seen time is
 * not a constructor argument: only keptSince or fromJson sets it, and toJson writes it so that a
 * kept runner stays marked after a reload. Required keys are read with JsonRead, while the nested
 * job and the last-seen time are parsed only when their keys are present. Any one of them that
 * cannot be read rejects the whole runner.
 */
#include "models/GitHubRunnerStatus.h"

#include "models/JsonRead.h"
#include "models/ReferenceDate.h"

#include <QJsonArray>

GitHubRunnerStatus::GitHubRunnerStatus(QString repoSlug, qint64 runnerID, QString name, bool online,
                                       bool busy, QStringList labels, QString serviceLabel,
                                       std::optional<qint64> localPID, std::optional<double> cpuPercent,
                                       std::optional<double> ramMB,
                                       std::optional<GitHubRunnerActivity> currentJob)
    : m_repoSlug(std::move(repoSlug))
    , m_runnerID(runnerID)
    , m_name(std::move(name))
    , m_online(online)
    , m_busy(busy)
    , m_labels(std::move(labels))
    , m_serviceLabel(std::move(serviceLabel))
    , m_localPID(localPID)
    , m_cpuPercent(cpuPercent)
    , m_ramMB(ramMB)
    , m_currentJob(std::move(currentJob))
{ }

QString GitHubRunnerStatus::id() const
{
    // For example, repoSlug "owner/repo" and runnerID 17 give "owner/repo#17".
    return m_repoSlug + QLatin1Char('#') + QString::number(m_runnerID);
}

GitHubRunnerStatus GitHubRunnerStatus::keptSince(const QDateTime &seenAt) const
{
    // A copy is returned. Online, busy and every other field keep the earlier scan's values; only
    // the mark is added.
    GitHubRunnerStatus kept = *this;
    // A runner kept through several failed scans keeps its first time: kept at 10:00 and again at
    // 11:00, it still reads 10:00.
    if (!kept.m_lastSeenAt)
        kept.m_lastSeenAt = seenAt;
    return kept;
}

QString GitHubRunnerStatus::location() const
{
    // A local process id wins over every label, so a local runner labelled "linux" is still "This
    // Computer".
    if (m_localPID)
        return QStringLiteral("This Computer");
    // The name and the labels are compared in lower case, so either a label "NAS" or a name
    // "NAS-01" gives "NAS".
    const QString name = m_name.toLower();
    QStringList labels;
    for (const QString &label : m_labels)
        labels.append(label.toLower());
    // macOS is tested before Linux here; the host groups test them the other way round.
    if (labels.contains(QLatin1String("nas")) || name.startsWith(QLatin1String("nas-")))
        return QStringLiteral("NAS");
    if (labels.contains(QLatin1String("macos")) || name.contains(QLatin1String("macbook")))
        return QStringLiteral("macOS Remote");
    // Only the labels are checked for Linux, so a name alone never gives "Linux Remote"; a runner
    // that matches none of the tests is "Remote".
    if (labels.contains(QLatin1String("linux")))
        return QStringLiteral("Linux Remote");
    return QStringLiteral("Remote");
}

QJsonObject GitHubRunnerStatus::toJson() const
{
    QJsonObject object {
        { QLatin1String("repoSlug"), m_repoSlug },
        { QLatin1String("runnerID"), m_runnerID },
        { QLatin1String("name"), m_name },
        { QLatin1String("online"), m_online },
        { QLatin1String("busy"), m_busy },
        { QLatin1String("labels"), QJsonArray::fromStringList(m_labels) },
        { QLatin1String("serviceLabel"), m_serviceLabel },
    };
    if (m_localPID)
        object.insert(QLatin1String("localPID"), *m_localPID);
    if (m_cpuPercent)
        object.insert(QLatin1String("cpuPercent"), *m_cpuPercent);
    if (m_ramMB)
        object.insert(QLatin1String("ramMB"), *m_ramMB);
    if (m_currentJob)
        object.insert(QLatin1String("currentJob"), m_currentJob->toJson());
    // Written as reference-date seconds, the form that fromJson reads back below.
    if (m_lastSeenAt)
        object.insert(QLatin1String("lastSeenAt"), ReferenceDate::toSeconds(*m_lastSeenAt));
    return object;
}

std::optional<GitHubRunnerStatus> GitHubRunnerStatus::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    GitHubRunnerStatus status;
    using namespace JsonRead;
    // The required keys and the three optional numbers are read in one short-circuit chain; the
    // first failure stops it with no result.
    if (!required(object, QLatin1String("repoSlug"), status.m_repoSlug)
        || !required(object, QLatin1String("runnerID"), status.m_runnerID)
        || !required(object, QLatin1String("name"), status.m_name)
        || !required(object, QLatin1String("online"), status.m_online)
        || !required(object, QLatin1String("busy"), status.m_busy)
        || !required(object, QLatin1String("labels"), status.m_labels)
        || !required(object, QLatin1String("serviceLabel"), status.m_serviceLabel)
        || !JsonRead::optional(object, QLatin1String("localPID"), status.m_localPID)
        || !JsonRead::optional(object, QLatin1String("cpuPercent"), status.m_cpuPercent)
        || !JsonRead::optional(object, QLatin1String("ramMB"), status.m_ramMB))
        return std::nullopt;
    // A present "currentJob" that is not a readable activity rejects the whole runner instead of
    // dropping only the job.
    if (!isAbsent(object, QLatin1String("currentJob"))) {
        status.m_currentJob = GitHubRunnerActivity::fromJson(object.value(QLatin1String("currentJob")));
        if (!status.m_currentJob)
            return std::nullopt;
    }
    // Likewise, a present "lastSeenAt" that ReferenceDate::fromJson cannot read rejects the
    // runner, so a last-known runner never loads as a current one.
    if (!isAbsent(object, QLatin1String("lastSeenAt"))) {
        status.m_lastSeenAt = ReferenceDate::fromJson(object.value(QLatin1String("lastSeenAt")));
        if (!status.m_lastSeenAt)
            return std::nullopt;
    }
    return status;
}
