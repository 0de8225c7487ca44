#include "views/main/RepositoryList.h"

#include "services/scanning/RepositoryScanner.h"
#include "views/common/ActivitySpinner.h"
#include "views/common/QuorvaneAppearance.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolIcons.h"
#include "views/main/MasonryLayout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Font sizes of the caption, caption-2, title-2 and title-3 text styles.
constexpr int kCaptionFont = 10;
constexpr int kCaption2Font = 10;
constexpr int kTitle2Font = 17;
constexpr int kTitle3Font = 15;
constexpr int kCheckmarkSide = 48;
// The default padding between an overlay and the edges it is pushed to.
constexpr int kOverlayPadding = 16;

// The pill's background: a dark, translucent rounded rectangle standing in for the thin
// material.
class ActivityPill : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(QuorvaneAppearance::roundedShape(QRectF(rect()), 8),
                         QColor::fromRgbF(0.16f, 0.16f, 0.17f, 0.78f));
    }
};

QFont sizedFont(QFont font, int pixelSize)
{
    font.setPixelSize(pixelSize);
    return font;
}

void setSecondaryColor(QLabel *label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, StatusColors::secondaryLabel());
    label->setPalette(palette);
}

// Plain, never interpreted: repository-derived and fixed texts alike.
QLabel *plainLabel(int pixelSize, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(sizedFont(label->font(), pixelSize));
    label->setAlignment(Qt::AlignCenter);
    setSecondaryColor(label);
    return label;
}

// A scroll area that draws nothing of its own, so the window backdrop shows through.
void makeTransparent(QScrollArea *scroll)
{
    // The cards' controls take the focus and scroll themselves into view; the area itself would
    // be a stop that shows nothing.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    if (QWidget *widget = scroll->widget())
        widget->setAutoFillBackground(false);
}

// Removes a card or column that may still be on the call stack (a card's own button can set
// off the change that drops it): hidden now, deleted when control returns to the event loop.
void retire(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->deleteLater();
}

} // namespace

RepositoryList::RepositoryList(RepositoryScanner *scanner, CardFactory factory, ViewMode viewMode,
                               QWidget *parent)
    : QWidget(parent)
    , m_scanner(scanner)
    , m_factory(std::move(factory))
    , m_viewMode(viewMode)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_activityPill = new ActivityPill(this);
    m_activityPill->setObjectName(QStringLiteral("repositoryActivityPill"));
    auto *pillLayout = new QHBoxLayout(m_activityPill);
    pillLayout->setContentsMargins(8, 8, 8, 8);
    pillLayout->setSpacing(8);
    pillLayout->addWidget(new ActivitySpinner(ActivitySpinner::smallDiameter, m_activityPill), 0,
                          Qt::AlignVCenter);
    m_activityLabel = plainLabel(kCaption2Font, m_activityPill);
    pillLayout->addWidget(m_activityLabel, 0, Qt::AlignVCenter);
    m_activityPill->hide();

    m_materializeTimer = new QTimer(this);
    m_materializeTimer->setSingleShot(true);
    m_materializeTimer->setInterval(0);
    connect(m_materializeTimer, &QTimer::timeout, this, &RepositoryList::materializeNearViewport);

    buildArea();
}

RepositoryList::~RepositoryList()
{
    destroyArea();
}

MasonryPlacement::Configuration RepositoryList::masonryConfiguration()
{
    return { 2, 760, 8 };
}

QString RepositoryList::noResultsMessage(MainViewModes::DomainMode domainMode)
{
    switch (domainMode) {
    case MainViewModes::DomainMode::Git:
        return QStringLiteral("No repos found");
    case MainViewModes::DomainMode::Issues:
        return QStringLiteral("No repos with open issues or PRs found");
    case MainViewModes::DomainMode::Dependencies:
        return QStringLiteral("No repos with dependency updates found");
    case MainViewModes::DomainMode::Combined:
        break;
    }
    return QStringLiteral("No repos with action needed found");
}

