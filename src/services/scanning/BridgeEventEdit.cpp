/*
 * Applies one GitHub issue or pull-request event to a repository's lists. of() maps the event name
 * and action to an upsert or a removal. It turns an upsert into a removal when the item is no
 * longer open, and returns copies of both lists with the change made; isIssue says which list
 * changed. pathsMatchingGitHubRepo finds the local repositories that an event's repository belongs
 * to.
 */
#include "services/scanning/BridgeEventEdit.h"

#include <QSet>

QStringList BridgeEventEdit::pathsMatchingGitHubRepo(const QString &repoFullName,
                                                     const QList<GitRepository> &repositories)
{
    // The full name is lowercased before the lookup, so "Acme/Web" is looked for as "acme/web";
    // each repository is added at most once, in list order.
    const QString name = repoFullName.toLower();
    QStringList paths;
    for (const GitRepository &repo : repositories) {
        if (repo.gitHubOwnerRepos().contains(name))
            paths.append(repo.path());
    }
    return paths;
}

std::optional<BridgeEventEdit> BridgeEventEdit::of(const GitHubBridgeEvent &event, const GitRepository &repo)
{
    // Unknown event names or actions end as None and give no edit.
    enum class Kind { None, IssueUpsert, IssueRemoval, PullUpsert, PullRemoval };
    static const QSet<QString> issueUpserts { QStringLiteral("opened"), QStringLiteral("reopened"),
                                              QStringLiteral("edited"), QStringLiteral("labeled"),
                                              QStringLiteral("unlabeled") };
    static const QSet<QString> pullUpserts {
        QStringLiteral("opened"),           QStringLiteral("reopened"),
        QStringLiteral("ready_for_review"), QStringLiteral("converted_to_draft"),
        QStringLiteral("edited"),           QStringLiteral("labeled"),
        QStringLiteral("unlabeled"),        QStringLiteral("synchronize")
    };
    Kind kind = Kind::None;
    if (event.event == QLatin1String("issues")) {
        // Deleted issues are removed; for pull requests, only closed counts as a removal.
        if (issueUpserts.contains(event.action))
            kind = Kind::IssueUpsert;
        else if (event.action == QLatin1String("closed") || event.action == QLatin1String("deleted"))
            kind = Kind::IssueRemoval;
    } else if (event.event == QLatin1String("pull_request")) {
        if (pullUpserts.contains(event.action))
            kind = Kind::PullUpsert;
        else if (event.action == QLatin1String("closed"))
            kind = Kind::PullRemoval;
    }
    if (kind == Kind::None)
        return std::nullopt;
    // An upsert for an item that is not open becomes a removal, so an "edited" event on a closed
    // issue drops it from the list.
    const bool isOpen = event.normalizedState() == QLatin1String("OPEN");
    if (kind == Kind::IssueUpsert && !isOpen)
        kind = Kind::IssueRemoval;
    if (kind == Kind::PullUpsert && !isOpen)
        kind = Kind::PullRemoval;

    BridgeEventEdit edit;
    // Both lists are copied whole, so the caller can replace either one without merging.
    edit.issues = repo.issues();
    edit.pullRequests = repo.pullRequests();
    const auto sameNumber = [&event](const auto &item) {
        return item.number() == event.number;
    };
    edit.isIssue = kind == Kind::IssueUpsert || kind == Kind::IssueRemoval;
    switch (kind) {
    case Kind::IssueUpsert: {
        const std::optional<GitHubIssue> model = event.issueModel();
        // An event whose payload gives no issue model yields no edit, and the lists are left as
        // they were.
        if (!model)
            return std::nullopt;
        // Any entry with the same number is removed before the new one goes to the front, so a
        // number never appears twice.
        edit.issues.removeIf(sameNumber);
        edit.issues.prepend(*model);
        break;
    }
    case Kind::PullUpsert: {
        const std::optional<GitHubPullRequest> model = event.pullRequestModel();
        if (!model)
            return std::nullopt;
        edit.pullRequests.removeIf(sameNumber);
        edit.pullRequests.prepend(*model);
        break;
    }
    case Kind::IssueRemoval:
        // Removing a number that is not in the list leaves the list unchanged and still gives an
        // edit.
        edit.issues.removeIf(sameNumber);
        break;
    case Kind::PullRemoval:
        edit.pullRequests.removeIf(sameNumber);
        break;
    case Kind::None:
        return std::nullopt;
    }
    return edit;
}
