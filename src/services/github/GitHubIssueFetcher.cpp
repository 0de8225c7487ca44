/*
 * Runs gh list commands for the open issues and pull requests of a repository and turns their JSON
 * output into model objects. fetchIssues and fetchPullRequests each go through fetchWithRetry,
 * which checks the owner/repo name and then calls fetchOnce up to twice. fetchOnce runs gh and
 * passes the run to readRun. readRun accepts the output only when it is whole, not blank, a JSON
 * array of objects, and every object has its core fields. On a rejection, failureReason turns the
 * same run into the reason shown to the user, and readRun hands back the readable objects of a
 * partly unreadable answer.
 */
#include "services/github/GitHubIssueFetcher.h"

#include "models/JsonRead.h"
#include "services/core/ScanLog.h"
#include "services/github/GitHubCliClient.h"
#include "services/github/RepositorySlug.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// The --json fields asked of gh: readCore reads all of these except isDraft, which only
// pullRequestsFrom reads.
const QString IssueFields = QStringLiteral("number,title,state,labels,author,createdAt,updatedAt,url");
const QString PullRequestFields
    = QStringLiteral("number,title,state,labels,author,createdAt,updatedAt,isDraft,url");

// The objects of a top-level array; nothing when the document is anything else.
std::optional<QList<QJsonObject>> arrayOfObjects(const QByteArray &json)
{
    // Invalid JSON gives a null document, which is not an array, so a parse error and a non-array
    // top level both give none.
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isArray())
        return std::nullopt;
    QList<QJsonObject> objects;
    for (const QJsonValue &value : document.array()) {
        // One non-object element rejects the whole array, so [{...}, 2] gives none rather than one
        // object.
        if (!value.isObject())
            return std::nullopt;
        objects.append(value.toObject());
    }
    return objects;
}

// The fields every item needs; false when one is missing or of another type.
struct ItemCore
{
    qint64 number = 0;
    QString title;
    QString url;
    QString state;
    QStringList labels;
    QString author;
    QString createdAt;
    // Left unset when "updatedAt" is absent or not text, whereas createdAt falls back to "".
    std::optional<QString> updatedAt;
};

std::optional<ItemCore> readCore(const QJsonObject &object)
{
    ItemCore core;
    if (!JsonRead::required(object, QLatin1String("number"), core.number)
        || !JsonRead::required(object, QLatin1String("title"), core.title)
        || !JsonRead::required(object, QLatin1String("url"), core.url))
        return std::nullopt;
    // Only number, title and url can reject an item; every other field falls back: state to
    // "OPEN", labels and author through the parse helpers, and createdAt to "" because toString of
    // a missing or non-text value is empty.
    const QJsonValue state = object.value(QLatin1String("state"));
    core.state = state.isString() ? state.toString() : QStringLiteral("OPEN");
    core.labels = GitHubIssueFetcher::parseLabels(object.value(QLatin1String("labels")));
    core.author = GitHubIssueFetcher::parseAuthor(object.value(QLatin1String("author")));
    core.createdAt = object.value(QLatin1String("createdAt")).toString();
    const QJsonValue updatedAt = object.value(QLatin1String("updatedAt"));
    if (updatedAt.isString())
        core.updatedAt = updatedAt.toString();
    return core;
}

} // namespace

// The client is held by reference, so it must outlive the fetcher.
GitHubIssueFetcher::GitHubIssueFetcher(GitHubCliClient &client, double retryDelaySeconds)
    : m_client(client)
    , m_retryDelaySeconds(retryDelaySeconds)
{ }

