// `status --porcelain=v2 --branch -u` and `status --porcelain -uall -z` output.
#include "FuzzInput.h"
#include "services/scanning/GitOutputParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString output = fuzzText(data, size);
    // The same text goes to both parsers, and the ahead and behind counts must never go negative.
    const GitSyncStatus status = GitOutputParsers::parseSyncStatus(output);
    FUZZ_CHECK(status.aheadCount() >= 0 && status.behindCount() >= 0);
    for (const FileChange &change : GitOutputParsers::parseChanges(output)) {
        FUZZ_CHECK(!change.status().isEmpty());
        // An original path may be set only on a change whose status holds R or C, which are the
        // rename and copy codes of git's porcelain status.
        FUZZ_CHECK(change.originalPath().isEmpty() || change.status().contains(QLatin1Char('R'))
                   || change.status().contains(QLatin1Char('C')));
    }
    return 0;
}
