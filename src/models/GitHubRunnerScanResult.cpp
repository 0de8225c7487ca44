/*
 * Stores one runner scan as JSON and reads it back: the finish time as reference-date seconds, the
 * runners through GitHubRunnerStatus's own conversion, and the error texts. failedRepoSlugs is not
 * written. A result read back therefore always has an empty list, and it compares unequal to the
 * original whenever the original had failed repositories.
 */
#include "models/GitHubRunnerScanResult.h"

#include "models/JsonRead.h"
#include "models/ReferenceDate.h"

#include <QJsonArray>

GitHubRunnerScanResult::GitHubRunnerScanResult(QDateTime generatedAt, QList<GitHubRunnerStatus> runners,
                                               QStringList errors, QStringList failedRepoSlugs)
    : m_generatedAt(std::move(generatedAt))
    , m_runners(std::move(runners))
    , m_errors(std::move(errors))
    , m_failedRepoSlugs(std::move(failedRepoSlugs))
{ }

QJsonObject GitHubRunnerScanResult::toJson() const
{
    QJsonArray runners;
    for (const GitHubRunnerStatus &runner : m_runners)
        runners.append(runner.toJson());
    return QJsonObject {
        { QLatin1String("generatedAt"), ReferenceDate::toSeconds(m_generatedAt) },
        { QLatin1String("runners"), runners },
        { QLatin1String("errors"), QJsonArray::fromStringList(m_errors) },
    };
}

std::optional<GitHubRunnerScanResult> GitHubRunnerScanResult::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    GitHubRunnerScanResult result;

    const std::optional<QDateTime> generatedAt
        = ReferenceDate::fromJson(object.value(QLatin1String("generatedAt")));
    if (!generatedAt)
        return std::nullopt;
    result.m_generatedAt = *generatedAt;

    const QJsonValue runners = object.value(QLatin1String("runners"));
    if (!runners.isArray())
        return std::nullopt;
    // Runners keep their array order. The first element that GitHubRunnerStatus::fromJson rejects
    // ends the parse, so a document with one bad runner out of ten yields nothing, not nine
    // runners.
    for (const QJsonValue &element : runners.toArray()) {
        std::optional<GitHubRunnerStatus> runner = GitHubRunnerStatus::fromJson(element);
        if (!runner)
            return std::nullopt;
        result.m_runners.append(std::move(*runner));
    }

    // Errors are read last; a missing "errors" key rejects the result even when the time and the
    // runners were good.
    if (!JsonRead::required(object, QLatin1String("errors"), result.m_errors))
        return std::nullopt;
    return result;
}
