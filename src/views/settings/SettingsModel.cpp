/*
 * Holds the settings window's state and turns each action into a change of the scanner's
 * configuration. Configuration changes go through writeConfiguration, which edits a copy of the
 * live configuration, hands it back to the scanner and saves it; each action then starts only the
 * follow-up its field needs. Repository adds are answered by the scanner through callbacks that
 * update the listed paths and messages. Discovery walks run on the unreadable-folder watch's
 * runner and carry a generation, so only the latest result is applied. Once a folder a walk could
 * not read becomes readable, the saved directories are walked again with the selection kept.
 */
#include "views/settings/SettingsModel.h"

#include "models/HomePath.h"
#include "services/core/RepositoryDiscovery.h"
#include "services/core/RepositoryIdentities.h"
#include "services/core/UnreadableFolderWatch.h"
#include "services/github/BridgeUrlPolicy.h"
#include "services/scanning/RepositoryScanner.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace {

// Tabs and space separators; line breaks separate lines and are never trimmed here.
bool isBlank(QChar c)
{
    // A tab is a control character rather than a space separator, so it is tested on its own. A
    // carriage return is neither, so it counts as text here.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // A line of blanks only moves begin up to end, so the second loop never runs and the result is
    // empty.
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

// The watch is a child of this model and is deleted with it.
SettingsModel::SettingsModel(RepositoryScanner *scanner, GitHubBridgeCredentialStore credentialStore,
                             QObject *parent)
    : QObject(parent)
    , m_scanner(scanner)
    , m_credentialStore(std::move(credentialStore))
    , m_unreadableFolders(new UnreadableFolderWatch(this))
{
    // The walk as last saved, so repositories ignored since are not offered again.
    connect(m_unreadableFolders, &UnreadableFolderWatch::readable, this, [this] {
        // The configuration is read when the signal fires, so a walk reruns with the directories
        // saved at that moment. The true argument keeps the rows and their selection.
        const AppConfiguration &configuration = m_scanner->configuration();
        walk(configuration.scanDirectories, configuration.discoveryIgnorePaths, true);
    });
}

SettingsModel::~SettingsModel()
{
    // A walk still running finishes on its own; its result is dropped.
    m_alive->store(false);
}

// The stored token is never copied into the state, only whether a non-empty one exists. A missing
// URL or token reads as empty.
void SettingsModel::syncStateFromConfiguration()
{
    const AppConfiguration &configuration = m_scanner->configuration();
    m_state.configuredRepoPaths = configuration.repoPaths;
    m_state.repositoryAddMessage.clear();
    m_state.discoveryAddMessages.clear();
    m_state.scanDirsText = configuration.scanDirectories.join(QLatin1Char('\n'));
    m_state.ignorePathsText = configuration.discoveryIgnorePaths.join(QLatin1Char('\n'));
    m_state.showRemoteBranches = configuration.showRemoteBranches;
    m_state.showTags = configuration.showTags;
    m_state.showIssues = configuration.showIssues;
    m_state.keepAwakeOnLaunch = configuration.keepAwakeOnLaunch;
    m_state.gitHubBridgeMonitoringEnabled = configuration.gitHubBridgeMonitoringEnabled;
    m_state.gitHubBridgeURLText
        = m_credentialStore.read(GitHubBridgeCredentialStore::kUrlAccount).value_or(QString());
    m_state.gitHubBridgeHasStoredToken
        = !m_credentialStore.read(GitHubBridgeCredentialStore::kTokenAccount).value_or(QString()).isEmpty();
    m_state.gitHubBridgeTokenText.clear();
    m_state.gitHubBridgeValidationMessage.clear();
    m_state.scanIntervalMinutes = configuration.scanIntervalMinutes;
    m_state.appMode = configuration.appMode;
    m_state.appBackdropOpacity = configuration.appBackdropOpacity;
    m_state.popoverBackdropOpacity = configuration.popoverBackdropOpacity;
}

// The change is made on a copy, and the scanner takes it back whole. Each call therefore saves the
// complete configuration, not just the one field.
void SettingsModel::writeConfiguration(const std::function<void(AppConfiguration &)> &change)
{
    AppConfiguration configuration = m_scanner->configuration();
    change(configuration);
    m_scanner->setConfiguration(configuration);
    m_scanner->saveConfiguration();
}

// MARK: - Repositories

void SettingsModel::addCustomPath()
{
    // Blanks around a pasted path are never part of it, and blanks alone name nothing.
    const QString typed = m_state.customPath.trimmed();
    // Returning before the clear below leaves a blanks-only entry in the field.
    if (typed.isEmpty())
        return;
    // The expanded path is captured by value, because the field is emptied before the scanner
    // answers.
    const QString path = HomePath::expandTilde(typed);
    // Emptied at once, also when the path turns out to be monitored already: the message names
    // the path, and the next one typed would otherwise be appended to it.
    m_state.customPath.clear();
    // The callback gets the path the repository is already configured under, or nothing when the
    // add went through.
    m_scanner->addRepo(path, this, [this, path](const std::optional<QString> &configured) {
        if (configured) {
            m_state.repositoryAddMessage = alreadyMonitoredMessage(*configured);
        } else {
            m_state.repositoryAddMessage.clear();
            // The scanner keeps the path in its clean form; the list shows the same.
            const QString stored = RepositoryIdentities::spelledKey(path);
            // Only checking before appending keeps a path that the list already shows from
            // appearing twice.
            if (!m_state.configuredRepoPaths.contains(stored))
                m_state.configuredRepoPaths.append(stored);
        }
        // The signal is emitted in both branches, so a view waiting for the answer always gets
        // one.
        Q_EMIT repositoryAddFinished();
    });
}

QString SettingsModel::alreadyMonitoredMessage(const QString &configuredPath)
{
    // The configured path is shortened for display, for example /home/me/code/foo becomes
    // ~/code/foo.
    return tr("Already monitored as %1").arg(HomePath::abbreviate(configuredPath));
}

void SettingsModel::removeRepo(const QString &path)
{
    // The scanner removes every spelling of `path` ("~/x", "/home/me/x/"), but keeps a link to
    // the same folder, which would go on being monitored. So the row a repository is monitored
    // under stands for the repository, every stored path to it goes; a later path goes alone.
    const QStringList stored = m_scanner->configuration().repoPaths;
    // find returns the stored path the repository is monitored under. For example, with ["/a/x",
    // "/b/link-to-x"] both naming one folder, removing "/a/x" takes the first branch and drops
    // both. Removing "/b/link-to-x" takes the else branch and drops only that entry.
    if (RepositoryIdentities(stored).find(path) == path) {
        const QString identity = RepositoryIdentities::key(path);
        QStringList kept = stored;
        kept.removeIf([&](const QString &entry) {
            // The path itself is kept here, so that removeRepoByPath below removes it together
            // with its other spellings.
            return entry != path && RepositoryIdentities::key(entry) == identity;
        });
        // The file is written only when another path to the repository was dropped.
        if (kept.size() != stored.size())
            writeConfiguration([&kept](AppConfiguration &c) { c.repoPaths = kept; });
        // The scanner forgets what it kept of the repository and scans again.
        m_scanner->removeRepoByPath(path);
    } else {
        // removeAll matches exact strings only, so other spellings of the same folder stay.
        writeConfiguration([&path](AppConfiguration &c) { c.repoPaths.removeAll(path); });
    }
    // The list shows what the file holds.
    m_state.configuredRepoPaths = m_scanner->configuration().repoPaths;
}

// MARK: - GitHub bridge

bool SettingsModel::isAllowedGitHubBridgeURL(const QString &text)
{
    // The same rule and the same parsing as the client and the credential store.
    return BridgeUrlPolicy::isAllowed(QUrl(text, QUrl::StrictMode));
}

// Bridge monitoring is restarted after the save, so it starts from the new switch value.
void SettingsModel::setBridgeMonitoringEnabled(bool enabled)
{
    m_state.gitHubBridgeMonitoringEnabled = enabled;
    writeConfiguration([enabled](AppConfiguration &c) { c.gitHubBridgeMonitoringEnabled = enabled; });
    m_scanner->restartBridgeMonitoring();
}

bool SettingsModel::saveGitHubBridgeCredentials()
{
    // QString::trimmed also strips line breaks, so a URL or token pasted with a trailing newline
    // is stored without it.
    const QString url = m_state.gitHubBridgeURLText.trimmed();
    const QString token = m_state.gitHubBridgeTokenText.trimmed();
    // Nothing is written to the store when the URL is rejected.
    if (!isAllowedGitHubBridgeURL(url)) {
        m_state.gitHubBridgeValidationMessage
            = tr("Use HTTPS for the bridge URL. HTTP is only allowed for localhost.");
        return false;
    }
    // A store that keeps nothing leaves both fields as typed, so nothing is lost.
    QString error;
    // The URL is stored first; if that fails, the token is not tried. If the token fails after the
    // URL was stored, the URL stays stored and false is returned with the token's error.
    const bool stored = m_credentialStore.upsert(GitHubBridgeCredentialStore::kUrlAccount, url, &error)
        // An empty field keeps the stored token.
        && (token.isEmpty()
            || m_credentialStore.upsert(GitHubBridgeCredentialStore::kTokenAccount, token, &error));
    if (!stored) {
        m_state.gitHubBridgeValidationMessage = tr("Could not store the credentials: %1").arg(error);
        return false;
    }
    // The field shows the trimmed URL that was stored.
    m_state.gitHubBridgeURLText = url;
    m_state.gitHubBridgeTokenText.clear();
    m_state.gitHubBridgeValidationMessage.clear();
    // This is read back from the store rather than assumed. An empty token field therefore still
    // reports a token stored earlier.
    m_state.gitHubBridgeHasStoredToken
        = !m_credentialStore.read(GitHubBridgeCredentialStore::kTokenAccount).value_or(QString()).isEmpty();
    m_scanner->restartBridgeMonitoring();
    return true;
}

void SettingsModel::clearGitHubBridgeCredentials()
{
    // The switch in the configuration is left as it is; only the credentials and their fields are
    // emptied.
    m_credentialStore.remove(GitHubBridgeCredentialStore::kUrlAccount);
    m_credentialStore.remove(GitHubBridgeCredentialStore::kTokenAccount);
    m_state.gitHubBridgeURLText.clear();
    m_state.gitHubBridgeTokenText.clear();
    m_state.gitHubBridgeHasStoredToken = false;
    m_scanner->restartBridgeMonitoring();
}

// MARK: - Discovery

QStringList SettingsModel::parseMultilinePaths(const QString &text)
{
    // For example, "  ~/code\n\n\t/srv/git \n" gives [home + "/code", "/srv/git"]. Empty lines are
    // skipped by the split, blanks-only lines by the check below, and duplicates are kept.
    QStringList paths;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QString trimmed = trimmedBlanks(line);
        if (!trimmed.isEmpty())
            paths.append(HomePath::expandTilde(trimmed));
    }
    return paths;
}