namespace {

// Objects that fail readCore are skipped silently, so this never fails; on the fetch path readRun
// has already checked every object, so nothing is dropped there.
QList<GitHubIssue> issuesFrom(const QList<QJsonObject> &objects)
{
    QList<GitHubIssue> issues;
    for (const QJsonObject &object : objects) {
        const std::optional<ItemCore> core = readCore(object);
        if (!core)
            continue;
        issues.append(GitHubIssue(core->number, core->number, core->title, core->state, core->labels,
                                  core->author, core->createdAt, core->updatedAt, core->url));
    }
    return issues;
}

QList<GitHubPullRequest> pullRequestsFrom(const QList<QJsonObject> &objects)
{
    QList<GitHubPullRequest> pullRequests;
    for (const QJsonObject &object : objects) {
        const std::optional<ItemCore> core = readCore(object);
        if (!core)
            continue;
        // A missing or non-boolean isDraft counts as not a draft.
        const QJsonValue isDraft = object.value(QLatin1String("isDraft"));
        pullRequests.append(GitHubPullRequest(core->number, core->number, core->title, core->state,
                                              core->labels, core->author, core->createdAt, core->updatedAt,
                                              isDraft.isBool() && isDraft.toBool(), core->url));
    }
    return pullRequests;
}

} // namespace

std::optional<QList<GitHubIssue>> GitHubIssueFetcher::fetchIssues(const QString &ownerRepo, QString *reason,
                                                                  QList<GitHubIssue> *readablePart)
{
    QList<QJsonObject> readable;
    const std::optional<QList<QJsonObject>> objects
        = fetchWithRetry(ownerRepo, QStringLiteral("issue"), IssueFields, reason, &readable);
    // readablePart is written even on success, and readRun leaves readable empty then, so the
    // caller gets an empty list.
    if (readablePart)
        *readablePart = issuesFrom(readable);
    if (!objects)
        return std::nullopt;
    return issuesFrom(*objects);
}

std::optional<QList<GitHubPullRequest>>
GitHubIssueFetcher::fetchPullRequests(const QString &ownerRepo, QString *reason,
                                      QList<GitHubPullRequest> *readablePart)
{
    // Mirrors fetchIssues with the "pr" resource and the fields that include isDraft.
    QList<QJsonObject> readable;
    const std::optional<QList<QJsonObject>> objects
        = fetchWithRetry(ownerRepo, QStringLiteral("pr"), PullRequestFields, reason, &readable);
    if (readablePart)
        *readablePart = pullRequestsFrom(readable);
    if (!objects)
        return std::nullopt;
    return pullRequestsFrom(*objects);
}

std::optional<QList<QJsonObject>> GitHubIssueFetcher::fetchWithRetry(const QString &ownerRepo,
                                                                     const QString &resource,
                                                                     const QString &fields, QString *reason,
                                                                     QList<QJsonObject> *readable)
{
    // Checked before any run, so a bad name costs no gh call and no pause; the name appears in the
    // log and the reason only as excerpts cut to their limits.
    if (!RepositorySlug::isValid(ownerRepo)) {
        // Asking again cannot help, so there is no second attempt.
        ScanLog::write(QLatin1String("GITHUB invalid repository for ") + resource + QLatin1String(" list: ")
                       + ScanLog::excerpt(ownerRepo, MaxErrorLength));
        if (reason)
            *reason = QStringLiteral("Not a GitHub repository name: ")
                + ScanLog::excerpt(ownerRepo, MaxReasonLength);
        return std::nullopt;
    }
    if (std::optional<QList<QJsonObject>> objects = fetchOnce(ownerRepo, resource, fields, reason, readable))
        return objects;
    // A zero or negative delay retries at once; the sleep blocks the calling thread.
    if (m_retryDelaySeconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(m_retryDelaySeconds));
    // The second attempt clears readable and, when it fails, rewrites reason, so what the caller
    // sees comes from this attempt.
    return fetchOnce(ownerRepo, resource, fields, reason, readable);
}

