/*
 * Holds the configured repository paths and the key of each, found by background look-ups that
 * each carry a generation number; the monitored list is derived from these keys. Only the newest
 * generation's result is applied, and it runs the actions queued by runAfterLookUp before it emits
 * the change signals. New-path checks are queued and run one at a time on a background thread,
 * against copies of the configured list and keys. The shared alive flag is cleared in the
 * destructor, and the background work checks it or passes it on when posting back.
 */
#include "services/scanning/MonitoredRepositoryPaths.h"

#include "services/core/RepositoryIdentities.h"
#include "services/scanning/TimerInterval.h"

#include <QTimer>

MonitoredRepositoryPaths::MonitoredRepositoryPaths(const QStringList &configuredPaths, QObject *parent,
                                                   KeyLookUp lookUp)
    : QObject(parent)
    , m_lookUp(lookUp ? std::move(lookUp) : KeyLookUp(&RepositoryIdentities::key))
{
    setConfiguredPaths(configuredPaths);
}

MonitoredRepositoryPaths::~MonitoredRepositoryPaths()
{
    m_alive->store(false);
}

void MonitoredRepositoryPaths::setConfiguredPaths(const QStringList &paths)
{
    // The constructor's call, at generation 0, always starts a look-up, even for an empty list.
    // Later calls with an equal list do nothing.
    if (m_generation > 0 && paths == m_configured)
        return;
    m_configured = paths;
    // m_paths is recomputed at once from the previous look-up's keys, which may cover only part of
    // the new list.
    m_paths = RepositoryIdentities::firstOfEach(paths, m_keys);
    startLookUp();
}

void MonitoredRepositoryPaths::checkNewPaths(const QStringList &paths, CheckDone done)
{
    m_checks.append({ paths, std::move(done) });
    startNextCheck();
}

void MonitoredRepositoryPaths::startNextCheck()
{
    if (m_checking || m_checks.isEmpty())
        return;
    // m_checking is cleared only on the main thread, once the answer is posted, so two checks
    // never run at once.
    m_checking = true;
    const Check check = m_checks.takeFirst();
    const BackgroundTasks::AliveToken alive = m_alive;
    // The configured list, the keys and the look-up function are captured by value, so changes
    // made on the main thread during the check do not reach it.
    BackgroundTasks::run([this, alive, check, configured = m_configured, keys = m_keys, lookUp = m_lookUp] {
        bool stale = false;
        const QList<std::optional<QString>> answers
            = configuredPathsLeadingTo(check.paths, configured, keys, lookUp, &stale);
        BackgroundTasks::postToMainThread(alive, [this, done = check.done, answers, stale] {
            m_checking = false;
            // Read before done runs, because done may set other paths and so start a newer
            // look-up.
            const int generation = m_generation;
            done(answers);
            // A folder moved or replaced since the last look-up: what the list says of it is
            // told anew, unless the answer changed the paths and started a look-up already.
            if (stale && generation == m_generation)
                startLookUp();
            startNextCheck();
        });
    });
}

QList<std::optional<QString>>
MonitoredRepositoryPaths::configuredPathsLeadingTo(const QStringList &paths, const QStringList &configured,
                                                   const QHash<QString, QString> &lastKeys,
                                                   const KeyLookUp &lookUp, bool *lastKeysWereStale)
{
    // Configured paths by spelling, and by the folder the last look-up found them to be, in
    // configuration order. One whose folder was not found then (missing, or configured since)
    // may lead anywhere now.
    QStringList all = configured;
    // all grows by each path that matches nothing, so a later path of the same call can lead to an
    // earlier one. Indices below configured.size() are configured paths.
    QHash<QString, qsizetype> firstBySpelling;
    QHash<QString, QList<qsizetype>> byLastKey;
    QList<qsizetype> unknown;
    // Caches fresh keys by index, so each entry is looked at at most once per call.
    QHash<qsizetype, QString> keysNow;
    const auto keyNow = [&](qsizetype index) {
        auto found = keysNow.constFind(index);
        if (found == keysNow.cend())
            found = keysNow.insert(index, lookUp(all.at(index)));
        return *found;
    };
    const auto enter = [&](qsizetype index, const std::optional<QString> &key) {
        const QString spelled = RepositoryIdentities::spelledKey(all.at(index));
        // value(spelled, index) keeps the earliest index for each spelling.
        firstBySpelling.insert(spelled, firstBySpelling.value(spelled, index));
        // A key equal to its spelling marks a path that could not be looked at. Like a missing
        // key, it puts the index on the unknown list, which is tried for every path.
        if (key && *key != spelled)
            byLastKey[*key].append(index);
        else
            unknown.append(index);
    };
    for (qsizetype i = 0; i < all.size(); ++i) {
        const auto key = lastKeys.constFind(all.at(i));
        enter(i, key != lastKeys.cend() ? std::optional<QString>(*key) : std::nullopt);
    }

    QList<std::optional<QString>> answers;
    for (const QString &path : paths) {
        const QString spelled = RepositoryIdentities::spelledKey(path);
        // The spelling match, if any, is an upper bound: only earlier candidates can replace it.
        qsizetype match = firstBySpelling.value(spelled, -1);
        const QString key = lookUp(path);
        // A path that cannot be looked at leads where its spelling does, and nowhere else.
        if (key != spelled) {
            // The candidates are the indices whose last key equals this key, then all unknown
            // ones. The loop ends on the smallest index whose fresh key equals the path's key.
            // Example: configured [A, B] with last keys k1 and k2, and path P with key k2: the
            // candidates are [1], and keyNow(1) = k2 gives B. Had B been moved (fresh key k3), the
            // last keys are marked stale and P matches nothing.
            const QList<qsizetype> candidates = byLastKey.value(key) + unknown;
            for (const qsizetype index : candidates) {
                if (match >= 0 && index > match)
                    continue;
                const QString now = keyNow(index);
                const auto last = lastKeys.constFind(all.at(index));
                // Only a configured path whose fresh key differs from its last key marks the last
                // keys stale.
                if (lastKeysWereStale && index < configured.size() && last != lastKeys.cend() && *last != now)
                    *lastKeysWereStale = true;
                if (now == key)
                    match = index;
            }
        }
        if (match >= 0) {
            answers.append(all.at(match));
            continue;
        }
        // An unmatched path answers nullopt and joins all with its fresh key, so later paths can
        // match it.
        answers.append(std::nullopt);
        all.append(path);
        keysNow.insert(all.size() - 1, key);
        enter(all.size() - 1, key);
    }
    return answers;
}