void SettingsModel::discoverRepos()
{
    // Both lists are saved before the walk, even when they are empty. The false argument starts
    // the rows afresh, with nothing selected.
    const QStringList scanDirectories = parseMultilinePaths(m_state.scanDirsText);
    const QStringList ignorePaths = parseMultilinePaths(m_state.ignorePathsText);
    m_state.discoveryAddMessages.clear();
    writeConfiguration([&](AppConfiguration &c) {
        c.scanDirectories = scanDirectories;
        c.discoveryIgnorePaths = ignorePaths;
    });
    walk(scanDirectories, ignorePaths, false);
}

void SettingsModel::setDiscoveryRunner(std::function<void(std::function<void()>)> runner)
{
    // The walk fetches its runner from the same watch, so walks and the looks at unreadable
    // folders share this one runner.
    m_unreadableFolders->setRunner(std::move(runner));
}

void SettingsModel::walk(const QStringList &scanDirectories, const QStringList &ignorePaths,
                         bool keepSelection)
{
    // The configured paths are copied, because the background task must not read the state.
    const QStringList configured = m_state.configuredRepoPaths;
    // Each walk gets a new number. If walk 5 is still running when walk 6 starts, walk 5's result
    // is dropped on arrival.
    const quint64 generation = ++m_state.discoveryScanGeneration;
    m_state.isDiscoveryScanInProgress = true;
    Q_EMIT discoveryStateChanged();

    // The copied token goes with the work, so a result arriving after the model is gone is not
    // applied.
    const BackgroundTasks::AliveToken alive = m_alive;
    m_unreadableFolders->runner()([this, alive, generation, scanDirectories, ignorePaths, configured,
                                   keepSelection] {
        // Whatever path leads to a monitored repository, it is not offered again.
        const RepositoryIdentities monitored(configured);
        const RepositoryDiscovery::Discovery discovery
            = RepositoryDiscovery::discover(scanDirectories, ignorePaths);
        QStringList found = discovery.repositories;
        // Identity matching drops a found repository even when it was configured under another
        // spelling or through a link.
        found.removeIf([&](const QString &path) { return monitored.contains(path); });
        const QStringList missing = RepositoryDiscovery::missingDirectories(scanDirectories);
        const QStringList unreadable = discovery.unreadableDirectories;
        // The scan directories are normalized here, while the missing and unreadable lists are
        // removed as given. Those lists must therefore come back in the same normalized form to
        // match.
        QSet<QString> walked;
        for (const QString &directory : scanDirectories)
            walked.insert(RepositoryDiscovery::normalizePath(directory));
        for (const QString &directory : missing + unreadable)
            walked.remove(directory);
        // For example, scanning ["/home/me/code", "/gone"] with "/gone" missing leaves one
        // directory walked, so this is true. It is false only when every scan directory was
        // missing or unreadable.
        const bool walkedADirectory = !walked.isEmpty();
        // The result is applied on the main thread, where the state is kept.
        BackgroundTasks::postToMainThread(
            alive, [this, generation, found, missing, unreadable, walkedADirectory, keepSelection] {
                applyDiscoveryResult(generation, found, missing, unreadable, walkedADirectory, keepSelection);
            });
    });
}