QString GitHubIssueFetcher::failureReason(const GitHubCliRun &run)
{
    switch (run.outcome) {
    case GitHubCliRun::Outcome::NotFound:
        return QStringLiteral("gh is not installed");
    case GitHubCliRun::Outcome::LaunchFailed:
        return QStringLiteral("gh could not be started: ")
            + ScanLog::excerpt(run.launchError, MaxReasonLength);
    case GitHubCliRun::Outcome::TimedOut:
        return QStringLiteral("gh did not answer in time");
    case GitHubCliRun::Outcome::Exited:
        break;
    }
    // On the fetch path, an exited run with status 0 gets here only when readRun rejected its
    // output (cut, blank, not an array of objects, or with unreadable items), so the reason blames
    // the answer.
    if (run.exitStatus == 0)
        return QStringLiteral("gh's answer could not be read");
    // Checked before the first line, because the login hint may appear on any line of standard
    // error.
    if (run.standardError.contains(QLatin1String("gh auth login")))
        return QStringLiteral("gh is not logged in — run gh auth login");
    // Example: standard error "HTTP 404: Not Found\n(details)" gives "gh failed: HTTP 404: Not
    // Found".
    const QString firstLine = run.standardError.section(u'\n', 0, 0).trimmed();
    // An empty or blank first line falls back to the exit status, for example "gh failed with exit
    // status 4".
    if (firstLine.isEmpty())
        return QStringLiteral("gh failed with exit status %1").arg(run.exitStatus);
    return QStringLiteral("gh failed: ") + ScanLog::excerpt(firstLine, MaxReasonLength);
}

std::optional<QList<QJsonObject>> GitHubIssueFetcher::fetchOnce(const QString &ownerRepo,
                                                                const QString &resource,
                                                                const QString &fields, QString *reason,
                                                                QList<QJsonObject> *readable)
{
    // Asks only for open items, at most 100 per run, with the fields limited to what the parsers
    // read.
    const GitHubCliRun run
        = m_client.run({ resource, QStringLiteral("list"), QStringLiteral("--repo"), ownerRepo,
                         QStringLiteral("--state=open"), QStringLiteral("--json"), fields,
                         QStringLiteral("--limit"), QStringLiteral("100") });
    std::optional<QList<QJsonObject>> objects = readRun(run, ownerRepo, resource, readable);
    // reason is written only when this attempt fails.
    if (!objects && reason)
        *reason = failureReason(run);
    return objects;
}

