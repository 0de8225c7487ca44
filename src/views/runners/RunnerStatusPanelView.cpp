/*
 * Builds and keeps up the runner panel from what the monitor publishes. The constructor lays out a
 * fixed header row and a file-problems label, then calls refresh once. refresh rewrites the header
 * on every change. It rebuilds the scrolling table only when the mode no longer matches whether a
 * table exists, or when, in focus mode, the runner list differs from the one last built.
 * rebuildContent owns the table widgets: outside focus mode it removes them; otherwise it replaces
 * the scroll area's content and puts back the scroll offsets one event-loop turn later. Sort and
 * filter choices live in m_state, which the filter bar and rows edit before asking for a rebuild.
 */
#include "views/runners/RunnerStatusPanelView.h"

#include "services/runners/RunnerMonitor.h"
#include "views/common/ActivitySpinner.h"
#include "views/common/CardFont.h"
#include "views/common/ElidedLabel.h"
#include "views/common/FocusRing.h"
#include "views/common/OutsideText.h"
#include "views/common/QuorvaneAppearance.h"
#include "views/common/RepoRoundedChrome.h"
#include "views/common/RepositoryInlineActionIcon.h"
#include "views/common/StatusBadge.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolGlyph.h"
#include "views/common/SymbolIcons.h"
#include "views/runners/RunnerPanelSummary.h"
#include "views/runners/RunnerStatusPanelFilters.h"
#include "views/runners/RunnerStatusPanelRows.h"
#include "views/runners/RunnerTableOrder.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// These widths are read by both sizeHint and paintEvent, so they stay in step; with a 100-pixel
// title advance the hint is 12 + 6 + 13 + 6 + 100 + 2 * 3 = 143 pixels wide.
constexpr int chevronFrameWidth = 12;
constexpr int titleSpacing = 6;
constexpr int rackSize = 13;

