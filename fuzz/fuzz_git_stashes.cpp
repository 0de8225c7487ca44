// `stash list --format=%gd%x1f%gs` output.
#include "FuzzInput.h"
#include "services/scanning/GitOutputParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Each stash parsed from arbitrary text must keep a non-empty reference.
    for (const GitStash &stash : GitOutputParsers::parseStashes(fuzzText(data, size)))
        FUZZ_CHECK(!stash.reference().isEmpty());
    return 0;
}
