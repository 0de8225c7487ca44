// A whole bridge stream: framed into lines, decoded, parsed into messages and their events.
#include "FuzzInput.h"
#include "services/github/GitHubBridgeLineFramer.h"
#include "services/github/GitHubBridgeSSEParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Each line is capped at 64 KiB. Lines that do not decode, and lines that complete no message,
    // are skipped so the parser still sees the rest.
    GitHubBridgeLineFramer framer(64 * 1024);
    GitHubBridgeSSEParser parser;
    for (const QByteArray &bytes : framer.append(fuzzBytes(data, size))) {
        const std::optional<QString> line = GitHubBridgeLineFramer::decode(bytes);
        if (!line)
            continue;
        const std::optional<GitHubBridgeStreamMessage> message = parser.feed(*line);
        if (!message)
            continue;
        // Each message is either a GitHub event, which must carry no reason, or a resync. The
        // model calls only have to not crash.
        if (message->isGitHub()) {
            FUZZ_CHECK(!message->reason());
            message->event().normalizedState();
            message->event().issueModel();
            message->event().pullRequestModel();
        } else {
            FUZZ_CHECK(message->isResync());
        }
    }
    return 0;
}
