/*
 * Builds the "Runner Monitoring" settings card and connects its controls to the scanner's
 * AppConfiguration and to the runner monitor. Each handler follows the same path: copy the
 * configuration, change one field, set the copy back on the scanner, save, then restart or refresh
 * the monitor, and usually re-read every control through syncStateFromConfiguration. The scanner
 * and monitor are held through QPointer, so each handler first checks that they still exist and
 * does nothing when they are gone. Because every show re-reads the configuration, text typed into
 * the slug editor but not saved is replaced the next time the card appears.
 */
#include "views/runners/RunnerSettingsPane.h"

#include "services/runners/RunnerMonitor.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/common/CardFont.h"
#include "views/common/SettingsSwitch.h"
#include "views/runners/RunnerTableOrder.h"
#include "views/settings/SettingsCard.h"
#include "views/settings/SettingsRow.h"
#include "views/settings/SettingsText.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// A function-local static built on first use. The combo rows are added in this order, so an index
// from indexOf is also a combo row.
const QList<int> &RunnerSettingsPane::intervalOptions()
{
    static const QList<int> options { 0, 5, 10, 15, 30, 60 };
    return options;
}

QString RunnerSettingsPane::intervalTitle(int seconds)
{
    // 30 gives "30s"; 0 gives "Off".
    return seconds == 0 ? QStringLiteral("Off") : QString::number(seconds) + QLatin1Char('s');
}

QStringList RunnerSettingsPane::parseRepoSlugs(const QString &text)
{
    QStringList slugs;
    // SkipEmptyParts drops the empty pieces between consecutive newlines, and the trimmed check
    // drops lines of only spaces; trimming also removes a trailing "\r". Example: "a/b\n  \n c/d "
    // gives ["a/b", "c/d"].
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            slugs.append(trimmed);
    }
    return slugs;
}

std::optional<QString> RunnerSettingsPane::summaryText(int online, int busy, int total)
{
    // With no runners the summary is hidden; online and busy are not checked against total.
    if (total == 0)
        return std::nullopt;
    // The arguments fill %1 online, %2 total and %3 busy: 2, 1, 3 gives "Current: 2/3 online · 1
    // busy".
    return QStringLiteral("Current: %1/%2 online \u00B7 %3 busy").arg(online).arg(total).arg(busy);
}

