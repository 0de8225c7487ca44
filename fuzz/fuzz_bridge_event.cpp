// The data of one bridge stream event, as a "github" and as a "resync" message.
#include "FuzzInput.h"
#include "services/github/GitHubBridgeStreamMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json = fuzzBytes(data, size);
    // A parsed event must have a non-empty normalized state. An issue model may come only from an
    // event that has both a title and a url.
    const std::optional<GitHubBridgeEvent> event = GitHubBridgeEvent::fromJson(json);
    if (event) {
        FUZZ_CHECK(!event->normalizedState().isEmpty());
        if (const std::optional<GitHubIssue> issue = event->issueModel())
            FUZZ_CHECK(event->title && event->url);
        event->pullRequestModel();
        QString text;
        QDebug(&text) << *event;
    }
    // A "github" message must parse exactly when the raw event does, and it must carry an equal
    // event.
    const std::optional<GitHubBridgeStreamMessage> github
        = GitHubBridgeStreamMessage::fromServerSentEvent(QStringLiteral("github"), json, std::nullopt);
    FUZZ_CHECK(github.has_value() == event.has_value());
    if (github)
        FUZZ_CHECK(github->event() == *event);
    // A "resync" message must come out as a resync for any data, even data that is no event.
    const std::optional<GitHubBridgeStreamMessage> resync
        = GitHubBridgeStreamMessage::fromServerSentEvent(QStringLiteral("resync"), json, QStringLiteral("7"));
    FUZZ_CHECK(resync && resync->isResync());
    return 0;
}
