/*
 * Gathers the owner/repo slugs the runner monitor scans from configuration, repository origins,
 * installed runners' ".runner" files and the "repo:" lines of inventory files. resolveRepoSlugs is
 * the entry point: configured slugs end it at once; otherwise it merges the three other sources
 * through the replaceable Sources callbacks. The file readers share readRegular, which reports
 * only files that are there but unusable; malformed content is dropped without a problem line.
 * Every list it returns goes through sorted, so slugs and candidate folders come out in a fixed
 * order.
 */
#include "services/runners/RunnerRepositoryDiscovery.h"

#include "models/HomePath.h"
#include "platform/ProjectFileReader.h"
#include "services/github/GitHubRepositoryResolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace {

// The folder name is matched against monitored repositories and appended to scan directories; the
// inventory path is taken relative to that folder.
const QLatin1String OperationsFolderName("brackenfold");
const QLatin1String InventoryRelativePath("services/github-actions-runner/macos/runners.yml");
const QLatin1String InventoryLinePrefix("repo:");

// A case-sensitive sort of a set gives results in a repeatable order; there are no repeats because
// the input is a set.
QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    list.sort(Qt::CaseSensitive);
    return list;
}

// Trims `text` of any of `characters` at both ends.
QString trimmedOf(const QString &text, const QString &characters)
{
    // Two indexes move inward and one substring is taken at the end. With quotes as the set,
    // "'acme/web'" gives acme/web, and a text made only of quotes gives an empty string.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && characters.contains(text.at(start)))
        ++start;
    while (end > start && characters.contains(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The inventory and ".runner" files sit in folders anyone may write to; a FIFO or a device in their
// place is not opened, and nothing beyond the reader's cap is read. One that is there but cannot
// be read adds a line to `problems`, so that it is not passed over in silence.
std::optional<QByteArray> readRegular(const QString &path, QStringList &problems)
{
    ProjectFileReader::Result file = ProjectFileReader::read(path);
    // Only an Unusable file is reported. Any other status that is not Usable gives nothing and
    // adds no line.
    if (file.status == ProjectFileReader::Result::Status::Unusable)
        problems.append(HomePath::abbreviate(path) + QLatin1Char(' ') + file.reason);
    if (file.status != ProjectFileReader::Result::Status::Usable)
        return std::nullopt;
    return std::move(file.bytes);
}

std::optional<QString> readUtf8(const QString &path, QStringList &problems)
{
    const std::optional<QByteArray> read = readRegular(path, problems);
    if (!read)
        return std::nullopt;
    const QByteArray &bytes = *read;
    // Bytes that are not valid UTF-8 make the decoder report an error, and the whole file is then
    // dropped without a problem line.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The GitHub URL a runner was registered with, from its ".runner" file.
std::optional<QString> runnerGitHubUrl(const QString &runnerFile, QStringList &problems)
{
    std::optional<QByteArray> read = readRegular(runnerFile, problems);
    if (!read)
        return std::nullopt;
    QByteArray bytes = std::move(*read);
    // The runner's own tooling writes a byte-order mark.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Malformed JSON, a document that is not an object, or a missing or non-string gitHubUrl each
    // give nothing and add no problem; only unreadable files are reported.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue url = document.object().value(QLatin1String("gitHubUrl"));
    if (!url.isString())
        return std::nullopt;
    return url.toString();
}

} // namespace

RunnerRepositoryDiscovery::Found
RunnerRepositoryDiscovery::resolveRepoSlugs(const AppConfiguration &configuration)
{
    return resolveRepoSlugs(configuration, Sources());
}

RunnerRepositoryDiscovery::Found
RunnerRepositoryDiscovery::resolveRepoSlugs(const AppConfiguration &configuration, const Sources &sources)
{
    // Configured slugs are trimmed and blank ones dropped. If any remain, they are the whole
    // answer, returned through the implicit Found constructor with no problems, and no origin,
    // runner or inventory source is consulted.
    QSet<QString> configured;
    for (const QString &slug : configuration.runnerRepoSlugs) {
        const QString trimmed = slug.trimmed();
        if (!trimmed.isEmpty())
            configured.insert(trimmed);
    }
    if (!configured.isEmpty())
        return sorted(configured);

    QSet<QString> slugs;
    // Each monitored repository's origin is resolved after "~" is expanded; a repository without a
    // usable origin adds nothing.
    for (const QString &path : configuration.repoPaths) {
        if (const std::optional<QString> slug = sources.ownerRepo(HomePath::expandTilde(path)))
            slugs.insert(*slug);
    }
    QStringList problems;
    // Local runners are read before inventories, so their problem lines come first; the set
    // removes slugs that several sources found.
    for (const Found &found : { sources.localRunnerSlugs(), sources.inventorySlugs(configuration) }) {
        for (const QString &slug : found.slugs)
            slugs.insert(slug);
        problems += found.problems;
    }
    return Found(sorted(slugs), problems);
}

RunnerRepositoryDiscovery::Found RunnerRepositoryDiscovery::discoverLocalRunnerRepoSlugs()
{
    // A missing ~/actions-runners folder is not a problem, only no runners.
    const QDir runnersDir(HomePath::home() + QLatin1String("/actions-runners"));
    if (!runnersDir.exists())
        return {};
    QSet<QString> slugs;
    QStringList problems;
    // Without QDir::Hidden, entries starting with "." are left out.
    const QStringList entries = runnersDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const std::optional<QString> url
            = runnerGitHubUrl(runnersDir.filePath(entry) + QLatin1String("/.runner"), problems);
        if (!url)
            continue;
        // A runner whose gitHubUrl does not parse as an owner/repo gives no slug and no problem.
        if (const std::optional<QString> slug = GitHubRepositoryResolver::parseOwnerRepo(*url))
            slugs.insert(*slug);
    }
    return Found(sorted(slugs), problems);
}

RunnerRepositoryDiscovery::Found
RunnerRepositoryDiscovery::discoverRunnerInventoryRepoSlugs(const AppConfiguration &configuration)
{
    QSet<QString> candidates;
    for (const QString &path : configuration.repoPaths) {
        // cleanPath drops a trailing slash, so "~/ops/brackenfold/" still has the file name
        // brackenfold and becomes a candidate.
        const QString standardized = QDir::cleanPath(HomePath::expandTilde(path));
        if (QFileInfo(standardized).fileName() == OperationsFolderName)
            candidates.insert(standardized);
    }
    // Every scan directory adds a candidate whether or not the folder exists; a missing inventory
    // reads as nothing. The set merges a folder that is reached both ways.
    for (const QString &directory : configuration.scanDirectories)
        candidates.insert(
            QDir::cleanPath(HomePath::expandTilde(directory) + QLatin1Char('/') + OperationsFolderName));

    QSet<QString> slugs;
    QStringList problems;
    // Candidates are visited in sorted order so the problem lines come out the same each time; a
    // folder whose file cannot be read is skipped.
    for (const QString &folder : sorted(candidates)) {
        const std::optional<QString> text
            = readUtf8(folder + QLatin1Char('/') + InventoryRelativePath, problems);
        if (!text)
            continue;
        for (const QString &slug : parseRunnerInventoryRepoSlugs(*text))
            slugs.insert(slug);
    }
    return Found(sorted(slugs), problems);
}

QStringList RunnerRepositoryDiscovery::parseRunnerInventoryRepoSlugs(const QString &text)
{
    // The text is split on every Unicode line break, not only "\n", so a CR or another separator
    // still starts a new line.
    static const QRegularExpression lineBreaks(
        QStringLiteral("[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    static const QString quotes = QStringLiteral("\"'");
    QSet<QString> slugs;
    const QStringList lines = text.split(lineBreaks, Qt::SkipEmptyParts);
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        // Only lines whose trimmed text starts exactly with "repo:" count; leading indentation is
        // allowed.
        if (!line.startsWith(InventoryLinePrefix))
            continue;
        QString value = line.mid(InventoryLinePrefix.size());
        // Everything from the first "#" is dropped. Example: `repo: "acme/web"  # main` leaves `
        // "acme/web"  `, which trimming and quote removal turn into acme/web.
        const qsizetype comment = value.indexOf(QLatin1Char('#'));
        if (comment >= 0)
            value.truncate(comment);
        value = trimmedOf(value.trimmed(), quotes);
        if (!value.isEmpty())
            slugs.insert(value);
    }
    return sorted(slugs);
}

std::optional<QString> RunnerRepositoryDiscovery::defaultOwnerRepo(const QString &path)
{
    // The default ownerRepo source asks the resolver returned by
    // GitHubRepositoryResolver::shared() for the path's owner/repo.
    return GitHubRepositoryResolver::shared().ownerRepo(path);
}