// Each configured path is matched first by spelling to a monitored path, then by its last key. A
// path that matches neither is left out of the answer, and duplicate configured entries are
// answered once.
QHash<QString, QString> MonitoredRepositoryPaths::monitoredAs() const
{
    QHash<QString, QString> bySpelling;
    QHash<QString, QString> byKey;
    for (const QString &monitored : m_paths) {
        const QString spelled = RepositoryIdentities::spelledKey(monitored);
        if (!bySpelling.contains(spelled))
            bySpelling.insert(spelled, monitored);
        // A monitored path with no looked-up key is indexed under its spelling, the same fallback
        // used for configured paths below.
        const QString key = m_keys.value(monitored, spelled);
        if (!byKey.contains(key))
            byKey.insert(key, monitored);
    }
    QHash<QString, QString> answers;
    answers.reserve(m_configured.size());
    for (const QString &configured : m_configured) {
        if (answers.contains(configured))
            continue;
        const QString spelled = RepositoryIdentities::spelledKey(configured);
        QString monitored = bySpelling.value(spelled);
        if (monitored.isEmpty())
            monitored = byKey.value(m_keys.value(configured, spelled));
        if (!monitored.isEmpty())
            answers.insert(configured, monitored);
    }
    return answers;
}

void MonitoredRepositoryPaths::lookUpAgain()
{
    startLookUp();
}

bool MonitoredRepositoryPaths::runAfterLookUp(double maxWaitSeconds, std::function<void()> action)
{
    if (!m_lookingUp)
        return false;
    // If the timer fires first, the entry is taken out before its action runs, so the look-up's
    // return cannot run it again. If the look-up returns first, runWaitingActions deletes the
    // timer, so it never fires.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        for (qsizetype i = 0; i < m_waiting.size(); ++i) {
            if (m_waiting.at(i).timer != timer)
                continue;
            const std::function<void()> action = m_waiting.takeAt(i).action;
            timer->deleteLater();
            action();
            return;
        }
    });
    m_waiting.append({ std::move(action), timer });
    timer->start(TimerInterval::milliseconds(maxWaitSeconds));
    return true;
}

void MonitoredRepositoryPaths::startLookUp()
{
    // Each look-up takes a new generation, so applyLookUp discards the results of earlier look-ups
    // that are still running.
    const int generation = ++m_generation;
    m_lookingUp = true;
    const BackgroundTasks::AliveToken alive = m_alive;
    BackgroundTasks::run([this, alive, lookUp = m_lookUp, generation, paths = m_configured] {
        QHash<QString, QString> keys;
        for (const QString &path : paths) {
            // Checked between paths, so a destroyed object stops the loop before the next look-up
            // and nothing is posted.
            if (!alive->load())
                return;
            keys.insert(path, lookUp(path));
        }
        BackgroundTasks::postToMainThread(alive, [this, generation, keys] { applyLookUp(generation, keys); });
    });
}

void MonitoredRepositoryPaths::applyLookUp(int generation, const QHash<QString, QString> &keys)
{
    // A newer list is being looked up: this one's keys say nothing about it.
    if (generation != m_generation)
        return;
    m_lookingUp = false;
    // Changed keys alone still emit identitiesChanged, because monitoredAs() reads the keys even
    // when the monitored list stays the same.
    const bool keysChanged = keys != m_keys;
    m_keys = keys;
    const QStringList paths = RepositoryIdentities::firstOfEach(m_configured, m_keys);
    const bool changed = paths != m_paths;
    m_paths = paths;
    runWaitingActions();
    if (changed)
        Q_EMIT pathsChanged();
    if (changed || keysChanged)
        Q_EMIT identitiesChanged();
}

void MonitoredRepositoryPaths::runWaitingActions()
{
    // The list is swapped out before any action runs, so an action that touches the waits does not
    // alter the list being walked.
    const QList<Waiting> waiting = std::exchange(m_waiting, {});
    for (const Waiting &entry : waiting) {
        // Deleting the timer drops its pending timeout, so each action runs once.
        delete entry.timer;
        entry.action();
    }
}