QString RepositoryList::issuesSwitchedOffMessage()
{
    return QStringLiteral("Issues are switched off\nSwitch them on in Settings \u203a Display \u203a Show "
                          "GitHub issues");
}

QString RepositoryList::noResultsMessage(MainViewModes::DomainMode domainMode,
                                         MainViewModes::FilterMode filterMode, const QString &searchText,
                                         qsizetype repositoryCount, qsizetype hiddenMatchCount,
                                         qsizetype couldNotBeCheckedCount, qsizetype notYetCheckedCount,
                                         qsizetype notYetReadCount, bool issuesSwitchedOff)
{
    if (repositoryCount <= 0)
        return QStringLiteral("No repos found\nAdd repositories in Settings \u203a Repositories or find them "
                              "in Settings \u203a Discovery");
    // Nothing was fetched: "no open issues" would be a guess, and no filter or search changes that.
    if (issuesSwitchedOff && domainMode == MainViewModes::DomainMode::Issues)
        return issuesSwitchedOffMessage();
    // Combined leaves the issues out: its "in order" and "none found" do not cover them.
    const QString issuesOffNote = issuesSwitchedOff && domainMode == MainViewModes::DomainMode::Combined
        ? QStringLiteral(" \u00B7 issues are switched off")
        : QString();
    const bool needsFilter = filterMode == MainViewModes::FilterMode::Dirty;
    if (!searchText.isEmpty() && needsFilter && hiddenMatchCount > 0) {
        // The repository exists but is in order: saying it does not match would mislead.
        if (hiddenMatchCount == 1)
            return QStringLiteral(
                       "The Needs filter hides the repository matching '%1'\nChoose All to show it")
                .arg(searchText);
        return QStringLiteral("The Needs filter hides the %1 repositories matching '%2'\nChoose All to show "
                              "them")
            .arg(QString::number(hiddenMatchCount), searchText);
    }
    if (!searchText.isEmpty())
        return QStringLiteral("No repository matches '%1'").arg(searchText);
    const bool allKnown = couldNotBeCheckedCount <= 0 && notYetCheckedCount <= 0 && notYetReadCount <= 0;
    if (needsFilter && allKnown
        && (domainMode == MainViewModes::DomainMode::Git
            || domainMode == MainViewModes::DomainMode::Combined)) {
        return (repositoryCount == 1
                    ? QStringLiteral("The repository is in order")
                    : QStringLiteral("All %1 repositories are in order").arg(repositoryCount))
            + issuesOffNote;
    }
    QString text = noResultsMessage(domainMode);
    if (couldNotBeCheckedCount > 0)
        text += QStringLiteral(" \u00B7 %1 could not be checked").arg(couldNotBeCheckedCount);
    if (notYetCheckedCount > 0)
        text += QStringLiteral(" \u00B7 %1 still being checked").arg(notYetCheckedCount);
    if (notYetReadCount > 0)
        text += QStringLiteral(" \u00B7 %1 not read yet").arg(notYetReadCount);
    return text + issuesOffNote;
}

QString RepositoryList::readProgressText(int readCount, int totalCount)
{
    return QStringLiteral("Reading repositories\u2026 (%1/%2)").arg(readCount).arg(std::max(totalCount, 1));
}

QString RepositoryList::readPillText(int readCount, int totalCount)
{
    return QStringLiteral("Reading %1/%2").arg(readCount).arg(std::max(totalCount, 1));
}

QString RepositoryList::issueFetchProgressText(int fetchedCount, int totalCount)
{
    return QStringLiteral("Fetching issues and pull requests\u2026 (%1/%2)")
        .arg(fetchedCount)
        .arg(std::max(totalCount, 1));
}

QString RepositoryList::scanningMessage()
{
    return QStringLiteral("Scanning repositories\u2026");
}

QString RepositoryList::dependencyProgressText(int completedCount, int totalCount)
{
    return QStringLiteral("Checking dependencies\u2026 (%1/%2)")
        .arg(completedCount)
        .arg(std::max(totalCount, 1));
}

QString RepositoryList::dependencyPillText(int completedCount, int totalCount)
{
    return QStringLiteral("Deps %1/%2").arg(completedCount).arg(std::max(totalCount, 1));
}

