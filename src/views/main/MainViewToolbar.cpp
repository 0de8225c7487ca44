/*
 * Builds the main view's row of controls, lays it out in one row or two to fit a given width, and
 * can wrap it in a scrolling header bar. The constructor puts the controls into four fixed-size
 * groups with three dividers between them, and arrange() places those by hand and gives the
 * toolbar a fixed size. HeaderBar closes a loop: fit() hands the toolbar its width, arrange()
 * resizes the toolbar, and that resize comes back through the event filter to fit(). Clicks leave
 * as signals that carry mode values, and the domain and sort setters rebuild the Sort menu.
 */
#include "views/main/MainViewToolbar.h"

#include "views/common/CardFont.h"
#include "views/common/OutsideText.h"
#include "views/common/QuorvaneAppearance.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolIcons.h"
#include "views/main/SortMenu.h"
#include "views/main/ToolbarControls.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <limits>

using namespace MainViewModes;

namespace {

// The lowest height the header bar takes, and its height before fit() first runs.
constexpr int kHeaderBarHeight = 46;
constexpr int kHeaderPadding = 12;
constexpr int kHeaderVerticalPadding = 8;
constexpr int kEqualizeSlotWidth = 84;
// kRowSpacing separates neighbouring widgets in a row and is counted once per group and divider in
// singleRowWidth(); kRowGap separates the two rows.
constexpr int kRowSpacing = 12;
constexpr int kRowGap = 8;

// The thin vertical rule between groups: 1 × 18 of white at 0.07, 2 of padding each side.
QWidget *makeDivider(QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(2, 0, 2, 0);
    auto *rule = new QFrame(holder);
    rule->setFixedSize(1, 18);
    rule->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 0.07); border: none;"));
    layout->addWidget(rule, 0, Qt::AlignVCenter);
    return holder;
}

// Creates an empty group, appends it to groups and returns its layout for the caller to fill. The
// fixed-size constraint makes the group's size follow its contents, which arrange() reads through
// takenSize().
QHBoxLayout *makeGroup(QList<QWidget *> &groups, QWidget *parent)
{
    auto *group = new QWidget(parent);
    auto *layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    groups.append(group);
    return layout;
}

// The size a widget takes: its preferred size within its fixed bounds.
QSize takenSize(const QWidget *widget)
{
    // Worked case: hint 50 × 30, minimum 80 × 0 and maximum 200 × 24 give 80 × 24. Where minimum
    // and maximum clash, the maximum wins because it is applied last.
    return widget->sizeHint().expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize());
}

// The in-content header: the bar material behind the toolbar. It hands the toolbar its width and
// takes the height of the toolbar's arrangement. Only when even that is wider than the bar does
// a horizontal scroll bar show that more lies to the side; a vertical wheel then scrolls sideways,
// as the row has nothing to scroll vertically.
class HeaderBar : public QScrollArea
{
public:
    HeaderBar(MainViewToolbar *toolbar, QWidget *parent)
        : QScrollArea(parent)
        , m_toolbar(toolbar)
    {
        // Its controls take the focus; the bar itself would be a stop that shows nothing.
        setFocusPolicy(Qt::NoFocus);
        m_toolbar->installEventFilter(this);
    }

