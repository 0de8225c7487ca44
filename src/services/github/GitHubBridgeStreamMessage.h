#pragma once

#include "services/github/GitHubBridgeEvent.h"

#include <QByteArray>
#include <QDebug>
#include <QString>

#include <optional>

// One message of the webhook bridge stream, as the bridge client hands it to the scanner:
// an issue or pull-request event, or a request to resynchronise everything.
class GitHubBridgeStreamMessage
{
public:
    enum class Kind {
        GitHub,
        Resync,
    };

    static GitHubBridgeStreamMessage github(GitHubBridgeEvent event, std::optional<QString> lastEventID);
    static GitHubBridgeStreamMessage resync(std::optional<QString> reason,
                                            std::optional<QString> lastEventID);

    // The message of one dispatched stream event: its name, its data lines joined by "\n",
    // and the id of its block. "github" gives a message only when the data decodes;
    // "resync" always gives one, with the "reason" of a JSON object {"reason": "..."} in the
    // data or without a reason when there is none or the data does not decode. Other names,
    // compared exactly, give none. The caller dispatches only blocks that had data lines.
    static std::optional<GitHubBridgeStreamMessage>
    fromServerSentEvent(const QString &eventName, const QByteArray &data, const std::optional<QString> &id);

    Kind kind() const { return m_kind; }
    bool isGitHub() const { return m_kind == Kind::GitHub; }
    bool isResync() const { return m_kind == Kind::Resync; }
    // The event of a github message; a default event for a resync.
    const GitHubBridgeEvent &event() const { return m_event; }
    // The reason of a resync message; always absent for a github message.
    const std::optional<QString> &reason() const { return m_reason; }
    // The id given in the same stream block, if any.
    const std::optional<QString> &lastEventID() const { return m_lastEventID; }

    friend bool operator==(const GitHubBridgeStreamMessage &, const GitHubBridgeStreamMessage &) = default;

private:
    GitHubBridgeStreamMessage(Kind kind, GitHubBridgeEvent event, std::optional<QString> reason,
                              std::optional<QString> lastEventID)
        : m_kind(kind)
        , m_event(std::move(event))
        , m_reason(std::move(reason))
        , m_lastEventID(std::move(lastEventID))
    { }

    Kind m_kind;
    GitHubBridgeEvent m_event;
    std::optional<QString> m_reason;
    std::optional<QString> m_lastEventID;
};

QDebug operator<<(QDebug debug, const GitHubBridgeStreamMessage &message);