double RepositoryList::columnWidthFor(double availableWidth, qsizetype count)
{
    if (count <= 0)
        return availableWidth;
    const double shared = availableWidth / double(count);
    return shared >= minimumColumnWidth ? shared : double(minimumColumnWidth);
}

double RepositoryList::rowWidthFor(double availableWidth, qsizetype count)
{
    return std::max(availableWidth, double(count) * minimumColumnWidth);
}

// MARK: - Content

void RepositoryList::setRepositories(const QList<GitRepository> &ordered)
{
    QList<GitRepository> repositories;
    repositories.reserve(ordered.size());
    QHash<QString, qsizetype> indexOfPath;
    indexOfPath.reserve(ordered.size());
    for (const GitRepository &repository : ordered) {
        if (indexOfPath.contains(repository.path()))
            continue;
        indexOfPath.insert(repository.path(), repositories.size());
        repositories.append(repository);
    }

    QList<QWidget *> retired;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (indexOfPath.contains(it.key())) {
            ++it;
            continue;
        }
        retired.append(it->column ? static_cast<QWidget *>(it->column) : it->card.data());
        it = m_entries.erase(it);
    }

    for (const GitRepository &repository : std::as_const(repositories)) {
        auto it = m_entries.find(repository.path());
        if (it == m_entries.end()) {
            m_entries.insert(repository.path(), Entry { repository, {}, {} });
        } else if (it->repository != repository) {
            // Any field may be drawn, the read problem and the placeholder flag included.
            it->repository = repository;
            if (it->card && m_factory.update)
                m_factory.update(it->card, repository);
        }
    }

    m_repositories = repositories;
    m_indexOfPath = indexOfPath;

    if (m_viewMode == ViewMode::List)
        syncListCards();
    else
        layoutColumns();
    for (QWidget *widget : std::as_const(retired))
        retire(widget);
    updateMessages();
}

void RepositoryList::setViewMode(ViewMode viewMode)
{
    if (viewMode == m_viewMode)
        return;
    m_viewMode = viewMode;
    destroyArea();
    buildArea();
}

void RepositoryList::setStatus(const Status &status)
{
    if (status == m_status)
        return;
    m_status = status;
    updateMessages();
}

QWidget *RepositoryList::card(const QString &path) const
{
    const auto it = m_entries.constFind(path);
    return it == m_entries.cend() ? nullptr : it->card.data();
}

QList<QWidget *> RepositoryList::cards() const
{
    QList<QWidget *> result;
    result.reserve(m_repositories.size());
    for (const GitRepository &repository : m_repositories) {
        if (QWidget *widget = card(repository.path()))
            result.append(widget);
    }
    return result;
}

void RepositoryList::refreshCards()
{
    if (!m_factory.update)
        return;
    for (const GitRepository &repository : std::as_const(m_repositories)) {
        if (QWidget *widget = card(repository.path()))
            m_factory.update(widget, repository);
    }
}

QScrollArea *RepositoryList::scrollArea() const
{
    return m_viewMode == ViewMode::List ? m_listScroll : m_columnScroll;
}

QScrollArea *RepositoryList::column(const QString &path) const
{
    const auto it = m_entries.constFind(path);
    return it == m_entries.cend() ? nullptr : it->column.data();
}

