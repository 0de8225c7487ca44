// Outdated lists printed as JSON by pip, uv and the package-index script.
#include "FuzzInput.h"
#include "services/dependencies/OutdatedListReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    for (const DependencyEcosystem ecosystem : { DependencyEcosystem::Python, DependencyEcosystem::Node }) {
        if (const std::optional<QList<DependencyUpdate>> updates
            = DependencyScanner::parseOutdatedJSON(text, ecosystem)) {
            for (const DependencyUpdate &update : *updates)
                FUZZ_CHECK(update.ecosystem() == ecosystem);
        }
    }
    return 0;
}
