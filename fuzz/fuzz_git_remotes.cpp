// `remote -v` and `remote get-url origin` output.
#include "FuzzInput.h"
#include "services/github/GitHubRepositoryResolver.h"
#include "services/github/RepositorySlug.h"
#include "services/scanning/RepositorySnapshotScan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Every owner/repo pair found in the remote listing, and the slug parsed from the output, must
    // pass RepositorySlug::isValid, so neither reader lets a malformed slug through.
    const QString output = fuzzText(data, size);
    for (const QString &ownerRepo : RepositorySnapshotScan::gitHubOwnerRepos(output))
        FUZZ_CHECK(RepositorySlug::isValid(ownerRepo));
    if (const std::optional<QString> slug = GitHubRepositoryResolver::parseOwnerRepo(output))
        FUZZ_CHECK(RepositorySlug::isValid(*slug));
    return 0;
}