std::optional<QList<QJsonObject>> GitHubIssueFetcher::readRun(const GitHubCliRun &run,
                                                              const QString &ownerRepo,
                                                              const QString &resource,
                                                              QList<QJsonObject> *readable)
{
    // readable must not be null. It is cleared first so that a previous attempt's objects do not
    // outlive it, and it is refilled only when some items are unreadable.
    readable->clear();
    switch (run.outcome) {
    case GitHubCliRun::Outcome::NotFound:
        // A missing gh writes no log line; failureReason still names it.
        return std::nullopt;
    case GitHubCliRun::Outcome::LaunchFailed:
        ScanLog::write(QLatin1String("GITHUB gh launch failed for ") + resource + u' ' + ownerRepo
                       + QLatin1String(": ") + run.launchError);
        return std::nullopt;
    case GitHubCliRun::Outcome::TimedOut:
        ScanLog::write(QLatin1String("GITHUB TIMEOUT gh ") + resource + QLatin1String(" list for ")
                       + ownerRepo);
        return std::nullopt;
    case GitHubCliRun::Outcome::Exited:
        break;
    }
    // A non-zero exit logs the status with standard error cut to MaxErrorLength.
    if (run.exitStatus != 0) {
        ScanLog::write(QLatin1String("GITHUB FAIL(") + QString::number(run.exitStatus)
                       + QLatin1String(") gh ") + resource + QLatin1String(" list for ") + ownerRepo
                       + QStringLiteral(" — ") + ScanLog::excerpt(run.standardError, MaxErrorLength));
        return std::nullopt;
    }
    // Cut or garbled output says nothing about the repository: reading it as no issues would
    // clear the lists that are shown.
    if (run.standardOutputCut > 0) {
        // Example: 1000 bytes kept and 50 dropped logs "output cut after 1000 bytes (50 more bytes
        // dropped)".
        ScanLog::write(QLatin1String("GITHUB BAD OUTPUT gh ") + resource + QLatin1String(" list for ")
                       + ownerRepo
                       + QStringLiteral(" — output cut after %1 bytes (%2 more bytes dropped)")
                             .arg(run.standardOutput.size())
                             .arg(run.standardOutputCut));
        return std::nullopt;
    }
    // gh prints "[]" for an empty list: no output at all is no answer, not an empty one.
    const QByteArray &output = run.standardOutput;
    // all_of is true for empty output as well, so zero bytes and whitespace such as "\n  " are
    // both rejected before any JSON parsing.
    if (std::all_of(output.cbegin(), output.cend(), [](char c) { return QChar::isSpace(uchar(c)); })) {
        ScanLog::write(QLatin1String("GITHUB BAD OUTPUT gh ") + resource + QLatin1String(" list for ")
                       + ownerRepo + QStringLiteral(" — no output"));
        return std::nullopt;
    }
    // Past this check the output is a JSON array; "[]" passes every later check and is returned as
    // an empty list.
    std::optional<QList<QJsonObject>> objects = arrayOfObjects(output);
    if (!objects) {
        ScanLog::write(
            QLatin1String("GITHUB BAD OUTPUT gh ") + resource + QLatin1String(" list for ") + ownerRepo
            + QStringLiteral(" — not a JSON array of objects (%1 bytes)").arg(run.standardOutput.size()));
        return std::nullopt;
    }
    // An item without its number, title or url cannot be shown: leaving it out would pass the
    // rest off as every open item.
    for (const QJsonObject &object : std::as_const(*objects)) {
        if (readCore(object))
            readable->append(object);
    }
    // Example: 5 objects of which 2 lack a title logs "2 of 5 items could not be read" and returns
    // none, leaving the 3 readable objects in readable.
    if (readable->size() < objects->size()) {
        ScanLog::write(QLatin1String("GITHUB BAD OUTPUT gh ") + resource + QLatin1String(" list for ")
                       + ownerRepo
                       + QStringLiteral(" — %1 of %2 items could not be read")
                             .arg(objects->size() - readable->size())
                             .arg(objects->size()));
        return std::nullopt;
    }
    // Emptied on success, so readable holds items only for a partly unreadable answer.
    readable->clear();
    return objects;
}

QList<GitHubIssue> GitHubIssueFetcher::parseIssuesJson(const QByteArray &json)
{
    // Unparsable JSON becomes an empty array, so bad input and "[]" give the same empty list.
    return issuesFrom(arrayOfObjects(json).value_or(QList<QJsonObject>()));
}

QList<GitHubPullRequest> GitHubIssueFetcher::parsePullRequestsJson(const QByteArray &json)
{
    return pullRequestsFrom(arrayOfObjects(json).value_or(QList<QJsonObject>()));
}

QStringList GitHubIssueFetcher::parseLabels(const QJsonValue &labels)
{
    // A non-array value, including a missing key, gives no labels.
    if (!labels.isArray())
        return {};
    QStringList names;
    for (const QJsonValue &label : labels.toArray()) {
        // One non-object element discards any names already collected, so ["bug"] gives none;
        // objects without a text "name" are skipped.
        if (!label.isObject())
            return {};
        const QJsonValue name = label.toObject().value(QLatin1String("name"));
        if (name.isString())
            names.append(name.toString());
    }
    return names;
}

QString GitHubIssueFetcher::parseAuthor(const QJsonValue &author)
{
    // toObject of a non-object gives an empty object, and toString of a missing value gives "", so
    // any malformed author reads as "".
    return author.toObject().value(QLatin1String("login")).toString();
}
