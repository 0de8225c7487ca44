// GitHub API documents of the runner scan, read the way the scan reads runners, workflow runs
// and jobs.
#include "FuzzInput.h"
#include "services/runners/RunnerJsonReader.h"

namespace {

void readRunners(const QString &json)
{
    QString error;
    RunnerJsonReader reader(json, error);
    for (const QJsonObject &object : reader.objectList(reader.root(), QLatin1String("runners"))) {
        reader.integer(object, QLatin1String("id"));
        reader.text(object, QLatin1String("name"));
        reader.text(object, QLatin1String("status"));
        reader.boolean(object, QLatin1String("busy"));
        for (const QJsonObject &label : reader.objectList(object, QLatin1String("labels")))
            reader.text(label, QLatin1String("name"));
    }
    FUZZ_CHECK(reader.ok() == error.isEmpty());
}

void readRunsAndJobs(const QString &json)
{
    QString error;
    RunnerJsonReader reader(json, error);
    for (const QJsonObject &object : reader.objectList(reader.root(), QLatin1String("workflow_runs"))) {
        reader.integer(object, QLatin1String("id"));
        reader.optionalText(object, QLatin1String("name"));
        reader.optionalText(object, QLatin1String("display_title"));
    }
    for (const QJsonObject &object : reader.objectList(reader.root(), QLatin1String("jobs"))) {
        reader.text(object, QLatin1String("name"));
        reader.optionalText(object, QLatin1String("started_at"));
        reader.optionalInteger(object, QLatin1String("runner_id"));
        reader.optionalText(object, QLatin1String("runner_name"));
    }
    FUZZ_CHECK(reader.ok() == error.isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString json = fuzzText(data, size);
    readRunners(json);
    readRunsAndJobs(json);
    return 0;
}
