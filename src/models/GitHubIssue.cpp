/*
 * Converts a GitHub issue between its value form and a JSON object. toJson writes every field and
 * adds "updatedAt" only when it is set; fromJson reads the same keys back and fails the whole
 * issue at the first required key that JsonRead rejects. Timestamps stay the text they were given
 * and are never parsed here.
 */
#include "models/GitHubIssue.h"

#include "models/JsonRead.h"

#include <QJsonArray>

// The date fields are stored as given; nothing here checks their format.
GitHubIssue::GitHubIssue(qint64 id, qint64 number, QString title, QString state, QStringList labels,
                         QString author, QString createdAt, std::optional<QString> updatedAt, QString url)
    : m_id(id)
    , m_number(number)
    , m_title(std::move(title))
    , m_state(std::move(state))
    , m_labels(std::move(labels))
    , m_author(std::move(author))
    , m_createdAt(std::move(createdAt))
    , m_updatedAt(std::move(updatedAt))
    , m_url(std::move(url))
{ }

// "labels" becomes a JSON array of strings.
QJsonObject GitHubIssue::toJson() const
{
    QJsonObject object {
        { QLatin1String("id"), m_id },
        { QLatin1String("number"), m_number },
        { QLatin1String("title"), m_title },
        { QLatin1String("state"), m_state },
        { QLatin1String("labels"), QJsonArray::fromStringList(m_labels) },
        { QLatin1String("author"), m_author },
        { QLatin1String("createdAt"), m_createdAt },
        { QLatin1String("url"), m_url },
    };
    // An unset updatedAt leaves the key out rather than writing null.
    if (m_updatedAt)
        object.insert(QLatin1String("updatedAt"), *m_updatedAt);
    return object;
}

std::optional<GitHubIssue> GitHubIssue::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    GitHubIssue issue;
    using namespace JsonRead;
    // Only "updatedAt" goes through JsonRead::optional, so its absence does not fail the read;
    // reading stops at the first failure and the partly filled issue is thrown away.
    if (!required(object, QLatin1String("id"), issue.m_id)
        || !required(object, QLatin1String("number"), issue.m_number)
        || !required(object, QLatin1String("title"), issue.m_title)
        || !required(object, QLatin1String("state"), issue.m_state)
        || !required(object, QLatin1String("labels"), issue.m_labels)
        || !required(object, QLatin1String("author"), issue.m_author)
        || !required(object, QLatin1String("createdAt"), issue.m_createdAt)
        || !JsonRead::optional(object, QLatin1String("updatedAt"), issue.m_updatedAt)
        || !required(object, QLatin1String("url"), issue.m_url))
        return std::nullopt;
    return issue;
}