// "GitHub Runners" with its rack symbol, after a chevron that points where a click goes.
class TitleButton : public QAbstractButton
{
public:
    // `focus` only picks the chevron's direction; the panel keeps its own mode and callbacks.
    TitleButton(bool focus, QWidget *parent)
        : QAbstractButton(parent)
        , m_focus(focus)
    {
        setText(QStringLiteral("GitHub Runners"));
        setFont(CardFont::system(13, QFont::DemiBold));
        setObjectName(QStringLiteral("runnerTitleButton"));
        setCursor(Qt::PointingHandCursor);
        // Opening and leaving the runner view is reached with Tab as well as the mouse.
        setFocusPolicy(Qt::StrongFocus);
        // Together with minimumSizeHint returning sizeHint, the fixed policy keeps the header
        // layout from squeezing the title.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Only repaints the chevron; the tooltip and the click target are chosen by the panel from its
    // own mode.
    void setFocusMode(bool focus)
    {
        m_focus = focus;
        update();
    }

    QString chevron() const
    {
        // In focus mode a click goes back to the repositories, so the chevron points left; in
        // summary mode it opens the runner view and points right.
        return m_focus ? QStringLiteral("chevron.left") : QStringLiteral("chevron.right");
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        // The height is the taller of the text line and the 13-pixel symbol, plus the ring margin
        // above and below.
        return QSize(chevronFrameWidth + titleSpacing + rackSize + titleSpacing
                         + metrics.horizontalAdvance(text()) + 2 * ringMargin,
                     std::max(metrics.height(), rackSize) + 2 * ringMargin);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Space is the button's own; Return and Enter press it as elsewhere in the app.
        if (FocusRing::isReturnKey(event)) {
            // click() emits clicked just as a mouse press does, so the panel's handler runs the
            // same way.
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The ring is painted before the translation, so it covers the whole widget, including the
        // ring margin.
        if (FocusRing::shows(this))
            FocusRing::paint(painter, QRectF(rect()), 4, palette());
        // After this shift, the text rect below ends at width() - ringMargin, which is the
        // widget's right edge in widget coordinates.
        painter.translate(ringMargin, 0);
        const QColor primary = palette().color(QPalette::WindowText);
        const int midY = height() / 2;
        // The chevron at the caption2 size, centred in its frame.
        constexpr int chevronSize = 10;
        SymbolIcons::icon(chevron(), StatusColors::secondaryLabel())
            .paint(&painter,
                   QRect((chevronFrameWidth - chevronSize) / 2, midY - chevronSize / 2, chevronSize,
                         chevronSize));
        int x = chevronFrameWidth + titleSpacing;
        SymbolIcons::icon(QStringLiteral("server.rack"), primary)
            .paint(&painter, QRect(x, midY - rackSize / 2, rackSize, rackSize));
        x += rackSize + titleSpacing;
        painter.setFont(font());
        painter.setPen(primary);
        painter.drawText(QRect(x, 0, width() - x - ringMargin, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
    }

private:
    // Room for the focus ring around the chevron, symbol and title.
    static constexpr int ringMargin = 3;
    bool m_focus;
};

// The 10-point, secondary-coloured label used for the refresh time, the file problems and the
// empty-state notes.
QLabel *secondaryText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(CardFont::system(10, QFont::Normal));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, StatusColors::secondaryLabel());
    label->setPalette(palette);
    return label;
}

// A resizable widget makes the content follow the viewport width, and bars appear only when the
// content is larger. With both backgrounds off, the window's backdrop shows through.
QScrollArea *transparentScrollArea(QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->viewport()->setAutoFillBackground(false);
    area->setAutoFillBackground(false);
    return area;
}

} // namespace

// The default clock is the current UTC time; setClock replaces it.
RunnerStatusPanelView::RunnerStatusPanelView(RunnerMonitor *monitor, RunnerStatusPanelMode mode,
                                             qreal maxContentHeight, std::function<void()> onOpenFocus,
                                             std::function<void()> onCloseFocus, QWidget *parent)
    : QWidget(parent)
    , m_monitor(monitor)
    , m_mode(mode)
    , m_maxContentHeight(maxContentHeight)
    , m_onOpenFocus(std::move(onOpenFocus))
    , m_onCloseFocus(std::move(onCloseFocus))
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    setObjectName(QStringLiteral("runnerStatusPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("runnerPanelHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, headerVerticalPadding, 0, headerVerticalPadding);
    row->setSpacing(headerSpacing);

    m_titleButton = new TitleButton(mode == RunnerStatusPanelMode::Focus, header);
    // m_mode is read at click time, so the callback matches the current mode. The click does not
    // switch modes itself: the owner has to call setMode. A missing callback makes the click do
    // nothing.
    connect(m_titleButton, &QAbstractButton::clicked, this, [this] {
        const std::function<void()> &callback
            = m_mode == RunnerStatusPanelMode::Summary ? m_onOpenFocus : m_onCloseFocus;
        if (callback)
            callback();
    });
    row->addWidget(m_titleButton);

    // The badges start with no value and an invalid colour; the refresh at the end of the
    // constructor fills them.
    m_onlineBadge = new StatusBadge(QStringLiteral("Online"), QString(), QColor(), header);
    m_busyBadge = new StatusBadge(QStringLiteral("Busy"), QString(), QColor(), header);
    row->addWidget(m_onlineBadge);
    row->addWidget(m_busyBadge);
    m_busyNames = new ElidedLabel(QString(), header);
    m_busyNames->setFont(CardFont::system(10, QFont::Normal));
    m_busyNames->setColor(StatusColors::withOpacity(StatusColors::color(StatusColor::Orange), 0.7));
    m_busyNames->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(m_busyNames);

    m_errorGlyph = new SymbolGlyph(QStringLiteral("exclamationmark.circle"), 12,
                                   StatusColors::color(StatusColor::Orange), QSize(14, 14), header);
    row->addWidget(m_errorGlyph);
    row->addStretch(1);

    m_spinner = new ActivitySpinner(ActivitySpinner::smallDiameter, header);
    row->addWidget(m_spinner);
    m_lastRefresh = secondaryText(QString(), header);
    m_lastRefresh->setObjectName(QStringLiteral("runnerLastRefresh"));
    row->addWidget(m_lastRefresh);
    m_refreshButton = new RepositoryInlineActionIcon(QStringLiteral("arrow.clockwise"),
                                                     StatusColors::secondaryLabel(), header);
    m_refreshButton->setToolTip(QStringLiteral("Refresh runner status"));
    connect(m_refreshButton, &QAbstractButton::clicked, this, [this] {
        // m_monitor is a QPointer, so once the monitor is gone the button does nothing.
        if (m_monitor)
            m_monitor->refreshNow(true);
    });
    row->addWidget(m_refreshButton);
    layout->addWidget(header);

    // File paths and the reader's words, shown as they are.
    m_runnerFileProblems = secondaryText(QString(), this);
    m_runnerFileProblems->setObjectName(QStringLiteral("runnerFileProblems"));
    m_runnerFileProblems->setTextFormat(Qt::PlainText);
    m_runnerFileProblems->setWordWrap(true);
    m_runnerFileProblems->setContentsMargins(0, 0, 0, headerVerticalPadding);
    // A problem, in the orange of the panel's error marker rather than the grey of its notes.
    QPalette problemPalette = m_runnerFileProblems->palette();
    problemPalette.setColor(QPalette::WindowText, StatusColors::color(StatusColor::Orange));
    m_runnerFileProblems->setPalette(problemPalette);
    layout->addWidget(m_runnerFileProblems);

    // The relative time keeps moving between refreshes.
    m_clockTimer = new QTimer(this);
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this, &RunnerStatusPanelView::refreshLastRefreshText);
    m_clockTimer->start();