    void fit()
    {
        // Worked case: a bar 600 wide with no frame leaves 600 − 24 = 576 for the toolbar. The
        // toolbar can still end up wider, because two rows cannot shrink the filter group and the
        // search field stops at its minimum.
        const int available = width() - 2 * frameWidth() - 2 * kHeaderPadding;
        // Clamped at zero so a very narrow bar never hands on a negative width. Setting the width
        // can rearrange and resize the toolbar before its width is read on the next line.
        m_toolbar->setAvailableWidth(std::max(0, available));
        const bool overflows = m_toolbar->width() > available;
        setHorizontalScrollBarPolicy(overflows ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        // Worked case: a one-row toolbar 28 high with no frame gives 28 + 16 = 44, which is raised
        // to the 46 floor; two rows of 28 give 64 + 16 = 80.
        int height = m_toolbar->height() + 2 * kHeaderVerticalPadding + 2 * frameWidth();
        if (overflows)
            height += horizontalScrollBar()->sizeHint().height();
        setFixedHeight(std::max(kHeaderBarHeight, height));
    }

protected:
    // Fills only the viewport. Neither the padded row nor the viewport fills itself, so this
    // material shows between the controls.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), QuorvaneAppearance::barMaterial());
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        fit();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_toolbar && event->type() == QEvent::Resize)
            fit();
        return QScrollArea::eventFilter(watched, event);
    }

    void wheelEvent(QWheelEvent *event) override
    {
        const QPoint delta = event->angleDelta();
        // Only a mostly vertical wheel with no vertical range is redirected; horizontal wheels,
        // and any area with vertical range, keep the default handling.
        if (std::abs(delta.y()) > std::abs(delta.x()) && verticalScrollBar()->maximum() == 0) {
            // A horizontal scroll bar turns a vertical wheel into sideways steps.
            QCoreApplication::sendEvent(horizontalScrollBar(), event);
            return;
        }
        QScrollArea::wheelEvent(event);
    }

private:
    MainViewToolbar *m_toolbar;
};

} // namespace

