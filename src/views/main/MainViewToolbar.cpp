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
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

using namespace MainViewModes;

namespace {

constexpr int kHeaderBarHeight = 46;
constexpr int kEqualizeSlotWidth = 84;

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

QHBoxLayout *makeGroup(QHBoxLayout *row, QWidget *parent)
{
    auto *group = new QWidget(parent);
    auto *layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    row->addWidget(group, 0, Qt::AlignVCenter);
    return layout;
}

// The in-content header: the bar material behind a sideways-scrolling row. A vertical wheel
// scrolls it sideways, as the row has nothing to scroll vertically.
class HeaderBar : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), QuorvaneAppearance::barMaterial());
    }

    void wheelEvent(QWheelEvent *event) override
    {
        const QPoint delta = event->angleDelta();
        if (std::abs(delta.y()) > std::abs(delta.x()) && verticalScrollBar()->maximum() == 0) {
            // A horizontal scroll bar turns a vertical wheel into sideways steps.
            QCoreApplication::sendEvent(horizontalScrollBar(), event);
            return;
        }
        QScrollArea::wheelEvent(event);
    }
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
{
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
    m_search->setFixedWidth(270);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->setSizeConstraint(QLayout::SetFixedSize);

    QHBoxLayout *view = makeGroup(row, this);
    view->addWidget(m_viewSwitch);
    auto *slot = new QWidget(this);
    // The slot keeps the toolbar from shifting when Equalize hides; it grows with a wider font.
    slot->setFixedWidth(std::max(kEqualizeSlotWidth, m_equalize->sizeHint().width()));
    auto *slotLayout = new QHBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_equalize->setParent(slot);
    slotLayout->addWidget(m_equalize, 0, Qt::AlignLeft | Qt::AlignVCenter);
    view->addWidget(slot);
    row->addWidget(makeDivider(this), 0, Qt::AlignVCenter);

    QHBoxLayout *scan = makeGroup(row, this);
    scan->addWidget(m_sort);
    scan->addWidget(m_scan);
    row->addWidget(makeDivider(this), 0, Qt::AlignVCenter);

    QHBoxLayout *awake = makeGroup(row, this);
    awake->addWidget(m_awake);
    awake->addWidget(m_settings);
    row->addWidget(makeDivider(this), 0, Qt::AlignVCenter);

    QHBoxLayout *filter = makeGroup(row, this);
    auto *caption = new QLabel(QStringLiteral("Filter"), this);
    caption->setFont(CardFont::system(12, QFont::Medium));
    QPalette captionPalette = caption->palette();
    captionPalette.setColor(QPalette::WindowText, StatusColors::secondaryLabel());
    caption->setPalette(captionPalette);
    filter->addWidget(caption, 0, Qt::AlignVCenter);
    filter->addWidget(m_filter, 0, Qt::AlignVCenter);
    filter->addWidget(m_domain, 0, Qt::AlignVCenter);

    row->addWidget(m_search, 0, Qt::AlignVCenter);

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

    setViewMode(initialViewMode);
    m_filter->setSelection(int(initialFilterMode));
    m_domain->setSelection(int(initialDomainMode));
    setAwakeActive(false);
    rebuildSortMenu();
}

void MainViewToolbar::setViewMode(ViewMode viewMode)
{
    m_viewSwitch->setTitle(viewSwitchTitle(viewMode));
    m_viewSwitch->setSystemImage(viewSwitchSymbolName(viewMode));
    m_viewSwitch->setToolTip(viewSwitchHelp(viewMode));
}

void MainViewToolbar::setDomainMode(DomainMode domainMode)
{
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
    if (sortMode == m_sortMode)
        return;
    m_sortMode = sortMode;
    rebuildSortMenu();
}

void MainViewToolbar::setAwakeActive(bool active, const QString &failure)
{
    m_awake->setSelected(active);
    if (active)
        m_awake->setToolTip(QStringLiteral("Allow computer to sleep"));
    else if (!failure.isEmpty())
        m_awake->setToolTip(OutsideText::toolTip(
            QStringLiteral("Keep computer awake\nCould not keep the computer awake: ") + failure));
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
    m_sortMenu->setChosenAction(nullptr);
    m_sortMenu->clear();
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
    auto *bar = new HeaderBar(parent);
    bar->setObjectName(QStringLiteral("popoverHeaderBar"));
    bar->setFrameShape(QFrame::NoFrame);
    bar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar->setFixedHeight(kHeaderBarHeight);
    bar->setWidgetResizable(false);

    auto *padded = new QWidget;
    auto *layout = new QHBoxLayout(padded);
    layout->setContentsMargins(12, 8, 12, 8);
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
