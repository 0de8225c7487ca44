/*
 * Shows a one-line status strip for the main view. Each refresh gathers a StatusBarInput snapshot
 * from the scanner, the runner monitor, the version label and the clock. StatusBarModel::content
 * turns that snapshot into a tooltip and one row description per variant. Row widgets are rebuilt
 * only when those descriptions, the font or the palette change; chooseVariant then shows the
 * single row the model picks for the current width. Refreshes come from the scanner's and
 * monitor's changed signals, the repeating timer and the setters.
 */
#include "views/main/StatusBar.h"

#include "services/runners/RunnerMonitor.h"
#include "services/scanning/RepositoryReadProgress.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolIcons.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

QColor textColor(const QPalette &palette, qreal opacity)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(float(opacity));
    return color;
}

constexpr qreal secondaryOpacity = 0.55;

QFont scaledFont(const QFont &base, qreal factor)
{
    QFont font = base;
    // The 7-point floor keeps small text readable: a 13-point base at 0.85 gives 11.05, while an
    // 8-point base at 0.78 would give 6.24 and becomes 7. A pixel-sized font reports −1 here and
    // also gets 7.
    font.setPointSizeF(std::max(7.0, base.pointSizeF() * factor));
    return font;
}

// The caption and the smaller caption2 text styles.
QFont captionFont(const QFont &base)
{
    return scaledFont(base, 0.85);
}

QFont caption2Font(const QFont &base)
{
    return scaledFont(base, 0.78);
}

// A label that always keeps the full width of its single line.
QLabel *fixedLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(false);
    // The fixed horizontal policy keeps the layout from squeezing the line, and the colour goes
    // through the label's own WindowText palette entry.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// One pill: a symbol and its text; prominent pills sit on a faintly tinted capsule.
class StatusPillWidget : public QWidget
{
public:
    StatusPillWidget(const StatusPill &pill, QWidget *parent)
        : QWidget(parent)
        , m_prominent(pill.prominent)
        , m_color(StatusColors::color(pill.color))
    {
        setObjectName(QStringLiteral("statusPill"));
        setToolTip(pill.toolTip);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        // Reads the parent's font and palette, so the parent must not be null; they are copied
        // now, which is why StatusBar rebuilds its rows on font or palette changes.
        const QFont font = pill.prominent ? captionFont(parent->font()) : caption2Font(parent->font());
        auto *layout = new QHBoxLayout(this);
        layout->setSpacing(4);
        if (m_prominent)
            layout->setContentsMargins(6, 2, 6, 2);
        else
            layout->setContentsMargins(0, 0, 0, 0);

        auto *icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("statusPillIcon"));
        icon->setProperty("symbolName", pill.icon);
        // The icon is a square as tall as one line of the pill's font.
        const int iconSize = QFontMetrics(font).height();
        icon->setFixedSize(iconSize, iconSize);
        const QIcon symbol = SymbolIcons::icon(pill.icon, m_color);
        // A symbol that cannot be found leaves an empty label of the same fixed size, so the text
        // does not shift.
        if (!symbol.isNull())
            icon->setPixmap(symbol.pixmap(iconSize, iconSize));
        layout->addWidget(icon, 0, Qt::AlignVCenter);

        // The text takes a dimmed window-text colour; the pill's own colour only tints the symbol
        // and the capsule.
        QLabel *text = fixedLabel(pill.text, font, textColor(parent->palette(), secondaryOpacity), this);
        text->setObjectName(QStringLiteral("statusPillText"));
        layout->addWidget(text, 0, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_prominent)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_color;
        // Ten percent of the pill's colour, so the capsule stays faint.
        fill.setAlphaF(0.1f);
        const QRectF bounds = QRectF(rect());
        // A radius of half the height rounds the ends into semicircles.
        const qreal radius = bounds.height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(bounds, radius, radius);
    }

private:
    bool m_prominent;
    QColor m_color;
};

// The thin separator between the health group and the domain group.
QWidget *statusDivider(QWidget *parent)
{
    auto *divider = new QWidget(parent);
    divider->setObjectName(QStringLiteral("statusDivider"));
    divider->setFixedSize(1, 14);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    // White at 7 % alpha: qRound(17.85) gives 18 out of 255.
    palette.setColor(QPalette::Window, QColor(255, 255, 255, qRound(0.07 * 255)));
    divider->setPalette(palette);
    return divider;
}