MainViewToolbar::MainViewToolbar(QWidget *parent)
    : QWidget(parent)
    , m_viewSwitch(new ToolbarPillButton(QString(), QString(), this))
    , m_equalize(new ToolbarPillButton(QStringLiteral("Equalize"), QStringLiteral("equal"), this))
    , m_sort(new ToolbarPillButton(QStringLiteral("Sort"), QStringLiteral("arrow.up.arrow.down"), this))
    , m_sortMenu(new SortMenu(this))
    , m_scan(new ToolbarPillButton(QStringLiteral("Scan"), QStringLiteral("arrow.clockwise"), this))
    , m_awake(new ToolbarPillButton(QStringLiteral("Awake"), QStringLiteral("cup.and.saucer.fill"), this))
    , m_settings(new ToolbarPillButton(QStringLiteral("Settings"), QStringLiteral("gearshape"), this))
    , m_filter(nullptr)
    , m_domain(nullptr)
    , m_search(new ToolbarSearchField(QStringLiteral("Filter"), this))
    , m_availableWidth(std::numeric_limits<int>::max())
{
    // The filter and domain controls are built here, not in the initialiser list, because their
    // segments come from the mode lists. Each segment's value is int(mode), which the activated
    // lambdas below cast back and which setSelection() is given, so the enum values and these
    // values must stay in step.
    QList<ToolbarSegmentedControl::Segment> filterSegments;
    for (FilterMode mode : allFilterModes())
        filterSegments.append({ QVariant::fromValue(int(mode)), label(mode) });
    m_filter = new ToolbarSegmentedControl(filterSegments, this);
    QList<ToolbarSegmentedControl::Segment> domainSegments;
    for (DomainMode mode : allDomainModes())
        domainSegments.append({ QVariant::fromValue(int(mode)), label(mode) });
    m_domain = new ToolbarSegmentedControl(domainSegments, this);

    m_viewSwitch->setObjectName(QStringLiteral("viewSwitch"));
    m_equalize->setObjectName(QStringLiteral("equalize"));
    m_equalize->setToolTip(QStringLiteral("Distribute columns equally"));
    m_sort->setObjectName(QStringLiteral("sort"));
    m_sort->setMenu(m_sortMenu);
    m_sortMenu->setObjectName(QStringLiteral("sortMenu"));
    m_scan->setObjectName(QStringLiteral("scan"));
    m_awake->setObjectName(QStringLiteral("awake"));
    m_awake->setIconTextSpacing(7);
    m_awake->setFixedPillWidth(86);
    m_settings->setObjectName(QStringLiteral("settings"));
    m_filter->setObjectName(QStringLiteral("filterMode"));
    m_filter->setFixedWidth(180);
    m_domain->setObjectName(QStringLiteral("domainMode"));
    m_domain->setFixedWidth(300);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setFixedWidth(searchFieldWidth);

    QHBoxLayout *view = makeGroup(m_groups, this);
    view->addWidget(m_viewSwitch);
    auto *slot = new QWidget(this);
    // The slot keeps the toolbar from shifting when Equalize hides; it grows with a wider font.
    slot->setFixedWidth(std::max(kEqualizeSlotWidth, m_equalize->sizeHint().width()));
    auto *slotLayout = new QHBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    // Reparented into the slot, so the slot's layout places it and the group sees only the
    // fixed-width slot.
    m_equalize->setParent(slot);
    slotLayout->addWidget(m_equalize, 0, Qt::AlignLeft | Qt::AlignVCenter);
    view->addWidget(slot);

    QHBoxLayout *scan = makeGroup(m_groups, this);
    scan->addWidget(m_sort);
    scan->addWidget(m_scan);

    QHBoxLayout *awake = makeGroup(m_groups, this);
    awake->addWidget(m_awake);
    awake->addWidget(m_settings);

    QHBoxLayout *filter = makeGroup(m_groups, this);
    auto *caption = new QLabel(QStringLiteral("Filter"), this);
    caption->setFont(CardFont::system(12, QFont::Medium));
    QPalette captionPalette = caption->palette();
    captionPalette.setColor(QPalette::WindowText, StatusColors::secondaryLabel());
    caption->setPalette(captionPalette);
    filter->addWidget(caption, 0, Qt::AlignVCenter);
    filter->addWidget(m_filter, 0, Qt::AlignVCenter);
    filter->addWidget(m_domain, 0, Qt::AlignVCenter);

    // One divider between each pair of neighbouring groups, so three for four groups. arrange()
    // and the object names below index groups 0–3 and dividers 0–2 directly, so adding or
    // reordering a group means changing those too.
    for (int i = 1; i < m_groups.size(); ++i)
        m_dividers.append(makeDivider(this));
    m_groups.at(0)->setObjectName(QStringLiteral("toolbarViewControls"));
    m_groups.at(1)->setObjectName(QStringLiteral("toolbarScanControls"));
    m_groups.at(2)->setObjectName(QStringLiteral("toolbarAwakeSettingsControls"));
    m_groups.at(3)->setObjectName(QStringLiteral("toolbarFilterControls"));

    // Tab goes through the controls as they read, left to right (the search field was made first).
    const QList<QWidget *> tabOrder { m_viewSwitch,
                                      m_equalize,
                                      m_sort,
                                      m_scan,
                                      m_awake,
                                      m_settings,
                                      m_filter,
                                      m_domain,
                                      m_search->lineEdit(),
                                      m_search->clearButton() };
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));

    connect(m_viewSwitch, &QAbstractButton::clicked, this, &MainViewToolbar::viewSwitchClicked);
    connect(m_equalize, &QAbstractButton::clicked, this, &MainViewToolbar::equalizeClicked);
    connect(m_scan, &QAbstractButton::clicked, this, &MainViewToolbar::scanClicked);
    connect(m_awake, &QAbstractButton::clicked, this, &MainViewToolbar::awakeClicked);
    connect(m_settings, &QAbstractButton::clicked, this, &MainViewToolbar::settingsClicked);
    connect(m_filter, &ToolbarSegmentedControl::activated, this,
            [this](const QVariant &value) { Q_EMIT filterModeChosen(FilterMode(value.toInt())); });
    connect(m_domain, &ToolbarSegmentedControl::activated, this,
            [this](const QVariant &value) { Q_EMIT domainModeChosen(DomainMode(value.toInt())); });
    connect(m_search, &ToolbarSearchField::textChanged, this, &MainViewToolbar::searchTextEdited);

    // The controls start on the initial modes, the Sort menu is built from the current domain and
    // sort fields, and a first arrangement gives the toolbar a size before any width is known.
    setViewMode(initialViewMode);
    m_filter->setSelection(int(initialFilterMode));
    m_domain->setSelection(int(initialDomainMode));
    setAwakeActive(false);
    rebuildSortMenu();
    arrange();
}

