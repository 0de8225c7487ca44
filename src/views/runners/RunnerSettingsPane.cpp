#include "views/runners/RunnerSettingsPane.h"

#include "services/runners/RunnerMonitor.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/common/CardFont.h"
#include "views/common/QuorvaneAppearance.h"
#include "views/common/SettingsSwitch.h"
#include "views/common/StatusColors.h"
#include "views/runners/RunnerTableOrder.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int inset = 14;

QLabel *label(const QString &text, int size, QFont::Weight weight, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(CardFont::system(size, weight));
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, StatusColors::secondaryLabel());
        label->setPalette(palette);
    }
    return label;
}

// A thin rule between rows, inset on the leading side.
QWidget *rowDivider(QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(inset, 0, 0, 0);
    auto *line = new QFrame(holder);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 28); border: none;"));
    layout->addWidget(line);
    return holder;
}

// The dark-appearance control background.
QColor controlBackground()
{
    return QColor(30, 30, 30);
}

} // namespace

const QList<int> &RunnerSettingsPane::intervalOptions()
{
    static const QList<int> options { 0, 5, 10, 15, 30, 60 };
    return options;
}

QString RunnerSettingsPane::intervalTitle(int seconds)
{
    return seconds == 0 ? QStringLiteral("Off") : QString::number(seconds) + QLatin1Char('s');
}

QStringList RunnerSettingsPane::parseRepoSlugs(const QString &text)
{
    QStringList slugs;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            slugs.append(trimmed);
    }
    return slugs;
}

std::optional<QString> RunnerSettingsPane::summaryText(int online, int busy, int total)
{
    if (total == 0)
        return std::nullopt;
    return QStringLiteral("Current: %1/%2 online \u00B7 %3 busy").arg(online).arg(total).arg(busy);
}

RunnerSettingsPane::RunnerSettingsPane(RepositoryScanner *scanner, RunnerMonitor *runnerMonitor,
                                       QWidget *parent)
    : QWidget(parent)
    , m_scanner(scanner)
    , m_runnerMonitor(runnerMonitor)
{
    setObjectName(QStringLiteral("runnerSettingsPane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(12);
    layout->addWidget(label(QStringLiteral("Runner Monitoring"), 14, QFont::DemiBold, false, this));
    layout->addWidget(label(QStringLiteral("Track GitHub self-hosted runner state and local CPU/RAM usage."),
                            12, QFont::Normal, true, this));

    m_enable = new SettingsSwitch(this);
    m_enable->setObjectName(QStringLiteral("runnerMonitoringSwitch"));
    m_enable->setAccessibleName(QStringLiteral("Enable runner monitoring"));
    m_enable->setChecked(true);
    connect(m_enable, &SettingsSwitch::clicked, this, &RunnerSettingsPane::setEnabledMonitoring);

    m_interval = new QComboBox(this);
    m_interval->setFixedWidth(140);
    for (int seconds : intervalOptions())
        m_interval->addItem(intervalTitle(seconds), seconds);
    m_interval->setCurrentIndex(int(intervalOptions().indexOf(10)));
    connect(m_interval, &QComboBox::activated, this,
            [this](int index) { setInterval(m_interval->itemData(index).toInt()); });

    m_prefix = new QLineEdit(this);
    m_prefix->setPlaceholderText(QStringLiteral("prefix"));
    m_prefix->setFixedWidth(240);
    m_prefix->installEventFilter(this);
    connect(m_prefix, &QLineEdit::returnPressed, this, &RunnerSettingsPane::applyRunnerPrefixIfNeeded);

    auto *rows = new QWidget(this);
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    rowsLayout->addWidget(settingRow(QStringLiteral("Enable runner monitoring"),
                                     QStringLiteral("Show runner panel and periodic refresh"), m_enable));
    rowsLayout->addWidget(rowDivider(rows));
    rowsLayout->addWidget(settingRow(QStringLiteral("Refresh interval"),
                                     QStringLiteral("Runner API polling frequency"), m_interval));
    rowsLayout->addWidget(rowDivider(rows));
    rowsLayout->addWidget(settingRow(QStringLiteral("Runner name prefix"),
                                     QStringLiteral("Optional filter (for example ci-runner-01)"), m_prefix));
    layout->addWidget(rows);

    auto *slugGroup = new QWidget(this);
    auto *slugLayout = new QVBoxLayout(slugGroup);
    slugLayout->setContentsMargins(0, 0, 0, 0);
    slugLayout->setSpacing(6);
    slugLayout->addWidget(
        label(QStringLiteral("Repository slugs (owner/repo)"), 12, QFont::Medium, false, slugGroup));
    m_slugs = new QPlainTextEdit(slugGroup);
    m_slugs->setObjectName(QStringLiteral("runnerSlugEditor"));
    m_slugs->setFont(CardFont::monospaced(13));
    m_slugs->setFixedHeight(90);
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
    layout->addWidget(slugGroup);

    m_summary = label(QString(), 11, QFont::Normal, true, this);
    m_summary->setFont(CardFont::monospaced(11));
    m_summary->setObjectName(QStringLiteral("runnerSummary"));
    m_summary->hide();
    layout->addWidget(m_summary);
}

RunnerSettingsPane::~RunnerSettingsPane()
{
    // The field loses its focus while it goes; that is no edit to apply.
    m_prefix->removeEventFilter(this);
}

QWidget *RunnerSettingsPane::settingRow(const QString &title, const QString &subtitle, QWidget *control)
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(inset, 10, inset, 10);
    layout->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(title, 13, QFont::Medium, false, row));
    texts->addWidget(label(subtitle, 11, QFont::Normal, true, row));
    layout->addLayout(texts);
    layout->addStretch(1);
    layout->addWidget(control, 0, Qt::AlignTop);
    return row;
}

void RunnerSettingsPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    syncStateFromConfiguration();
}

void RunnerSettingsPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = QuorvaneAppearance::roundedShape(bounds, 10);
    painter.fillPath(shape, StatusColors::withOpacity(controlBackground(), 0.45));
    painter.setPen(QPen(StatusColors::withOpacity(palette().color(QPalette::WindowText), 0.1), 1));
    painter.drawPath(shape);
}

bool RunnerSettingsPane::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the prefix field applies it, as Return does.
    if (watched == m_prefix && event->type() == QEvent::FocusOut)
        applyRunnerPrefixIfNeeded();
    return QWidget::eventFilter(watched, event);
}

void RunnerSettingsPane::syncStateFromConfiguration()
{
    if (!m_scanner)
        return;
    const AppConfiguration &configuration = m_scanner->configuration();
    m_enable->setChecked(configuration.showRunnerMonitoring);
    // A stored interval that is not on offer selects no entry.
    m_interval->setCurrentIndex(
        int(intervalOptions().indexOf(int(configuration.runnerRefreshIntervalSeconds))));
    m_slugs->setPlainText(configuration.runnerRepoSlugs.join(QLatin1Char('\n')));
    m_prefix->setText(configuration.runnerNamePrefix);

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
    configuration.runnerRefreshIntervalSeconds = seconds;
    m_scanner->setConfiguration(configuration);
    m_scanner->saveConfiguration();
    restartMonitor();
}

void RunnerSettingsPane::applyRunnerPrefixIfNeeded()
{
    if (!m_scanner)
        return;
    const QString candidate = m_prefix->text().trimmed();
    if (candidate == m_scanner->configuration().runnerNamePrefix.trimmed())
        return;
    AppConfiguration configuration = m_scanner->configuration();
    configuration.runnerNamePrefix = candidate;
    m_scanner->setConfiguration(configuration);
    m_prefix->setText(candidate);
    m_scanner->saveConfiguration();
    refreshNow();
    syncStateFromConfiguration();
}

void RunnerSettingsPane::saveRepos()
{
    if (!m_scanner)
        return;
    AppConfiguration configuration = m_scanner->configuration();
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
    configuration.runnerRepoSlugs.clear();
    m_scanner->setConfiguration(configuration);
    m_scanner->saveConfiguration();
    syncStateFromConfiguration();
    restartMonitor();
}

void RunnerSettingsPane::refreshNow()
{
    if (m_runnerMonitor)
        m_runnerMonitor->refreshNow(true);
}

void RunnerSettingsPane::restartMonitor()
{
    if (m_runnerMonitor)
        m_runnerMonitor->restartMonitoring();
}