    // Without a monitor the panel still refreshes once, showing no badges and, in focus mode, the
    // empty hint.
    if (m_monitor)
        connect(m_monitor, &RunnerMonitor::changed, this, &RunnerStatusPanelView::refresh);
    refresh();
}

RunnerStatusPanelView::~RunnerStatusPanelView() = default;

void RunnerStatusPanelView::setMode(RunnerStatusPanelMode mode)
{
    // A repeated call with the same mode returns here, without touching the button or reading the
    // monitor.
    if (mode == m_mode)
        return;
    m_mode = mode;
    // m_titleButton is always the TitleButton made in the constructor, which makes this cast hold.
    static_cast<TitleButton *>(m_titleButton)->setFocusMode(mode == RunnerStatusPanelMode::Focus);
    refresh();
}

void RunnerStatusPanelView::setFocusMode(bool focus)
{
    setMode(focus ? RunnerStatusPanelMode::Focus : RunnerStatusPanelMode::Summary);
}

void RunnerStatusPanelView::setClock(std::function<QDateTime()> now)
{
    // The label is redrawn at once with the new clock rather than at the next timer tick.
    m_now = std::move(now);
    refreshLastRefreshText();
}

void RunnerStatusPanelView::refresh()
{
    refreshHeader();
    // Most publications only move the refresh state and time; the table stays as it is then,
    // with its scroll position and hover.
    const QList<GitHubRunnerStatus> runners = m_monitor ? m_monitor->runners() : QList<GitHubRunnerStatus>();
    const bool focus = m_mode == RunnerStatusPanelMode::Focus;
    // The table is left alone when focus mode and the table's presence agree, and, in focus mode,
    // the runners equal the built ones. In summary mode with no scroll area, false == false holds
    // and it returns. On entering focus mode with no scroll area yet, true == false fails and the
    // table is built.
    if (focus == (m_scrollArea != nullptr) && (!focus || runners == m_builtRunners)) {
        // The empty hint depends on the errors and the scanned count, which can change while the
        // runner list stays empty, so it is updated in place.
        if (focus && runners.isEmpty())
            refreshEmptyStateText();
        return;
    }
    rebuildContent();
}