void MainViewToolbar::setAvailableWidth(int width)
{
    // Returning on an unchanged width also ends the fit() → arrange() → resize → fit() cycle that
    // HeaderBar runs.
    if (width == m_availableWidth)
        return;
    m_availableWidth = width;
    arrange();
}

int MainViewToolbar::singleRowWidth() const
{
    // Sums the search field and every group and divider, each with one spacing. The seven spacings
    // match the seven gaps between the eight widgets of a single row.
    int width = searchFieldWidth;
    for (const QWidget *group : m_groups)
        width += takenSize(group).width() + kRowSpacing;
    for (const QWidget *divider : m_dividers)
        width += takenSize(divider).width() + kRowSpacing;
    return width;
}

int MainViewToolbar::rowCount() const
{
    // Until a width is given, m_availableWidth holds the int maximum, so the toolbar lays out on
    // one row.
    return singleRowWidth() <= m_availableWidth ? 1 : 2;
}

bool MainViewToolbar::event(QEvent *event)
{
    // A control's new title (the view switch's, a wider font) changes its group's width.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        arrange();
    return QWidget::event(event);
}

void MainViewToolbar::arrange()
{
    const bool oneRow = rowCount() == 1;

    // The rows as lists of widgets, each spaced 12 from the next and centred vertically.
    QList<QList<QWidget *>> rows;
    // Groups 0–2 and dividers 0 and 1 form the first row in both layouts; only the filter group
    // and the search field move to a second row.
    QWidget *filterGroup = m_groups.at(3);
    if (oneRow) {
        rows.append({ m_groups.at(0), m_dividers.at(0), m_groups.at(1), m_dividers.at(1), m_groups.at(2),
                      m_dividers.at(2), filterGroup, m_search });
        m_search->setFixedWidth(searchFieldWidth);
    } else {
        rows.append({ m_groups.at(0), m_dividers.at(0), m_groups.at(1), m_dividers.at(1), m_groups.at(2) });
        rows.append({ filterGroup, m_search });
        // The search field takes what is left of the second row, within its bounds.
        const int left = m_availableWidth - takenSize(filterGroup).width() - kRowSpacing;
        m_search->setFixedWidth(std::clamp(left, minimumSearchFieldWidth, searchFieldWidth));
    }
    // With two rows the third divider belongs to no row and is never positioned, so it is hidden.
    m_dividers.at(2)->setVisible(oneRow);

    int top = 0;
    int width = 0;
    // Each row is as tall as its tallest widget, each widget is centred vertically within it, and
    // the toolbar is as wide as its widest row.
    for (const QList<QWidget *> &row : rows) {
        int height = 0;
        for (const QWidget *widget : row)
            height = std::max(height, takenSize(widget).height());
        int x = 0;
        for (QWidget *widget : row) {
            if (x > 0)
                x += kRowSpacing;
            const QSize size = takenSize(widget);
            widget->setGeometry(QRect(QPoint(x, top + (height - size.height()) / 2), size));
            x += size.width();
        }
        width = std::max(width, x);
        top += height + kRowGap;
    }
    // The gap added after the last row is taken off. Worked case: two rows of height 28 end with
    // top = 72, giving a height of 64. HeaderBar reads this fixed size back in fit().
    setFixedSize(width, top - kRowGap);
}

void MainViewToolbar::setViewMode(ViewMode viewMode)
{
    // Only the toggle's texts and icon change. A new title can change its group's width, which
    // reaches arrange() through the layout request handled in event().
    m_viewSwitch->setTitle(viewSwitchTitle(viewMode));
    m_viewSwitch->setSystemImage(viewSwitchSymbolName(viewMode));
    m_viewSwitch->setToolTip(viewSwitchHelp(viewMode));
}

