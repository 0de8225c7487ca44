// The bridge stream's bytes as they arrive. The first byte picks the line limit, the second the
// chunk size; the same bytes cut into chunks must give the same lines as in one piece.
#include "FuzzInput.h"
#include "services/github/GitHubBridgeLineFramer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const qsizetype limit = 1 + data[0];
    const qsizetype chunkSize = 1 + data[1] % 64;
    const QByteArray stream = fuzzBytes(data + 2, size - 2);

    GitHubBridgeLineFramer whole(limit);
    const QList<QByteArray> wholeLines = whole.append(stream);

    GitHubBridgeLineFramer chunked(limit);
    QList<QByteArray> chunkedLines;
    for (qsizetype at = 0; at < stream.size(); at += chunkSize)
        chunkedLines += chunked.append(stream.mid(at, chunkSize));

    for (const QByteArray &line : wholeLines + chunkedLines) {
        FUZZ_CHECK(line.size() <= limit && !line.contains('\n'));
        GitHubBridgeLineFramer::decode(line);
    }
    FUZZ_CHECK(whole.pendingByteCount() <= limit && chunked.pendingByteCount() <= limit);
    if (!whole.hasOverflowed() && !chunked.hasOverflowed()) {
        FUZZ_CHECK(wholeLines == chunkedLines);
        FUZZ_CHECK(whole.pendingByteCount() == chunked.pendingByteCount());
    }
    return 0;
}
