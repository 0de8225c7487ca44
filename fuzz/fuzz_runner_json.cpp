// GitHub API documents of the runner scan, read the way the scan reads runners, workflow runs
// and jobs.
#include "FuzzInput.h"
#include "services/runners/RunnerJsonReader.h"

#include <functional>

namespace {

// Each document gets its own reader, as in the scan; whatever the reads find, the reader's verdict
// and its error agree.
void readDocument(const QString &json, const std::function<void(RunnerJsonReader &)> &read)
{
    QString error;
    RunnerJsonReader reader(json, error);
    read(reader);
    FUZZ_CHECK(reader.ok() == error.isEmpty());
}

void readRunners(RunnerJsonReader &reader)
{
    for (const QJsonObject &object : reader.objectList(reader.root(), QLatin1String("runners"))) {
        reader.integer(object, QLatin1String("id"));
        reader.text(object, QLatin1String("name"));
        reader.text(object, QLatin1String("status"));
        reader.boolean(object, QLatin1String("busy"));
        for (const QJsonObject &label : reader.objectList(object, QLatin1String("labels")))
            reader.text(label, QLatin1String("name"));
    }
}

void readRuns(RunnerJsonReader &reader)
{
    for (const QJsonObject &object : reader.objectList(reader.root(), QLatin1String("workflow_runs"))) {
        reader.integer(object, QLatin1String("id"));
        reader.optionalText(object, QLatin1String("name"));
        reader.optionalText(object, QLatin1String("display_title"));
        reader.optionalText(object, QLatin1String("html_url"));
    }
}

void readJobs(RunnerJsonReader &reader)
{
    for (const QJsonObject &object : reader.objectList(reader.root(), QLatin1String("jobs"))) {
        reader.text(object, QLatin1String("name"));
        reader.optionalText(object, QLatin1String("status"));
        reader.optionalText(object, QLatin1String("started_at"));
        reader.optionalText(object, QLatin1String("html_url"));
        reader.optionalInteger(object, QLatin1String("runner_id"));
        reader.optionalText(object, QLatin1String("runner_name"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString json = fuzzText(data, size);
    readDocument(json, readRunners);
    readDocument(json, readRuns);
    readDocument(json, readJobs);
    return 0;
}