void SettingsModel::applyDiscoveryResult(quint64 generation, const QStringList &found,
                                         const QStringList &missing, const QStringList &unreadable,
                                         bool walkedADirectory, bool keepSelection)
{
    // A newer walk has started since: its result is the one to show.
    if (generation != m_state.discoveryScanGeneration)
        return;
    // Without keepSelection the map stays empty, so every row is created anew and unselected.
    QHash<QString, SettingsDiscoveredRepo> shown;
    if (keepSelection) {
        for (const SettingsDiscoveredRepo &row : std::as_const(m_state.discoveredRepos))
            shown.insert(row.path, row);
    }
    QList<SettingsDiscoveredRepo> rows;
    for (const QString &path : found) {
        const auto kept = shown.constFind(path);
        // A row found again keeps its id and selection. A new one gets the next id from a counter
        // that only grows, so ids are never reused. For example, a kept /a with id 3 stays 3,
        // while a new /b gets the next number. Rows not found again are dropped.
        rows.append(kept != shown.cend()
                        ? *kept
                        : SettingsDiscoveredRepo { ++m_nextRowId, path, QFileInfo(path).fileName(), false });
    }
    m_state.discoveredRepos = rows;
    m_state.discoveryMissingDirectories = missing;
    m_state.discoveryUnreadableDirectories = unreadable;
    m_state.discoveryWalkedADirectory = walkedADirectory;
    m_state.hasDiscovered = true;
    m_state.isDiscoveryScanInProgress = false;
    // Looked at again once one of them can be read.
    m_unreadableFolders->watch(unreadable);
    // The state change is signalled before the finish, so listeners of either see the applied
    // result.
    Q_EMIT discoveryStateChanged();
    Q_EMIT discoveryFinished();
}