void RunnerStatusPanelView::refreshEmptyStateText()
{
    // m_emptyText is null outside focus mode and whenever the table shows rows.
    if (!m_emptyText)
        return;
    const QStringList errors = m_monitor ? m_monitor->errors() : QStringList();
    // Without a monitor the scanned count is taken as zero.
    const int scanned = m_monitor ? m_monitor->scannedRepoCount() : 0;
    // The errors carry what gh and the API said.
    m_emptyText->setText(OutsideText::shown(RunnerPanelSummary::emptyStateText(errors, scanned)));
    m_emptyText->setToolTip(OutsideText::toolTip(RunnerPanelSummary::emptyStateTooltip(errors)));
}

void RunnerStatusPanelView::refreshHeader()
{
    const bool focus = m_mode == RunnerStatusPanelMode::Focus;
    m_titleButton->setToolTip(focus ? QStringLiteral("Back to repositories")
                                    : QStringLiteral("Open runner view"));

    const QList<GitHubRunnerStatus> runners = m_monitor ? m_monitor->runners() : QList<GitHubRunnerStatus>();
    const bool hasRunners = !runners.isEmpty();
    const int busy = RunnerTableOrder::busyCount(runners);
    m_onlineBadge->setContent(QStringLiteral("Online"), RunnerPanelSummary::onlineBadgeValue(runners),
                              StatusColors::color(RunnerPanelSummary::onlineBadgeColor(runners)));
    m_busyBadge->setContent(QStringLiteral("Busy"), QString::number(busy),
                            StatusColors::color(RunnerPanelSummary::busyBadgeColor(busy)));
    m_onlineBadge->setVisible(hasRunners);
    m_busyBadge->setVisible(hasRunners);
    // The names appear only in summary mode, and only when at least one runner is busy.
    const bool showNames = hasRunners && busy >= 1 && !focus;
    m_busyNames->setText(showNames ? QLatin1Char('(') + RunnerPanelSummary::busyRunnerNames(runners)
                                 + QLatin1Char(')')
                                   : QString());
    // The tooltip repeats the whole text shown in the label.
    m_busyNames->setToolTip(OutsideText::toolTip(m_busyNames->text()));
    m_busyNames->setVisible(showNames);

    const QStringList errors = m_monitor ? m_monitor->errors() : QStringList();
    m_errorGlyph->setVisible(!errors.isEmpty());
    m_errorGlyph->setToolTip(OutsideText::toolTip(RunnerPanelSummary::errorTooltip(errors)));

    const QStringList fileProblems = m_monitor ? m_monitor->runnerFileProblems() : QStringList();
    // One problem per line; the label is hidden when there are none, so it takes no room.
    m_runnerFileProblems->setText(OutsideText::shown(fileProblems.join(QLatin1Char('\n'))));
    m_runnerFileProblems->setVisible(!fileProblems.isEmpty());

    // The spinner shows only while a monitor exists and reports a refresh in progress.
    m_spinner->setVisible(m_monitor && m_monitor->isRefreshing());
    const std::optional<qint64> interval
        = m_monitor ? m_monitor->effectiveRefreshIntervalSeconds() : std::nullopt;
    // *interval is read only when it has a value, which needs a monitor, so m_monitor is non-null
    // at that point.
    m_lastRefresh->setToolTip(interval ? RunnerPanelSummary::refreshIntervalTooltip(
                                  *interval, m_monitor->isRefreshIntervalStretched())
                                       : QString());
    refreshLastRefreshText();
}

void RunnerStatusPanelView::refreshLastRefreshText()
{
    const std::optional<QDateTime> last = m_monitor ? m_monitor->lastRefresh() : std::nullopt;
    // Hidden until the monitor has a first refresh time.
    m_lastRefresh->setVisible(last.has_value());
    // m_now is called on each update, so a clock set through setClock takes effect here.
    m_lastRefresh->setText(last ? RunnerPanelSummary::elapsedText(*last, m_now()) : QString());
}

