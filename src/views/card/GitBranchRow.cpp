/*
 * Builds one branch line of a repository card and, for a branch that owns changed files, the list
 * of those files beneath it. changesForBranch decides which changes a branch owns. The constructor
 * lays the line out once and, when there are changes, routes clicks and press keys through
 * eventFilter to toggle. toggle flips m_expanded, and showExpansion makes the view match it:
 * opening builds a FileChangeList under the line, while closing detaches the list and then fades
 * it out or deletes it. The count beside the name is the listed changes minus those the open list
 * hides for a discard; it is kept current through the list's hiddenChangesChanged signal, which
 * the row passes on to its owner.
 */
#include "views/card/GitBranchRow.h"

#include "models/GitRepository.h"
#include "views/card/FileChangeRow.h"
#include "views/common/CardFont.h"
#include "views/common/CopyGlyphButton.h"
#include "views/common/ElidedLabel.h"
#include "views/common/FocusKeeper.h"
#include "views/common/FocusRing.h"
#include "views/common/OutsideText.h"
#include "views/common/RepoDataRowChrome.h"
#include "views/common/SearchHighlight.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolGlyph.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>

#include <cmath>

namespace {

// Rounds a layout measure, which may be fractional, to the nearest whole pixel, with halves going
// away from zero; 21.5 gives 22.
int points(double value)
{
    return int(std::lround(value));
}

} // namespace

std::optional<GitBranchRow::Changes> GitBranchRow::changesForBranch(const GitRepository &repository,
                                                                    const GitBranch &branch)
{
    // The current branch takes the repository's own uncommitted changes first. Worktrees are
    // looked at only when there are none, so a worktree on the current branch is ignored while the
    // main checkout has changes.
    if (branch.isCurrent() && !repository.uncommittedChanges().isEmpty())
        return Changes { repository.uncommittedChanges(), repository.path() };
    // The first listed worktree on this branch that has changes wins; later worktrees on the same
    // branch are never reached.
    for (const GitWorktree &worktree : repository.worktrees()) {
        if (worktree.branch() != branch.name() || worktree.changes().isEmpty())
            continue;
        return Changes { worktree.changes(), worktree.path() };
    }
    return std::nullopt;
}

