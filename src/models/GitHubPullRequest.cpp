/*
 * Converts one pull request between its fields and the JSON object the cache stores. toJson writes
 * every field and adds "updatedAt" only when it is set, and fromJson reads the same keys back, so
 * a round trip keeps whether the update time was set. fromJson fills a default-constructed value
 * key by key and gives up at the first key it cannot read.
 */
#include "models/GitHubPullRequest.h"

#include "models/JsonRead.h"

#include <QJsonArray>

GitHubPullRequest::GitHubPullRequest(qint64 id, qint64 number, QString title, QString state,
                                     QStringList labels, QString author, QString createdAt,
                                     std::optional<QString> updatedAt, bool isDraft, QString url)
    : m_id(id)
    , m_number(number)
    , m_title(std::move(title))
    , m_state(std::move(state))
    , m_labels(std::move(labels))
    , m_author(std::move(author))
    , m_createdAt(std::move(createdAt))
    , m_updatedAt(std::move(updatedAt))
    , m_isDraft(isDraft)
    , m_url(std::move(url))
{ }

QJsonObject GitHubPullRequest::toJson() const
{
    QJsonObject object {
        { QLatin1String("id"), m_id },
        { QLatin1String("number"), m_number },
        { QLatin1String("title"), m_title },
        { QLatin1String("state"), m_state },
        { QLatin1String("labels"), QJsonArray::fromStringList(m_labels) },
        { QLatin1String("author"), m_author },
        { QLatin1String("createdAt"), m_createdAt },
        { QLatin1String("isDraft"), m_isDraft },
        { QLatin1String("url"), m_url },
    };
    // An absent update time leaves the key out entirely instead of writing null.
    if (m_updatedAt)
        object.insert(QLatin1String("updatedAt"), *m_updatedAt);
    return object;
}

std::optional<GitHubPullRequest> GitHubPullRequest::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // Default-constructed so that each reader can write straight into its member; a value left
    // behind by an early return is discarded.
    GitHubPullRequest pullRequest;
    using namespace JsonRead;
    // The || chain stops at the first reader that returns false, so later keys are never read and
    // any one missing or unreadable required key rejects the whole pull request.
    if (!required(object, QLatin1String("id"), pullRequest.m_id)
        || !required(object, QLatin1String("number"), pullRequest.m_number)
        || !required(object, QLatin1String("title"), pullRequest.m_title)
        || !required(object, QLatin1String("state"), pullRequest.m_state)
        || !required(object, QLatin1String("labels"), pullRequest.m_labels)
        || !required(object, QLatin1String("author"), pullRequest.m_author)
        || !required(object, QLatin1String("createdAt"), pullRequest.m_createdAt)
        || !JsonRead::optional(object, QLatin1String("updatedAt"), pullRequest.m_updatedAt)
        || !required(object, QLatin1String("isDraft"), pullRequest.m_isDraft)
        || !required(object, QLatin1String("url"), pullRequest.m_url))
        return std::nullopt;
    return pullRequest;
}