void RunnerStatusPanelView::rebuildContent()
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // Deleting the scroll area also deletes the filter bar, rows and empty text inside it, so
    // their pointers are cleared. The 12-pixel bottom margin belongs to the table and is reset.
    if (m_mode != RunnerStatusPanelMode::Focus) {
        if (m_scrollArea) {
            layout->removeWidget(m_scrollArea);
            delete m_scrollArea;
            m_scrollArea = nullptr;
            m_filterBar = nullptr;
            m_rows = nullptr;
            m_emptyText = nullptr;
        }
        layout->setContentsMargins(0, 0, 0, 0);
        return;
    }

    int vertical = 0;
    int horizontal = 0;
    // The first build creates the scroll area; later rebuilds keep it and remember its offsets.
    if (!m_scrollArea) {
        m_scrollArea = transparentScrollArea(this);
        m_scrollArea->setObjectName(QStringLiteral("runnerTableScrollArea"));
        // The default infinite height leaves the area unbounded; a negative bound is clamped to 0.
        if (std::isfinite(m_maxContentHeight))
            m_scrollArea->setMaximumHeight(int(std::max<qreal>(0, m_maxContentHeight)));
        layout->addWidget(m_scrollArea, 1);
        layout->setContentsMargins(0, 0, 0, 12);
    } else {
        vertical = m_scrollArea->verticalScrollBar()->value();
        horizontal = m_scrollArea->horizontalScrollBar()->value();
    }
    // setWidget below destroys the previous content, so the pointers into it are cleared first.
    m_filterBar = nullptr;
    m_rows = nullptr;
    m_emptyText = nullptr;

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(8);

    const QList<GitHubRunnerStatus> runners = m_monitor ? m_monitor->runners() : QList<GitHubRunnerStatus>();
    // Recorded so refresh can tell whether the runner list changed since this build.
    m_builtRunners = runners;
    if (runners.isEmpty()) {
        m_emptyText = secondaryText(QString(), content);
        m_emptyText->setTextFormat(Qt::PlainText);
        m_emptyText->setWordWrap(true);
        refreshEmptyStateText();
        contentLayout->addWidget(m_emptyText);
    } else {
        auto *stack = new QWidget;
        auto *stackLayout = new QVBoxLayout(stack);
        stackLayout->setContentsMargins(0, 0, 0, 0);
        stackLayout->setSpacing(2);
        // Filter and sort changes rebuild the table directly; the runner list has not changed, so
        // refresh would skip the rebuild.
        const auto changed = [this] {
            rebuildContent();
        };
        m_filterBar = new RunnerStatusPanelFilters(runners, &m_state, changed, stack);
        m_filterBar->layout()->setContentsMargins(0, 0, 0, 4);
        stackLayout->addWidget(m_filterBar);
        // The filters and sort in m_state decide which runners are shown; when none pass, a
        // centred note takes the table's place.
        const QList<GitHubRunnerStatus> shown = RunnerTableOrder::filteredSortedRunners(runners, m_state);
        if (shown.isEmpty()) {
            m_emptyText = secondaryText(QStringLiteral("No runners match the selected filters."), stack);
            m_emptyText->setAlignment(Qt::AlignCenter);
            m_emptyText->setContentsMargins(0, 24, 0, 24);
            stackLayout->addWidget(m_emptyText);
        } else {
            m_rows = new RunnerStatusPanelRows(RunnerTableOrder::runnerHostSections(shown), &m_state, changed,
                                               m_now(), stack);
            stackLayout->addWidget(m_rows);
        }
        contentLayout->addWidget(repoGroupChrome(stack, 8));
    }
    // The stretch keeps short content at the top of the viewport.
    contentLayout->addStretch(1);
    m_scrollArea->setWidget(content);
    // The scroll area fills its content by default; the panel shows the window's backdrop.
    content->setAutoFillBackground(false);
    // Offsets are set after a zero-delay timer, once the new content has been laid out. When both
    // are zero nothing is restored, since new content starts at the top.
    if (vertical != 0 || horizontal != 0) {
        // The guard covers a scroll area deleted, for example by a switch to summary mode, before
        // the timer fires.
        QPointer<QScrollArea> area(m_scrollArea);
        QTimer::singleShot(0, this, [area, vertical, horizontal] {
            if (!area)
                return;
            area->verticalScrollBar()->setValue(vertical);
            area->horizontalScrollBar()->setValue(horizontal);
        });
    }
}
