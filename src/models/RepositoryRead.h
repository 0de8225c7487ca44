#pragma once

#include "models/GitRepository.h"

#include <optional>

// What one read of a repository gave: its snapshot, or none; then, when git ran out of time,
// the time limit it had, which is all there is to say about why.
struct RepositoryRead
{
    RepositoryRead() = default;
    RepositoryRead(std::nullopt_t) { }
    RepositoryRead(std::optional<GitRepository> read)
        : snapshot(std::move(read))
    { }
    RepositoryRead(GitRepository read)
        : snapshot(std::move(read))
    { }

    static RepositoryRead timedOut(double seconds)
    {
        RepositoryRead read;
        read.timeLimit = seconds;
        return read;
    }

    std::optional<GitRepository> snapshot;
    // Seconds git was given before it was ended, for a read that ran out of them.
    std::optional<double> timeLimit;
};