QWidget *RepositoryList::createCard(Entry &entry, QWidget *parent)
{
    if (!m_factory.create)
        return nullptr;
    QWidget *widget
        = m_factory.create(entry.repository, m_viewMode,
                           RepositoryCardActions::forRepository(m_scanner, entry.repository.path()), parent);
    if (!widget)
        return nullptr;
    if (widget->parentWidget() != parent)
        widget->setParent(parent);
    // Shown at once (not on the next event-loop turn), unless the factory hid it on purpose.
    if (!widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
        widget->show();
    entry.card = widget;
    return widget;
}

// MARK: - Areas

void RepositoryList::buildArea()
{
    for (Entry &entry : m_entries) {
        entry.card.clear();
        entry.column.clear();
    }
    if (m_viewMode == ViewMode::List)
        buildListArea();
    else
        buildColumnArea();
    layout()->addWidget(m_area);
    if (m_viewMode == ViewMode::List)
        syncListCards();
    else
        layoutColumns();
    updateMessages();
    m_activityPill->raise();
}

void RepositoryList::destroyArea()
{
    // The cards go with their area: a new mode starts with new cards. The members are cleared
    // first, so that events the dying widgets still send find no half-destroyed area.
    QWidget *area = m_area;
    if (m_listScroll) {
        m_listScroll->viewport()->removeEventFilter(this);
        m_masonryHost->removeEventFilter(this);
        m_listScroll->verticalScrollBar()->disconnect(this);
    }
    m_materializeTimer->stop();
    if (m_columnScroll) {
        m_columnScroll->viewport()->removeEventFilter(this);
        m_columnScroll->horizontalScrollBar()->disconnect(this);
    }
    m_area = nullptr;
    m_listScroll = nullptr;
    m_masonryHost = nullptr;
    m_masonry = nullptr;
    m_listMessage = nullptr;
    m_listSpinner = nullptr;
    m_listMessageLabel = nullptr;
    m_columnScroll = nullptr;
    m_columnStrip = nullptr;
    m_columnMessage = nullptr;
    m_columnSpinner = nullptr;
    m_columnCheckmark = nullptr;
    m_columnOffMark = nullptr;
    m_columnMessageLabel = nullptr;
    delete area;
}

void RepositoryList::buildListArea()
{
    m_listScroll = new QScrollArea(this);
    m_area = m_listScroll;
    m_listScroll->setWidgetResizable(true);
    m_listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // Empty list: the message (or the dependency progress) centred near the top: 8 of the
    // stack's padding and 24 of its own above, 8 of each below.
    m_listMessage = new QWidget(content);
    auto *messageLayout = new QVBoxLayout(m_listMessage);
    messageLayout->setContentsMargins(0, 32, 0, 16);
    messageLayout->setSpacing(8);
    m_listSpinner = new ActivitySpinner(ActivitySpinner::smallDiameter, m_listMessage);
    messageLayout->addWidget(m_listSpinner, 0, Qt::AlignHCenter);
    m_listMessageLabel = plainLabel(kCaptionFont, m_listMessage);
    m_listMessageLabel->setWordWrap(true);
    messageLayout->addWidget(m_listMessageLabel);
    stack->addWidget(m_listMessage);

    // The cards: 12 to the sides, 8 of the stack's and 4 of their own above and below.
    m_masonryHost = new QWidget(content);
    m_masonry = new MasonryLayout(masonryConfiguration(), m_masonryHost);
    m_masonry->setContentsMargins(12, 12, 12, 12);
    stack->addWidget(m_masonryHost);
    stack->addStretch(1);

    m_listScroll->setWidget(content);
    makeTransparent(m_listScroll);
    // Neither paints anything of its own and the cards hang from the top: when a card changes
    // height, only what moved or came into view is repainted, not the whole visible list.
    content->setAttribute(Qt::WA_StaticContents);
    m_masonryHost->setAttribute(Qt::WA_StaticContents);
    // The cards wrap to the viewport's width: a card that asks for more is squeezed rather than
    // widening the list past the window edge, where its trailing buttons and badges would be cut.
    m_listScroll->viewport()->installEventFilter(this);
    m_masonryHost->installEventFilter(this);
    connect(m_listScroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &RepositoryList::scheduleMaterialize);
}

void RepositoryList::buildColumnArea()
{
    m_area = new QWidget(this);
    auto *areaLayout = new QVBoxLayout(m_area);
    // The columns: 4 to the sides, 8 above and below.
    areaLayout->setContentsMargins(4, 8, 4, 8);
    areaLayout->setSpacing(0);

    m_columnScroll = new QScrollArea(m_area);
    m_columnScroll->setWidgetResizable(false);
    m_columnScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_columnScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_columnStrip = new QWidget;
    m_columnScroll->setWidget(m_columnStrip);
    makeTransparent(m_columnScroll);
    m_columnScroll->viewport()->installEventFilter(this);
    connect(m_columnScroll->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { layoutColumns(); });
    areaLayout->addWidget(m_columnScroll);

    // Empty list: a green check mark (or the grey mark of a domain switched off) and the message
    // (or the dependency progress) in the middle of the whole area.
    m_columnMessage = new QWidget(m_area);
    auto *messageLayout = new QVBoxLayout(m_columnMessage);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    messageLayout->setSpacing(16);
    messageLayout->addStretch(1);
    m_columnSpinner = new ActivitySpinner(ActivitySpinner::regularDiameter, m_columnMessage);
    messageLayout->addWidget(m_columnSpinner, 0, Qt::AlignHCenter);
    m_columnCheckmark = new QLabel(m_columnMessage);
    m_columnCheckmark->setObjectName(QStringLiteral("noResultsCheckmark"));
    m_columnCheckmark->setPixmap(
        SymbolIcons::icon(QStringLiteral("checkmark.circle.fill"), StatusColors::color(StatusColor::Green))
            .pixmap(QSize(kCheckmarkSide, kCheckmarkSide)));
    m_columnCheckmark->setFixedSize(kCheckmarkSide, kCheckmarkSide);
    messageLayout->addWidget(m_columnCheckmark, 0, Qt::AlignHCenter);
    m_columnOffMark = new QLabel(m_columnMessage);
    m_columnOffMark->setObjectName(QStringLiteral("noResultsOffMark"));
    m_columnOffMark->setPixmap(
        SymbolIcons::icon(QStringLiteral("minus.circle.fill"), StatusColors::tertiaryLabel())
            .pixmap(QSize(kCheckmarkSide, kCheckmarkSide)));
    m_columnOffMark->setFixedSize(kCheckmarkSide, kCheckmarkSide);
    messageLayout->addWidget(m_columnOffMark, 0, Qt::AlignHCenter);
    m_columnMessageLabel = plainLabel(kTitle2Font, m_columnMessage);
    m_columnMessageLabel->setWordWrap(true);
    messageLayout->addWidget(m_columnMessageLabel);
    messageLayout->addStretch(1);
    areaLayout->addWidget(m_columnMessage);
}

// MARK: - List mode

void RepositoryList::syncListCards()
{
    if (!m_masonry)
        return;
    QList<QWidget *> ordered;
    ordered.reserve(m_repositories.size());
    for (const GitRepository &repository : std::as_const(m_repositories)) {
        Entry &entry = m_entries[repository.path()];
        QWidget *widget = entry.card ? entry.card.data() : createCard(entry, m_masonryHost);
        if (widget)
            ordered.append(widget);
    }
    m_masonry->setWidgets(ordered);
    scheduleMaterialize();
}

void RepositoryList::scheduleMaterialize()
{
    if (m_factory.materialize && m_masonry && !m_materializeTimer->isActive())
        m_materializeTimer->start();
}

void RepositoryList::settleListLayout()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (!m_listScroll)
        return;
    // The scroll area sizes the list to its new height now rather than on a later turn.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_listScroll, &request);
}