QWidget *pillGroup(const QList<StatusPill> &pills, QWidget *parent)
{
    auto *group = new QWidget(parent);
    group->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(StatusBarModel::groupSpacing);
    for (const StatusPill &pill : pills)
        layout->addWidget(new StatusPillWidget(pill, group), 0, Qt::AlignVCenter);
    return group;
}

} // namespace

StatusBar::StatusBar(RepositoryScanner *scanner, RunnerMonitor *runnerMonitor, QWidget *parent)
    : QWidget(parent)
    , m_scanner(scanner)
    , m_runnerMonitor(runnerMonitor)
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
    , m_refreshTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("statusBar"));
    setContentsMargins(12, 6, 12, 6);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    if (m_scanner)
        connect(m_scanner, &RepositoryScanner::changed, this, &StatusBar::refresh);
    if (m_runnerMonitor)
        connect(m_runnerMonitor, &RunnerMonitor::changed, this, &StatusBar::refresh);
    connect(m_refreshTimer, &QTimer::timeout, this, &StatusBar::refresh);
    // The timer refreshes periodically even without signals, so time-based text such as ages keeps
    // advancing.
    m_refreshTimer->start(defaultRefreshInterval);

    // Builds the rows at once, so they exist before the first layout or paint.
    refresh();
}

void StatusBar::setDomainMode(MainViewModes::DomainMode domainMode)
{
    if (domainMode == m_domainMode)
        return;
    m_domainMode = domainMode;
    refresh();
}

void StatusBar::setVersionLabel(const QString &versionLabel)
{
    if (versionLabel == m_versionLabel)
        return;
    m_versionLabel = versionLabel;
    refresh();
}

void StatusBar::setClock(Clock clock)
{
    m_clock = std::move(clock);
    // Refreshes even if the new clock behaves the same, since function objects cannot be compared.
    refresh();
}

void StatusBar::setRefreshInterval(std::chrono::milliseconds interval)
{
    // QTimer::start restarts the countdown with the new interval, starting the timer if it was
    // stopped.
    m_refreshTimer->start(interval);
}

std::chrono::milliseconds StatusBar::refreshInterval() const
{
    return m_refreshTimer->intervalAsDuration();
}

StatusBarInput StatusBar::currentInput() const
{
    // inputFrom leaves versionLabel and now at their defaults; they are filled here from this
    // widget's state.
    StatusBarInput input = inputFrom(m_scanner, m_runnerMonitor, m_domainMode);
    input.versionLabel = m_versionLabel;
    input.now = m_clock();
    return input;
}

StatusBarInput StatusBar::inputFrom(const RepositoryScanner *scanner, const RunnerMonitor *runnerMonitor,
                                    MainViewModes::DomainMode domainMode)
{
    StatusBarInput input;
    input.domainMode = domainMode;
    // Without a scanner, every scanner field keeps its StatusBarInput default; likewise, the
    // runner list stays empty without a monitor.
    if (scanner) {
        input.repositories = scanner->repositories();
        input.showIssues = scanner->configuration().showIssues;
        input.showRunnerMonitoring = scanner->configuration().showRunnerMonitoring;
        input.dependencyScanInProgress = scanner->dependencyScanInProgress();
        input.dependencyScanCompletedCount = scanner->dependencyScanCompletedCount();
        input.dependencyScanTotalCount = scanner->dependencyScanTotalCount();
        input.lastIssueRefresh = scanner->lastIssueRefresh();
        input.lastScan = scanner->lastScan();
        input.unreadableRepositoryCount = scanner->unreadableRepositories().size();
        // True whenever the scanner reports a watched count for the limit, whatever that count is.
        input.fileWatchLimitReached = scanner->fileWatchLimitWatchedCount().has_value();
        input.systemFileWatchLimit = scanner->systemFileWatchLimit();
        input.readRepositoryCount = scanner->readProgress().readCount();
        input.configuredRepositoryCount = scanner->readProgress().configuredCount();
    }
    if (runnerMonitor)
        input.runners = runnerMonitor->runners();
    return input;
}

void StatusBar::refresh()
{
    StatusBarContent content = StatusBarModel::content(currentInput());
    // Most refreshes (the age timer, unrelated scanner changes) leave the rows as they are.
    const bool rowsChanged = !m_rows[0] || content.rows != m_content.rows;
    m_content = std::move(content);
    // The tooltip is replaced on every refresh, even when the rows are kept.
    setToolTip(m_content.tooltip);
    if (rowsChanged)
        rebuildRows();
}

