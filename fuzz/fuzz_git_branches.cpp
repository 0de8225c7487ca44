// `branch --format=%(refname:short)<TAB>%(HEAD)` and `branch -r --format=%(refname:short)` output.
#include "FuzzInput.h"
#include "services/scanning/GitOutputParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Both parsers read the same text. Local branch names must hold no line break, and remote
    // names must also be non-empty.
    const QString output = fuzzText(data, size);
    for (const GitBranch &branch : GitOutputParsers::parseLocalBranches(output))
        FUZZ_CHECK(!branch.name().contains(QLatin1Char('\n')));
    for (const QString &name : GitOutputParsers::parseRemoteBranches(output))
        FUZZ_CHECK(!name.isEmpty() && !name.contains(QLatin1Char('\n')));
    return 0;
}