void RepositoryList::materializeNearViewport()
{
    if (!m_masonry || !m_factory.materialize || !m_listScroll->viewport()->isVisible())
        return;
    // The cards' places come from the layout: let the pending layout work run first.
    settleListLayout();
    if (!m_masonry)
        return;

    QScrollBar *bar = m_listScroll->verticalScrollBar();
    const int viewportHeight = m_listScroll->viewport()->height();
    const int top = bar->value();
    const int reach = int(std::ceil(viewportHeight * materializeReach));
    const int hostTop = m_masonryHost->y();
    const auto cardTop = [hostTop](const QWidget *card) {
        return hostTop + card->y();
    };

    // The visible cards first, then those within reach above and below.
    QStringList visible;
    QStringList near;
    QPointer<QWidget> anchor;
    bool anchorAbove = false;
    for (const GitRepository &repository : std::as_const(m_repositories)) {
        Entry &entry = m_entries[repository.path()];
        QWidget *card = entry.card;
        if (!card || card->isHidden())
            continue;
        const int y0 = cardTop(card);
        const int y1 = y0 + card->height();
        const bool onScreen = y1 > top && y0 < top + viewportHeight;
        // The anchor is the first card that starts in view (one partly above may still grow
        // downwards), else the one that fills the view.
        if (onScreen) {
            const bool startsInView = y0 >= top;
            if (!anchor || (startsInView && (anchorAbove || y0 < cardTop(anchor)))) {
                anchor = card;
                anchorAbove = !startsInView;
            }
        }
        if (onScreen)
            visible.append(repository.path());
        else if (y1 > top - reach && y0 < top + viewportHeight + reach)
            near.append(repository.path());
    }
    if (visible.isEmpty() && near.isEmpty())
        return;

    const int anchorTop = anchor ? cardTop(anchor) : 0;
    int built = 0;
    bool more = false;
    // Looked up by path each time: building a card may run code that changes the list.
    for (const QString &path : visible + near) {
        if (built == materializeBatch) {
            more = true;
            break;
        }
        const auto it = m_entries.find(path);
        // A card that has its details already says so by building nothing.
        if (it == m_entries.end() || !it->card)
            continue;
        if (m_factory.materialize(it->card))
            ++built;
    }
    if (built > 0) {
        settleListLayout();
        // Cards above the anchor changed height: move by as much, so that what the user looks
        // at stays where it was.
        if (anchor && m_masonry && top > 0) {
            const int delta = cardTop(anchor) - anchorTop;
            if (delta != 0)
                bar->setValue(top + delta);
        }
    }
    if (more)
        scheduleMaterialize();
}