RunnerSettingsPane::RunnerSettingsPane(RepositoryScanner *scanner, RunnerMonitor *runnerMonitor,
                                       QWidget *parent)
    : QWidget(parent)
    , m_scanner(scanner)
    , m_runnerMonitor(runnerMonitor)
{
    setObjectName(QStringLiteral("runnerSettingsPane"));
    // A settings card like the others: same header, row insets and dividers.
    auto *card
        = new SettingsCard(QStringLiteral("Runner Monitoring"),
                           QStringLiteral("Track GitHub self-hosted runner state and local CPU/RAM usage."));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);

    m_enable = new SettingsSwitch(this);
    m_enable->setObjectName(QStringLiteral("runnerMonitoringSwitch"));
    m_enable->setAccessibleName(QStringLiteral("Enable runner monitoring"));
    // Only a starting value: syncStateFromConfiguration sets the stored state each time the card
    // is shown.
    m_enable->setChecked(true);
    connect(m_enable, &SettingsSwitch::clicked, this, &RunnerSettingsPane::setEnabledMonitoring);

    m_interval = new QComboBox(this);
    m_interval->setFixedWidth(140);
    for (int seconds : intervalOptions())
        m_interval->addItem(intervalTitle(seconds), seconds);
    // The default is 10 s, the third option; showing the card replaces it with the stored
    // interval.
    m_interval->setCurrentIndex(int(intervalOptions().indexOf(10)));
    // activated fires only on a user choice, not on the setCurrentIndex done by
    // syncStateFromConfiguration, so syncing never saves. The item data holds the seconds, so
    // "Off" passes 0.
    connect(m_interval, &QComboBox::activated, this,
            [this](int index) { setInterval(m_interval->itemData(index).toInt()); });

    m_prefix = new QLineEdit(this);
    m_prefix->setPlaceholderText(QStringLiteral("prefix"));
    m_prefix->setFixedWidth(240);
    // The filter lets a focus-out apply the prefix; the destructor removes it.
    m_prefix->installEventFilter(this);
    connect(m_prefix, &QLineEdit::returnPressed, this, &RunnerSettingsPane::applyRunnerPrefixIfNeeded);

    card->addContent(settingRow(QStringLiteral("Enable runner monitoring"),
                                QStringLiteral("Show runner panel and periodic refresh"), m_enable));
    card->addContent(SettingsRow::divider());
    card->addContent(settingRow(QStringLiteral("Refresh interval"),
                                QStringLiteral("Runner API polling frequency"), m_interval));
    card->addContent(SettingsRow::divider());
    card->addContent(settingRow(QStringLiteral("Runner name prefix"),
                                QStringLiteral("Optional filter (for example ci-runner-01)"), m_prefix));
    card->addContent(SettingsRow::divider());

    // The slug editor, its buttons and the summary share one group with its own insets instead of
    // a settingRow.
    auto *slugGroup = new QWidget(this);
    auto *slugLayout = new QVBoxLayout(slugGroup);
    slugLayout->setContentsMargins(14, 12, 14, 14);
    slugLayout->setSpacing(6);
    slugLayout->addWidget(SettingsText::label(QStringLiteral("Repository slugs (owner/repo)"),
                                              SettingsText::font(12, QFont::Medium), false, slugGroup));
    m_slugs = new QPlainTextEdit(slugGroup);
    m_slugs->setObjectName(QStringLiteral("runnerSlugEditor"));
    m_slugs->setFont(CardFont::monospaced(13));
    m_slugs->setFixedHeight(90);
    // Tab moves focus out of the editor instead of inserting a tab character.
    m_slugs->setTabChangesFocus(true);
    m_slugs->setStyleSheet(
        QStringLiteral("QPlainTextEdit#runnerSlugEditor { background: rgba(30, 30, 30, 140); "
                       "border: 1px solid rgba(255, 255, 255, 31); border-radius: 7px; "
                       "padding: 8px; }"));
    slugLayout->addWidget(m_slugs);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    m_saveRepos = new QPushButton(QStringLiteral("Save Repos"), slugGroup);
    m_useMonitored = new QPushButton(QStringLiteral("Use Monitored Repos"), slugGroup);
    m_refreshNow = new QPushButton(QStringLiteral("Refresh Now"), slugGroup);
    connect(m_saveRepos, &QPushButton::clicked, this, &RunnerSettingsPane::saveRepos);
    connect(m_useMonitored, &QPushButton::clicked, this, &RunnerSettingsPane::useMonitoredRepos);
    connect(m_refreshNow, &QPushButton::clicked, this, &RunnerSettingsPane::refreshNow);
    buttons->addWidget(m_saveRepos);
    buttons->addWidget(m_useMonitored);
    buttons->addStretch(1);
    buttons->addWidget(m_refreshNow);
    slugLayout->addLayout(buttons);

    // Starts hidden; syncStateFromConfiguration shows it only when there are runners.
    m_summary = SettingsText::label(QString(), CardFont::monospaced(11), true, slugGroup);
    m_summary->setObjectName(QStringLiteral("runnerSummary"));
    m_summary->hide();
    slugLayout->addSpacing(6);
    slugLayout->addWidget(m_summary);
    card->addContent(slugGroup);
}

RunnerSettingsPane::~RunnerSettingsPane()
{
    // The field loses its focus while it goes; that is no edit to apply.
    m_prefix->removeEventFilter(this);
}

QWidget *RunnerSettingsPane::settingRow(const QString &title, const QString &subtitle, QWidget *control)
{
    return SettingsRow::inset(new SettingsRow(title, subtitle, control));
}

void RunnerSettingsPane::showEvent(QShowEvent *event)
{
    // The base handler runs first, then the controls are refreshed from the stored configuration
    // on every show.
    QWidget::showEvent(event);
    syncStateFromConfiguration();
}

bool RunnerSettingsPane::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the prefix field applies it, as Return does.
    if (watched == m_prefix && event->type() == QEvent::FocusOut)
        applyRunnerPrefixIfNeeded();
    // The event is never consumed here, so the field still gets its FocusOut.
    return QWidget::eventFilter(watched, event);
}