// m_expanded is initialised from changes && isExpanded, so a row without changes starts closed
// whatever the caller passes.
GitBranchRow::GitBranchRow(const GitBranch &branch, const std::optional<Changes> &changes, bool isExpanded,
                           const RepositorySectionLayout &layout, Callbacks callbacks, QWidget *parent)
    : QWidget(parent)
    , m_branch(branch)
    , m_changes(changes)
    , m_expanded(changes && isExpanded)
    , m_layout(layout)
    , m_callbacks(std::move(callbacks))
{
    FocusKeeper::setRole(this, QStringLiteral("branch:") + branch.name());
    const bool isDefault = branch.isDefault();
    auto *inner = new QWidget;
    auto *row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    const int chevronWidth = points(layout.rowChevronSlotWidth);
    if (m_changes) {
        m_chevron = new SymbolGlyph(QStringLiteral("chevron.right"), 9, StatusColors::secondaryLabel(),
                                    QSize(chevronWidth, 9), inner);
        row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    } else {
        // Keeps the names in line with the rows that have a chevron.
        auto *slot = new QWidget(inner);
        slot->setFixedSize(chevronWidth, 0);
        row->addWidget(slot);
    }

    // Being current outranks being default: the checked-out default branch gets the filled blue
    // dot, other default branches a green ring, and every other branch an orange ring.
    const QColor dotColor = branch.isCurrent()
        ? StatusColors::color(StatusColor::Blue)
        : StatusColors::color(isDefault ? StatusColor::Green : StatusColor::Orange);
    m_dot = new SymbolGlyph(branch.isCurrent() ? QStringLiteral("circle.fill") : QStringLiteral("circle"), 7,
                            dotColor, QSize(7, 7), inner);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    row->addWidget(new SymbolGlyph(QStringLiteral("arrow.triangle.branch"), 10,
                                   StatusColors::secondaryLabel(), QSize(10, 10), inner),
                   0, Qt::AlignVCenter);

    m_name = new ElidedLabel(branch.name(), inner);
    m_name->setFont(CardFont::system(11, QFont::Normal));
    // The default branch's name is dimmed to the secondary colour; every other name is white.
    m_name->setColor(isDefault ? StatusColors::secondaryLabel() : QColor(Qt::white));
    m_name->setElideMode(Qt::ElideMiddle);
    SearchHighlight::highlightIfSearchMatch(m_name, branch.name());
    row->addWidget(m_name, 0, Qt::AlignVCenter);

    const QString name = branch.name();
    // The name is captured by value, and onCopy is checked at click time because the caller may
    // leave it empty.
    m_copyButton = new CopyGlyphButton(
        name, tr("Copy branch name"),
        [this, name] {
            if (m_callbacks.onCopy)
                m_callbacks.onCopy(name, tr("Branch name copied"));
        },
        inner);
    row->addWidget(m_copyButton, 0, Qt::AlignVCenter);

    if (branch.isCurrent()) {
        m_badge = new QLabel(tr("current"), inner);
        m_badge->setFont(CardFont::system(10, QFont::Medium));
        m_badge->setStyleSheet(QStringLiteral("QLabel { color: rgba(255,255,255,140); "
                                              "background: rgba(255,255,255,17); "
                                              "border: 0.5px solid rgba(255,255,255,15); "
                                              "border-radius: 5px; padding: 2px 6px; }"));
        row->addWidget(m_badge, 0, Qt::AlignVCenter);
    }

    if (branch.isUpstreamGone()) {
        m_upstreamGone = new QLabel(tr("upstream gone"), inner);
        m_upstreamGone->setFont(CardFont::system(10, QFont::Medium));
        QPalette palette = m_upstreamGone->palette();
        palette.setColor(QPalette::WindowText, StatusColors::color(StatusColor::Orange));
        m_upstreamGone->setPalette(palette);
        m_upstreamGone->setToolTip(
            OutsideText::toolTip(tr("Its upstream %1 no longer exists").arg(branch.upstream())));
        row->addWidget(m_upstreamGone, 0, Qt::AlignVCenter);
    }

    // The count and the warning mark share this frame, so the end column has one width whichever
    // of them the row shows.
    const QSize actionFrame(points(layout.actionColumnWidth), points(layout.actionControlHeight));
    // One of three endings: a row with changes shows its count; otherwise a non-default branch
    // shows the warning mark, and a default one shows nothing. Each ending adds a stretch first,
    // which pushes the end item to the right edge.
    if (m_changes) {
        row->addStretch(1);
        // Starts at the full number of listed changes; refreshCount later subtracts the rows
        // hidden for a discard.
        m_count = new QLabel(QString::number(m_changes->changes.size()), inner);
        m_count->setFont(CardFont::monospaced(11, QFont::DemiBold));
        m_count->setAlignment(Qt::AlignCenter);
        m_count->setMinimumSize(actionFrame);
        QPalette palette = m_count->palette();
        palette.setColor(QPalette::WindowText, StatusColors::color(StatusColor::Orange));
        m_count->setPalette(palette);
        row->addWidget(m_count, 0, Qt::AlignVCenter);
    } else if (!isDefault) {
        row->addStretch(1);
        m_warning = new SymbolGlyph(QStringLiteral("exclamationmark.circle"), 13,
                                    StatusColors::color(StatusColor::Orange), actionFrame, inner);
        row->addWidget(m_warning, 0, Qt::AlignVCenter);
    } else {
        row->addStretch(1);
    }

    m_chrome = new RepoDataRowChrome(inner, layout.rowLeadingInset, layout.rowTrailingInset, 22, false, this);
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(2);
    m_body->addWidget(m_chrome);
    if (m_changes) {
        // Clicks anywhere on the row, but not on its copy button, open and close the list; so do
        // Space, Enter and Return on the line reached with Tab.
        m_chrome->setFocusPolicy(Qt::TabFocus);
        m_chrome->installEventFilter(this);
        // Only the children that exist at this point get the filter. The copy button is left out,
        // so a click on it copies instead of opening or closing the list.
        for (QWidget *child : m_chrome->findChildren<QWidget *>())
            if (child != m_copyButton)
                child->installEventFilter(this);
    }
    // For a row that starts open, this builds the list without a fade; a row without changes
    // returns at once.
    showExpansion(false);
}

QList<FileChangeRow *> GitBranchRow::fileRows() const
{
    return m_fileList ? m_fileList->rows() : QList<FileChangeRow *>();
}

void GitBranchRow::toggle()
{
    // A row without changes has nothing to open, so clicks and keys on it change nothing.
    if (!m_changes)
        return;
    m_expanded = !m_expanded;
    // A copy: the caller may rebuild the row.
    const std::function<void(bool)> toggled = m_callbacks.onToggled;
    // The change is animated only when the reveal duration is positive. The callback runs last,
    // after the view already matches m_expanded, so the row's own work is done before the caller
    // acts.
    showExpansion(m_animation.durationMs > 0);
    if (toggled)
        toggled(m_expanded);
}

