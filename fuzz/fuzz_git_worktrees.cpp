// `worktree list --porcelain -z` output.
#include "FuzzInput.h"
#include "services/scanning/GitOutputParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString output = fuzzText(data, size);
    const QList<GitWorktree> worktrees = GitOutputParsers::parseWorktrees(output);
    // One worktree per "worktree " field, however the paths look.
    qsizetype fields = 0;
    for (QStringView field : QStringView(output).split(QChar(0)))
        fields += field.startsWith(QLatin1String("worktree ")) ? 1 : 0;
    FUZZ_CHECK(worktrees.size() == fields);
    for (qsizetype i = 0; i < worktrees.size(); ++i)
        FUZZ_CHECK(worktrees.at(i).isMainWorktree() == (i == 0));
    return 0;
}
