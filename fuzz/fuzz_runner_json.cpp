// GitHub API documents of the runner scan, read by the scan's own decoders: runners, workflow
// runs and jobs.
#include "FuzzInput.h"
#include "services/runners/RunnerApiDocuments.h"

namespace {

// Whatever a decoder finds, it gives a list exactly when it names no problem.
template<typename Decoded> void check(const std::optional<Decoded> &decoded, const QString &error)
{
    FUZZ_CHECK(decoded.has_value() == error.isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString json = fuzzText(data, size);
    QString runnersError;
    check(RunnerApiDocuments::decodeRunners(json, runnersError), runnersError);
    QString runsError;
    check(RunnerApiDocuments::decodeRuns(json, runsError), runsError);
    QString jobsError;
    check(RunnerApiDocuments::decodeJobs(json, jobsError), jobsError);
    return 0;
}