void MainViewToolbar::setDomainMode(DomainMode domainMode)
{
    // The selection is set even when the domain is unchanged. The menu is rebuilt only on a
    // change, because the sort modes it offers depend on the domain.
    m_domain->setSelection(int(domainMode));
    if (domainMode == m_domainMode)
        return;
    m_domainMode = domainMode;
    rebuildSortMenu();
}

void MainViewToolbar::setFilterMode(FilterMode filterMode)
{
    m_filter->setSelection(int(filterMode));
}

void MainViewToolbar::setSortMode(SortMode sortMode)
{
    // The stored mode is kept even where the domain does not offer it; rebuildSortMenu() marks the
    // effective mode instead.
    if (sortMode == m_sortMode)
        return;
    m_sortMode = sortMode;
    rebuildSortMenu();
}

void MainViewToolbar::setAwakeActive(bool active, const QString &failure)
{
    m_awake->setSelected(active);
    // Without a tray the button is the only place that can show the failure at a glance.
    const bool failed = !active && !failure.isEmpty();
    m_awake->setSystemImage(failed ? QStringLiteral("exclamationmark.triangle.fill")
                                   : QStringLiteral("cup.and.saucer.fill"));
    if (active)
        m_awake->setToolTip(QStringLiteral("Allow computer to sleep"));
    else if (!failure.isEmpty())
        m_awake->setToolTip(OutsideText::toolTip(QStringLiteral("Keep computer awake\n") + failure));
    else
        m_awake->setToolTip(QStringLiteral("Keep computer awake"));
    m_awake->setAccessibleDescription(active ? QStringLiteral("On") : QStringLiteral("Off"));
}

void MainViewToolbar::setSearchText(const QString &text)
{
    m_search->setText(text);
}

void MainViewToolbar::rebuildSortMenu()
{
    // Cleared before clear(), which deletes the menu's own actions, so the menu never holds a
    // pointer to a deleted action.
    m_sortMenu->setChosenAction(nullptr);
    m_sortMenu->clear();
    // Worked case: domain Issues with stored Dirty First offers Issue Priority, Most Issues,
    // Recently Updated and Name, and marks Issue Priority.
    const SortMode effective = effectiveSortMode(m_domainMode, m_sortMode);
    for (SortMode mode : availableSortModes(m_domainMode)) {
        QAction *action = m_sortMenu->addAction(SymbolIcons::icon(symbolName(mode)), label(mode));
        action->setData(int(mode));
        if (mode == effective)
            m_sortMenu->setChosenAction(action);
        connect(action, &QAction::triggered, this, [this, mode] { Q_EMIT sortModeChosen(mode); });
    }
}

QScrollArea *MainViewToolbar::makeHeaderBar(MainViewToolbar *toolbar, QWidget *parent)
{
    auto *bar = new HeaderBar(toolbar, parent);
    bar->setObjectName(QStringLiteral("popoverHeaderBar"));
    bar->setFrameShape(QFrame::NoFrame);
    bar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar->setFixedHeight(kHeaderBarHeight);
    // Not resizable, so the padded row keeps its own fixed size and can be wider than the
    // viewport; that is what makes sideways scrolling possible.
    bar->setWidgetResizable(false);

    auto *padded = new QWidget;
    auto *layout = new QHBoxLayout(padded);
    layout->setContentsMargins(kHeaderPadding, kHeaderVerticalPadding, kHeaderPadding,
                               kHeaderVerticalPadding);
    layout->setSpacing(10);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(toolbar, 0, Qt::AlignVCenter);
    bar->setWidget(padded);
    // The row has no background of its own, so the bar shows between the controls. (setWidget
    // turns filling on; a "translucent" row would instead clear the bar beneath it.)
    padded->setAutoFillBackground(false);
    bar->viewport()->setAutoFillBackground(false);
    return bar;
}