// An unknown id changes nothing, and no signal is emitted for a selection change.
void SettingsModel::setDiscoveredRepoSelected(quint64 id, bool selected)
{
    for (SettingsDiscoveredRepo &row : m_state.discoveredRepos) {
        if (row.id == id)
            row.isSelected = selected;
    }
}

bool SettingsModel::hasSelectedDiscoveredRepos() const
{
    return std::any_of(m_state.discoveredRepos.cbegin(), m_state.discoveredRepos.cend(),
                       [](const SettingsDiscoveredRepo &row) { return row.isSelected; });
}

void SettingsModel::addSelectedRepos()
{
    QStringList selected;
    for (const SettingsDiscoveredRepo &row : std::as_const(m_state.discoveredRepos)) {
        if (row.isSelected)
            selected.append(row.path);
    }
    if (selected.isEmpty())
        return;
    // A repository added by another path since the walk stays as it is configured.
    m_state.discoveryAddMessages.clear();
    // The selected rows leave the list before the scanner answers, so they cannot be added twice
    // meanwhile.
    m_state.discoveredRepos.removeIf([](const SettingsDiscoveredRepo &row) { return row.isSelected; });
    Q_EMIT discoveryStateChanged();
    m_scanner->addRepos(selected, this, [this, selected](const QList<std::optional<QString>> &configuredAs) {
        QStringList paths = m_state.configuredRepoPaths;
        // configuredAs is read by index alongside selected, so it needs one entry per selected
        // path, in the same order.
        for (qsizetype i = 0; i < selected.size(); ++i) {
            if (configuredAs.at(i))
                m_state.discoveryAddMessages.append(alreadyMonitoredMessage(*configuredAs.at(i)));
            else
                paths.append(selected.at(i));
        }
        // The list is kept without duplicates and sorted, whatever order the paths were added in.
        paths.removeDuplicates();
        std::sort(paths.begin(), paths.end());
        m_state.configuredRepoPaths = paths;
        Q_EMIT discoveryStateChanged();
        Q_EMIT repositoryAddFinished();
    });
}

