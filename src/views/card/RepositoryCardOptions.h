#pragma once

// What the main view decides for every card alike: the configuration's visibility switches,
// the active domain and the layout mode.
struct RepositoryCardOptions
{
    // The configuration's showRemoteBranches.
    bool showRemotes = false;
    // The configuration's showTags.
    bool showTags = false;
    // The domain shows git (git or combined domain).
    bool showGitDetails = true;
    // The issues domain.
    bool showIssuesOnly = false;
    // The domain shows dependencies (dependencies or combined domain).
    bool showDependencyDetails = false;
    // The configuration's showIssues: the git details embed the issue subsections.
    bool showIssues = false;
    // List mode: the header has a chevron and a tap on it collapses or expands the card.
    // Columns mode (false): always expanded, taps on the header do nothing.
    bool canCollapse = true;

    friend bool operator==(const RepositoryCardOptions &, const RepositoryCardOptions &) = default;
};