// MARK: - Column mode

void RepositoryList::layoutColumns()
{
    if (!m_columnScroll)
        return;
    // Resizing the row can show or hide the scroll bar, which resizes the viewport and calls
    // back in here; the outer call then lays out once more with the final size.
    if (m_inColumnLayout) {
        m_columnLayoutPending = true;
        return;
    }
    m_inColumnLayout = true;
    do {
        m_columnLayoutPending = false;
        const qsizetype count = m_repositories.size();
        const QWidget *viewport = m_columnScroll->viewport();
        const double available = viewport->width();
        const int height = viewport->height();
        const double width = columnWidthFor(available, count);
        const int rowWidth = int(std::min(std::ceil(rowWidthFor(available, count)), double(QWIDGETSIZE_MAX)));
        if (m_columnStrip->size() != QSize(rowWidth, height))
            m_columnStrip->resize(rowWidth, height);
        if (m_columnLayoutPending)
            continue;

        // Columns near the visible part (one viewport either side) are built; built columns
        // stay and follow their index.
        if (count > 0 && width > 0) {
            const double left = m_columnScroll->horizontalScrollBar()->value();
            const double reach = std::max(available, double(minimumColumnWidth));
            const qsizetype first
                = std::clamp<qsizetype>(qsizetype(std::floor((left - reach) / width)), 0, count - 1);
            const qsizetype last = std::clamp<qsizetype>(
                qsizetype(std::ceil((left + available + reach) / width)), 0, count - 1);
            for (qsizetype index = first; index <= last; ++index) {
                Entry &entry = m_entries[m_repositories.at(index).path()];
                if (!entry.column)
                    buildColumn(entry);
            }
        }
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (!it->column)
                continue;
            const qsizetype index = m_indexOfPath.value(it.key(), -1);
            if (index < 0)
                continue;
            const int x0 = int(std::lround(double(index) * width));
            const int x1 = int(std::lround(double(index + 1) * width));
            it->column->setGeometry(x0, 0, x1 - x0, height);
        }
    } while (m_columnLayoutPending);
    m_inColumnLayout = false;
}

