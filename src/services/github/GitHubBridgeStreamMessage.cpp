/*
 * Turns one dispatched stream block into a typed message. "github" data goes through
 * GitHubBridgeEvent::fromJson, and the block is dropped when that fails; "resync" always gives a
 * message, whose reason is kept only when the data has one. Both factories call the private
 * constructor and fill the field their kind does not use with an empty value. operator<< prints
 * the kind, its payload and the id for log output.
 */
#include "services/github/GitHubBridgeStreamMessage.h"

#include "models/JsonRead.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

// A resync is never lost over its payload: anything but {"reason": "<text>"} means no reason.
std::optional<QString> resyncReason(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Invalid JSON, and valid JSON that is an array or a scalar, both give no reason.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    std::optional<QString> reason;
    // When JsonRead::optional reports failure, only the reason is dropped; the resync message is
    // still built.
    if (!JsonRead::optional(document.object(), QLatin1String("reason"), reason))
        return std::nullopt;
    return reason;
}

} // namespace

GitHubBridgeStreamMessage GitHubBridgeStreamMessage::github(GitHubBridgeEvent event,
                                                            std::optional<QString> lastEventID)
{
    return GitHubBridgeStreamMessage(Kind::GitHub, std::move(event), std::nullopt, std::move(lastEventID));
}

GitHubBridgeStreamMessage GitHubBridgeStreamMessage::resync(std::optional<QString> reason,
                                                            std::optional<QString> lastEventID)
{
    // A resync carries a default-constructed event, which event() returns for it.
    return GitHubBridgeStreamMessage(Kind::Resync, GitHubBridgeEvent(), std::move(reason),
                                     std::move(lastEventID));
}

std::optional<GitHubBridgeStreamMessage>
GitHubBridgeStreamMessage::fromServerSentEvent(const QString &eventName, const QByteArray &data,
                                               const std::optional<QString> &id)
{
    // Names are compared case-sensitively, so "GitHub" or "Resync" give no message.
    if (eventName == QLatin1String("github")) {
        std::optional<GitHubBridgeEvent> event = GitHubBridgeEvent::fromJson(data);
        if (!event)
            return std::nullopt;
        return github(std::move(*event), id);
    }
    if (eventName == QLatin1String("resync"))
        return resync(resyncReason(data), id);
    return std::nullopt;
}

QDebug operator<<(QDebug debug, const GitHubBridgeStreamMessage &message)
{
    QDebugStateSaver saver(debug);
    debug.nospace();
    if (message.isGitHub())
        debug << "github(" << message.event();
    else
        debug << "resync(" << message.reason().value_or(QString());
    // A missing id and an empty id print the same.
    debug << ", id=" << message.lastEventID().value_or(QString()) << ')';
    return debug;
}