void StatusBar::rebuildRows()
{
    // Slot i is filled from content.rows[i], so the model must supply at least as many rows as
    // there are slots; each old row is deleted immediately along with its children.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        delete m_rows[i];
        m_rows[i] = buildRow(m_content.rows[i]);
    }
    // Tells the enclosing layout that the size hints, which come from the rows, have changed.
    updateGeometry();
    chooseVariant();
}

QWidget *StatusBar::buildRow(const StatusBarRow &row)
{
    auto *widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("statusBarRow"));
    widget->setProperty("variant", int(row.variant));
    // Hidden until chooseVariant shows it; only one row is visible at a time.
    widget->hide();
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(row.spacing);

    layout->addWidget(pillGroup(row.healthGroup, widget), 0, Qt::AlignVCenter);
    layout->addWidget(statusDivider(widget), 0, Qt::AlignVCenter);
    layout->addWidget(pillGroup(row.domainGroup, widget), 0, Qt::AlignVCenter);
    for (const StatusPill &pill : row.detailPills)
        layout->addWidget(new StatusPillWidget(pill, widget), 0, Qt::AlignVCenter);
    // The stretch pushes the last-scan text and the version to the trailing end.
    layout->addStretch(1);
    if (row.lastScanText) {
        QLabel *label
            = fixedLabel(*row.lastScanText, captionFont(font()), StatusColors::tertiaryLabel(), widget);
        label->setObjectName(QStringLiteral("lastScanText"));
        layout->addWidget(label, 0, Qt::AlignVCenter);
    }
    if (row.versionText) {
        // 10 points against a 13-point body text, in the fixed-pitch family.
        QFont versionFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // Scales the body size by 10/13, so a 13-point body gives 10 points, with the same 7-point
        // floor as the captions.
        versionFont.setPointSizeF(std::max(7.0, font().pointSizeF() * 10.0 / 13.0));
        // The faintest text that still reads at its small size.
        QLabel *label = fixedLabel(*row.versionText, versionFont, StatusColors::tertiaryLabel(), widget);
        label->setObjectName(QStringLiteral("versionText"));
        layout->addWidget(label, 0, Qt::AlignVCenter);
    }
    return widget;
}

void StatusBar::chooseVariant()
{
    if (!m_rows[0])
        return;
    // The rows are direct children outside any layout, so the choice rests on the width inside the
    // margins.
    const int available = contentsRect().width();
    m_variant = StatusBarModel::chooseVariant(m_rows[size_t(StatusBarVariant::Full)]->sizeHint().width(),
                                              m_rows[size_t(StatusBarVariant::Reduced)]->sizeHint().width(),
                                              available);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        QWidget *row = m_rows[i];
        if (i == size_t(m_variant)) {
            // Sized to the contents rectangle by hand because no layout manages the rows;
            // resizeEvent calls this again on every resize.
            row->setGeometry(contentsRect());
            row->show();
        } else {
            row->hide();
        }
    }
}

QSize StatusBar::sizeHint() const
{
    const QMargins margins = contentsMargins();
    int height = 0;
    for (QWidget *row : m_rows)
        height = std::max(height, row ? row->sizeHint().height() : 0);
    // The preferred width is the first row's natural width.
    const int width = m_rows[0] ? m_rows[0]->sizeHint().width() : 0;
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

QSize StatusBar::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    const QWidget *compact = m_rows[size_t(StatusBarVariant::Compact)];
    const int width = compact ? compact->sizeHint().width() : 0;
    // The Compact row's width is the smallest width the bar asks for.
    return QSize(width + margins.left() + margins.right(), sizeHint().height());
}

void StatusBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    chooseVariant();
}

void StatusBar::paintEvent(QPaintEvent *)
{
    // A faint translucent strip over whatever backdrop lies behind the bar.
    QPainter painter(this);
    // Alpha 10 of 255, about 4 %.
    painter.fillRect(rect(), QColor(255, 255, 255, 10));
}

void StatusBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Rows copy fonts and colours when they are built, so they are rebuilt to pick up the change;
    // before the first build there is nothing to redo.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        if (m_rows[0])
            rebuildRows();
}