void RepositoryList::buildColumn(Entry &entry)
{
    auto *column = new QScrollArea(m_columnStrip);
    column->setWidgetResizable(true);
    column->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    // The card: 8 to the sides, 4 above and below, inside the stack's 8 above and below.
    stack->setContentsMargins(8, 12, 8, 12);
    stack->setSpacing(0);
    if (QWidget *widget = createCard(entry, content))
        stack->addWidget(widget);
    stack->addStretch(1);
    column->setWidget(content);
    makeTransparent(column);
    column->show();
    entry.column = column;
}

void RepositoryList::scrollColumnsToLeadingEdge()
{
    if (m_repositories.isEmpty())
        return;
    QTimer::singleShot(0, this, [this] {
        if (m_viewMode == ViewMode::Columns && m_columnScroll)
            m_columnScroll->horizontalScrollBar()->setValue(m_columnScroll->horizontalScrollBar()->minimum());
    });
}

// MARK: - Messages and activity

void RepositoryList::updateMessages()
{
    const bool empty = m_repositories.isEmpty();
    const bool progress = m_status.showsReadProgress || m_status.showsDependencyProgress
        || m_status.showsIssueFetchProgress || m_status.awaitsFirstResults;
    QString text = m_status.noResultsMessage;
    // What is listed is a partial picture until every repository has been read.
    if (m_status.showsReadProgress)
        text = readProgressText(m_status.readCount, m_status.readTotalCount);
    else if (m_status.showsDependencyProgress)
        text = dependencyProgressText(m_status.dependencyCompletedCount, m_status.dependencyTotalCount);
    else if (m_status.awaitsFirstResults)
        text = scanningMessage();
    else if (m_status.showsIssueFetchProgress)
        text = issueFetchProgressText(m_status.issueFetchedCount, m_status.issueFetchTotalCount);
    if (m_listMessage) {
        m_listMessage->setVisible(empty);
        m_masonryHost->setVisible(!empty);
        m_listSpinner->setVisible(progress);
        m_listMessageLabel->setText(text);
    }
    if (m_columnMessage) {
        m_columnMessage->setVisible(empty);
        m_columnScroll->setVisible(!empty);
        m_columnSpinner->setVisible(progress);
        m_columnCheckmark->setVisible(!progress && m_status.noResultsIsGood
                                      && !m_status.noResultsIsSwitchedOff);
        m_columnOffMark->setVisible(!progress && m_status.noResultsIsSwitchedOff);
        m_columnMessageLabel->setFont(
            sizedFont(m_columnMessageLabel->font(), progress ? kTitle3Font : kTitle2Font));
        m_columnMessageLabel->setText(text);
    }
    updateActivityPill();
}

void RepositoryList::updateActivityPill()
{
    const bool shown = m_viewMode == ViewMode::List
        && (m_status.isScanning || m_status.showsReadProgress || m_status.showsDependencyProgress);
    m_activityLabel->setVisible(m_status.showsReadProgress || m_status.showsDependencyProgress);
    m_activityLabel->setText(
        m_status.showsReadProgress
            ? readPillText(m_status.readCount, m_status.readTotalCount)
            : dependencyPillText(m_status.dependencyCompletedCount, m_status.dependencyTotalCount));
    m_activityPill->setVisible(shown);
    if (shown) {
        placeActivityPill();
        m_activityPill->raise();
    }
}

void RepositoryList::placeActivityPill()
{
    m_activityPill->adjustSize();
    const QSize size = m_activityPill->sizeHint();
    m_activityPill->setGeometry(width() - kOverlayPadding - size.width(),
                                height() - kOverlayPadding - size.height(), size.width(), size.height());
}

bool RepositoryList::eventFilter(QObject *watched, QEvent *event)
{
    if (m_columnScroll && watched == m_columnScroll->viewport() && event->type() == QEvent::Resize)
        layoutColumns();
    if (m_listScroll && watched == m_listScroll->viewport()) {
        if (event->type() == QEvent::Resize)
            m_listScroll->widget()->setMaximumWidth(m_listScroll->viewport()->width());
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            scheduleMaterialize();
    }
    if (m_masonryHost && watched == m_masonryHost
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        scheduleMaterialize();
    return QWidget::eventFilter(watched, event);
}

void RepositoryList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_activityPill->isVisible())
        placeActivityPill();
}