bool GitBranchRow::eventFilter(QObject *watched, QEvent *event)
{
    // Press keys count only on the chrome itself, the widget that takes Tab focus. Returning true
    // consumes the key, so it goes no further.
    if (watched == m_chrome && event->type() == QEvent::KeyPress
        && FocusRing::isPressKey(static_cast<QKeyEvent *>(event))) {
        toggle();
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        // The release must be of the left button and inside the watched widget's own rectangle. A
        // press that is dragged off the row before release therefore does nothing.
        if (mouse->button() == Qt::LeftButton && widget
            && widget->rect().contains(mouse->position().toPoint())) {
            toggle();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GitBranchRow::showExpansion(bool animated)
{
    if (!m_changes)
        return;
    // The chevron and the chrome's active look follow m_expanded on every call, including the
    // first one from the constructor.
    m_chevron->setSymbolName(m_expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    m_chrome->setActive(m_expanded);
    if (!m_expanded) {
        // The closing list fades out on its own; a reopen builds a fresh one meanwhile.
        QWidget *list = m_fileList;
        // The fields are cleared before the fade, so a reopen during the fade finds no list and
        // builds a fresh one, while the old one is still fading.
        m_fileList = nullptr;
        m_overflow = nullptr;
        // Without animation, the old list is deleted at once.
        if (list && animated)
            fade(list, false);
        else
            delete list;
        // A closed list hides no row: the count and the card's counts are the listing's again.
        if (list) {
            // m_fileList is already null at this point, so hiddenChanges is empty and the count
            // returns to the full listing; for example, 5 changes with 2 hidden show 3 while open
            // and 5 again after closing.
            refreshCount();
            Q_EMIT hiddenChangesChanged();
        }
        return;
    }
    // An open row that already has its list keeps it; nothing is rebuilt.
    if (m_fileList)
        return;
    m_fileList = buildFileList();
    // Index 1 puts the list directly under the chrome in the row's vertical layout.
    m_body->insertWidget(1, m_fileList);
    if (animated)
        fade(m_fileList, true);
}

void GitBranchRow::fade(QWidget *list, bool in)
{
    // The effect is parented to the list and the animation to the effect, so both go away when the
    // list is deleted.
    auto *effect = new QGraphicsOpacityEffect(list);
    effect->setOpacity(in ? 0.0 : 1.0);
    list->setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", effect);
    // Duration and easing come from m_animation, which is easeInOut over 140 ms unless
    // setRevealAnimation replaced it.
    animation->setDuration(m_animation.durationMs);
    animation->setEasingCurve(m_animation.easing);
    animation->setStartValue(in ? 0.0 : 1.0);
    animation->setEndValue(in ? 1.0 : 0.0);
    // With the list as context object, the lambda never runs for a list that was already deleted.
    // A finished fade-in removes the effect so the list draws normally, and a finished fade-out
    // deletes the list.
    connect(animation, &QPropertyAnimation::finished, list, [list, in] {
        if (in)
            list->setGraphicsEffect(nullptr);
        else
            list->deleteLater();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

FileChangeList *GitBranchRow::buildFileList()
{
    FileChangeList::Callbacks callbacks;
    // The list gets the copy and discard callbacks but not onToggled, which only the branch line
    // uses.
    callbacks.onCopy = m_callbacks.onCopy;
    callbacks.onDiscardSucceeded = m_callbacks.onDiscardSucceeded;
    auto *list = new FileChangeList(m_changes->basePath, m_changes->changes, std::move(callbacks), this);
    m_overflow = list->overflowLabel();
    // Each time the list hides or brings back a row, the count is recomputed and the owner is
    // told.
    connect(list, &FileChangeList::hiddenChangesChanged, this, [this] {
        refreshCount();
        Q_EMIT hiddenChangesChanged();
    });
    return list;
}

QList<FileChange> GitBranchRow::hiddenChanges() const
{
    return m_fileList ? m_fileList->hiddenChanges() : QList<FileChange>();
}

void GitBranchRow::refreshCount()
{
    // m_count exists only for a row with changes, so m_changes is set whenever it is dereferenced
    // here; 4 changes with 1 hidden gives "3".
    if (m_count)
        m_count->setText(QString::number(m_changes->changes.size() - hiddenChanges().size()));
}
