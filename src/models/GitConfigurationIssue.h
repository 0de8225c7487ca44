#pragma once

// A detected misconfiguration of a repository.
enum class GitConfigurationIssue {
    // core.bare is true although the .git directory belongs to a working tree.
    CoreBareWorktreeMismatch,
};