void RunnerSettingsPane::syncStateFromConfiguration()
{
    // Without a scanner, the controls keep whatever they showed before.
    if (!m_scanner)
        return;
    const AppConfiguration &configuration = m_scanner->configuration();
    m_enable->setChecked(configuration.showRunnerMonitoring);
    // A stored interval that is not on offer selects no entry.
    m_interval->setCurrentIndex(
        int(intervalOptions().indexOf(int(configuration.runnerRefreshIntervalSeconds))));
    // One slug per line, the same form parseRepoSlugs reads back.
    m_slugs->setPlainText(configuration.runnerRepoSlugs.join(QLatin1Char('\n')));
    m_prefix->setText(configuration.runnerNamePrefix);

    // Without a monitor the list is empty, the total is 0 and the summary is hidden.
    const QList<GitHubRunnerStatus> runners
        = m_runnerMonitor ? m_runnerMonitor->runners() : QList<GitHubRunnerStatus>();
    const std::optional<QString> summary = summaryText(
        RunnerTableOrder::onlineCount(runners), RunnerTableOrder::busyCount(runners), int(runners.size()));
    m_summary->setText(summary.value_or(QString()));
    m_summary->setVisible(summary.has_value());
}

void RunnerSettingsPane::setEnabledMonitoring(bool enabled)
{
    if (!m_scanner)
        return;
    // The configuration is changed on a copy and set back whole before it is saved; the monitor
    // restarts after the save, and the controls are re-read last.
    AppConfiguration configuration = m_scanner->configuration();
    configuration.showRunnerMonitoring = enabled;
    m_scanner->setConfiguration(configuration);
    m_scanner->saveConfiguration();
    restartMonitor();
    syncStateFromConfiguration();
}

void RunnerSettingsPane::setInterval(int seconds)
{
    if (!m_scanner)
        return;
    AppConfiguration configuration = m_scanner->configuration();
    // 0 is stored for "Off". There is no resync here, because the combo already shows the choice.
    configuration.runnerRefreshIntervalSeconds = seconds;
    m_scanner->setConfiguration(configuration);
    m_scanner->saveConfiguration();
    restartMonitor();
}

void RunnerSettingsPane::applyRunnerPrefixIfNeeded()
{
    if (!m_scanner)
        return;
    // Both sides are trimmed before they are compared, so "ci " against a stored "ci" counts as
    // unchanged. In that case nothing is saved or refreshed, which keeps each focus-out from
    // starting a refresh.
    const QString candidate = m_prefix->text().trimmed();
    if (candidate == m_scanner->configuration().runnerNamePrefix.trimmed())
        return;
    AppConfiguration configuration = m_scanner->configuration();
    configuration.runnerNamePrefix = candidate;
    m_scanner->setConfiguration(configuration);
    // The field is given the trimmed text, so it matches what is stored.
    m_prefix->setText(candidate);
    m_scanner->saveConfiguration();
    // A prefix change asks for an immediate refresh instead of restarting the monitor.
    refreshNow();
    syncStateFromConfiguration();
}

void RunnerSettingsPane::saveRepos()
{
    if (!m_scanner)
        return;
    AppConfiguration configuration = m_scanner->configuration();
    // Slugs are taken as typed, one per line, with no format check.
    configuration.runnerRepoSlugs = parseRepoSlugs(m_slugs->toPlainText());
    m_scanner->setConfiguration(configuration);
    m_scanner->saveConfiguration();
    restartMonitor();
    syncStateFromConfiguration();
}

void RunnerSettingsPane::useMonitoredRepos()
{
    if (!m_scanner)
        return;
    AppConfiguration configuration = m_scanner->configuration();
    // An empty slug list is stored. Unlike saveRepos, the controls are re-read before the restart,
    // so the editor empties first.
    configuration.runnerRepoSlugs.clear();
    m_scanner->setConfiguration(configuration);
    m_scanner->saveConfiguration();
    syncStateFromConfiguration();
    restartMonitor();
}

void RunnerSettingsPane::refreshNow()
{
    // Without a monitor nothing happens; with one, the refresh is called with true.
    if (m_runnerMonitor)
        m_runnerMonitor->refreshNow(true);
}

void RunnerSettingsPane::restartMonitor()
{
    if (m_runnerMonitor)
        m_runnerMonitor->restartMonitoring();
}
