/*
 * Decodes one bridge event payload from JSON and turns it into issue or pull-request models.
 * fromJson validates the document and reads each key into the struct through JsonRead.
 * normalizedState, issueModel and pullRequestModel then work only on those decoded fields, and the
 * debug operator prints a short identity for log lines.
 */
#include "services/github/GitHubBridgeEvent.h"

#include "models/JsonRead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

std::optional<GitHubBridgeEvent> GitHubBridgeEvent::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    GitHubBridgeEvent event;
    // The && chain stops at the first required key that is missing, or at any key of the wrong
    // type. That one failure rejects the whole event, and the partly filled struct is discarded.
    const bool ok = JsonRead::required(object, QLatin1String("schema_version"), event.schemaVersion)
        && JsonRead::optional(object, QLatin1String("epoch"), event.epoch)
        && JsonRead::required(object, QLatin1String("event"), event.event)
        && JsonRead::required(object, QLatin1String("action"), event.action)
        && JsonRead::required(object, QLatin1String("repo_full_name"), event.repoFullName)
        && JsonRead::required(object, QLatin1String("number"), event.number)
        && JsonRead::required(object, QLatin1String("delivery_id"), event.deliveryID)
        && JsonRead::required(object, QLatin1String("sent_at"), event.sentAt)
        && JsonRead::optional(object, QLatin1String("title"), event.title)
        && JsonRead::optional(object, QLatin1String("state"), event.state)
        && JsonRead::optional(object, QLatin1String("labels"), event.labels)
        && JsonRead::optional(object, QLatin1String("author"), event.author)
        && JsonRead::optional(object, QLatin1String("created_at"), event.createdAt)
        && JsonRead::optional(object, QLatin1String("updated_at"), event.updatedAt)
        && JsonRead::optional(object, QLatin1String("url"), event.url)
        && JsonRead::optional(object, QLatin1String("is_draft"), event.isDraft);
    if (!ok)
        return std::nullopt;
    return event;
}

QString GitHubBridgeEvent::normalizedState() const
{
    // Example: " closed " becomes "CLOSED", while a missing state or one of only spaces becomes
    // "OPEN".
    const QString trimmed = state.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("OPEN");
    // QString::toUpper does not depend on the locale.
    return trimmed.toUpper();
}

std::optional<GitHubIssue> GitHubBridgeEvent::issueModel() const
{
    if (!title || !url)
        return std::nullopt;
    // The event number fills both of the first two constructor arguments. Missing labels, author
    // and created date become empty values, while updatedAt is passed on still optional.
    return GitHubIssue(number, number, *title, normalizedState(), labels.value_or(QStringList()),
                       author.value_or(QString()), createdAt.value_or(QString()), updatedAt, *url);
}

std::optional<GitHubPullRequest> GitHubBridgeEvent::pullRequestModel() const
{
    if (!title || !url)
        return std::nullopt;
    return GitHubPullRequest(number, number, *title, normalizedState(), labels.value_or(QStringList()),
                             author.value_or(QString()), createdAt.value_or(QString()), updatedAt,
                             isDraft.value_or(false), *url);
}

QDebug operator<<(QDebug debug, const GitHubBridgeEvent &event)
{
    QDebugStateSaver saver(debug);
    // Prints, for example, GitHubBridgeEvent(v1 issues:opened owner/repo#42), leaving out title,
    // url and every other field.
    debug.nospace() << "GitHubBridgeEvent(v" << event.schemaVersion << ' ' << event.event << ':'
                    << event.action << ' ' << event.repoFullName << '#' << event.number << ')';
    return debug;
}
