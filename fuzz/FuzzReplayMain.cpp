// Replays every file of the given files and directories through the fuzz target once, so the
// seed corpus runs in every normal build without libFuzzer.
#include "FuzzInput.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Directory arguments contribute every regular file found below them, recursively. Any other
// argument is taken as a file path as given, so a missing file fails later at the read.
int main(int argc, char **argv)
{
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path argument(argv[i]);
        if (std::filesystem::is_directory(argument)) {
            for (const auto &entry : std::filesystem::recursive_directory_iterator(argument)) {
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            }
        } else {
            files.push_back(argument);
        }
    }
    // Sorting by path keeps the replay order the same on every run, whatever order the directory
    // iterator yields.
    std::sort(files.begin(), files.end());
    // An empty list (no arguments, or only empty directories) fails the run instead of passing
    // with nothing checked.
    if (files.empty()) {
        std::fprintf(stderr, "no inputs to replay\n");
        return 1;
    }
    for (const std::filesystem::path &file : files) {
        std::ifstream stream(file, std::ios::binary);
        if (!stream) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        const std::vector<char> bytes { std::istreambuf_iterator<char>(stream),
                                        std::istreambuf_iterator<char>() };
        std::printf("replaying %s (%zu bytes)\n", file.c_str(), bytes.size());
        // Flushing before the call keeps the input's name on screen if the target aborts through
        // FUZZ_CHECK's qFatal.
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    }
    std::printf("replayed %zu inputs\n", files.size());
    return 0;
}