void SettingsModel::ignoreSelectedRepos()
{
    QStringList selected;
    for (const SettingsDiscoveredRepo &row : std::as_const(m_state.discoveredRepos)) {
        if (row.isSelected)
            selected.append(row.path);
    }
    if (selected.isEmpty())
        return;
    // The ignore text is re-parsed, so rewriting it below also drops blank lines and expands
    // tildes in what the user typed.
    QStringList ignorePaths = parseMultilinePaths(m_state.ignorePathsText);
    for (const QString &path : std::as_const(selected)) {
        if (!ignorePaths.contains(path))
            ignorePaths.append(path);
    }
    m_state.ignorePathsText = ignorePaths.join(QLatin1Char('\n'));
    writeConfiguration([&](AppConfiguration &c) { c.discoveryIgnorePaths = ignorePaths; });
    // The remaining rows stay as they are; no new walk is started.
    m_state.discoveredRepos.removeIf([](const SettingsDiscoveredRepo &row) { return row.isSelected; });
    Q_EMIT discoveryStateChanged();
}

// MARK: - Display

void SettingsModel::setShowRemoteBranches(bool value)
{
    m_state.showRemoteBranches = value;
    writeConfiguration([value](AppConfiguration &c) { c.showRemoteBranches = value; });
}

void SettingsModel::setShowTags(bool value)
{
    m_state.showTags = value;
    writeConfiguration([value](AppConfiguration &c) { c.showTags = value; });
}

void SettingsModel::setShowIssues(bool value)
{
    m_state.showIssues = value;
    writeConfiguration([value](AppConfiguration &c) { c.showIssues = value; });
    // Issue monitoring is refreshed only after the save, so it sees the new value.
    m_scanner->refreshIssueMonitoring();
}

void SettingsModel::setScanIntervalMinutes(qint64 minutes)
{
    m_state.scanIntervalMinutes = minutes;
    writeConfiguration([minutes](AppConfiguration &c) { c.scanIntervalMinutes = minutes; });
    // The minutes are stored as given, then the periodic scan is restarted on them.
    m_scanner->startPeriodicScan();
}

void SettingsModel::setAppMode(AppConfiguration::AppMode mode)
{
    m_state.appMode = mode;
    writeConfiguration([mode](AppConfiguration &c) { c.appMode = mode; });
    // Only stored for the next start; observers render the stored choice again.
    Q_EMIT m_scanner->changed();
}

void SettingsModel::setKeepAwakeOnLaunch(bool value)
{
    m_state.keepAwakeOnLaunch = value;
    writeConfiguration([value](AppConfiguration &c) { c.keepAwakeOnLaunch = value; });
}

void SettingsModel::setAppBackdropOpacity(double value)
{
    // Out-of-range values are pinned to the ends: 1.3 is stored as 1.0, and -0.2 as 0.0.
    const double clamped = std::clamp(value, 0.0, 1.0);
    m_state.appBackdropOpacity = clamped;
    writeConfiguration([clamped](AppConfiguration &c) { c.appBackdropOpacity = clamped; });
    // Views listening to the scanner redraw with the new tint.
    Q_EMIT m_scanner->changed();
}

void SettingsModel::setPopoverBackdropOpacity(double value)
{
    const double clamped = std::clamp(value, 0.0, 1.0);
    m_state.popoverBackdropOpacity = clamped;
    writeConfiguration([clamped](AppConfiguration &c) { c.popoverBackdropOpacity = clamped; });
    Q_EMIT m_scanner->changed();
}
