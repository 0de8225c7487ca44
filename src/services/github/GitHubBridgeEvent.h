#pragma once

#include "models/GitHubIssue.h"
#include "models/GitHubPullRequest.h"

#include <QByteArray>
#include <QDebug>
#include <QString>
#include <QStringList>

#include <optional>

// The payload of a "github" event of the webhook bridge stream: one issue or pull-request
// webhook, flattened. Dates stay as sent. Fields marked "carried only" are read by nobody
// but take part in equality.
struct GitHubBridgeEvent
{
    qint64 schemaVersion = 0; // "schema_version"
    std::optional<QString> epoch; // "epoch", carried only
    QString event; // "event", e.g. "issues" or "pull_request"
    QString action; // "action", e.g. "opened" or "closed"
    QString repoFullName; // "repo_full_name", "owner/repo"
    qint64 number = 0; // "number"
    QString deliveryID; // "delivery_id", carried only
    QString sentAt; // "sent_at", carried only
    std::optional<QString> title; // "title"
    std::optional<QString> state; // "state"
    std::optional<QStringList> labels; // "labels"
    std::optional<QString> author; // "author"
    std::optional<QString> createdAt; // "created_at"
    std::optional<QString> updatedAt; // "updated_at"
    std::optional<QString> url; // "url"
    std::optional<bool> isDraft; // "is_draft"

    // Decodes one JSON object. Required: "schema_version", "event", "action",
    // "repo_full_name", "number", "delivery_id" and "sent_at". Unknown keys are ignored and
    // null in an optional key reads as absent. None when the data is not a JSON object, a
    // required key is missing or null, or a value has the wrong type (a quoted number, a
    // non-boolean "is_draft", a label that is not a string).
    static std::optional<GitHubBridgeEvent> fromJson(const QByteArray &json);

    // The state trimmed and upper-cased; "OPEN" when it is missing or blank.
    QString normalizedState() const;
    // None unless both title and url are present (empty texts count as present).
    std::optional<GitHubIssue> issueModel() const;
    // Like issueModel, with the draft flag (false when missing).
    std::optional<GitHubPullRequest> pullRequestModel() const;

    friend bool operator==(const GitHubBridgeEvent &, const GitHubBridgeEvent &) = default;
};

QDebug operator<<(QDebug debug, const GitHubBridgeEvent &event);
