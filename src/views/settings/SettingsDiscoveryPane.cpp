/*
 * Builds the repository discovery page: a source card with the scan-directory and ignore-path
 * editors and a scan button, and a results card rebuilt from the model state. Editor edits go
 * straight into the state. The scan button calls discoverRepos, and every discoveryStateChanged
 * signal refreshes the button and rebuilds the results. Each result row passes its check state to
 * the model by repository id, and the pane's event filter lets a press anywhere on a row toggle
 * its check box. The add and ignore buttons are recreated on every rebuild, so their pointers are
 * cleared and set again there.
 */
#include "views/settings/SettingsDiscoveryPane.h"

#include "models/HomePath.h"
#include "services/core/RepositoryDiscovery.h"
#include "views/common/ActivitySpinner.h"
#include "views/common/CardFont.h"
#include "views/common/ElidedLabel.h"
#include "views/common/OutsideText.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolIcons.h"
#include "views/settings/SettingsCard.h"
#include "views/settings/SettingsModel.h"
#include "views/settings/SettingsPathEditor.h"
#include "views/settings/SettingsRow.h"
#include "views/settings/SettingsText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

SettingsDiscoveryPane::SettingsDiscoveryPane(SettingsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_scanDirs(new SettingsPathEditor(90))
    , m_ignorePaths(new SettingsPathEditor(78))
    , m_scanButton(new QPushButton)
    , m_spinner(new ActivitySpinner(ActivitySpinner::smallDiameter))
    , m_resultsCard(new SettingsCard(tr("Discovery Results"), std::nullopt))
{
    auto *sourceCard = new SettingsCard(tr("Scan Source Directories"), tr("One directory per line"));

    auto *scanBlock = new QWidget;
    auto *scanLayout = new QVBoxLayout(scanBlock);
    scanLayout->setContentsMargins(14, 12, 14, 0);
    scanLayout->setSpacing(4);
    m_scanDirs->setObjectName(QStringLiteral("scanDirectoriesEditor"));
    // The editors are filled from the state only here and after Ignore Selected. After that, the
    // state follows the editors through textEdited.
    m_scanDirs->setText(m_model->state().scanDirsText);
    scanLayout->addWidget(m_scanDirs);
    sourceCard->addContent(scanBlock);

    auto *ignoreBlock = new QWidget;
    auto *ignoreLayout = new QVBoxLayout(ignoreBlock);
    ignoreLayout->setContentsMargins(14, 2, 14, 0);
    ignoreLayout->setSpacing(4);
    ignoreLayout->addWidget(
        SettingsText::label(tr("Ignore Paths"), SettingsText::font(12, QFont::DemiBold), true));
    m_ignorePaths->setObjectName(QStringLiteral("ignorePathsEditor"));
    m_ignorePaths->setText(m_model->state().ignorePathsText);
    ignoreLayout->addWidget(m_ignorePaths);
    sourceCard->addContent(ignoreBlock);

    auto *buttonBlock = new QWidget;
    auto *buttonLayout = new QHBoxLayout(buttonBlock);
    buttonLayout->setContentsMargins(14, 12, 14, 12);
    buttonLayout->setSpacing(8);
    m_scanButton->setObjectName(QStringLiteral("scanButton"));
    buttonLayout->addWidget(m_scanButton);
    buttonLayout->addWidget(m_spinner);
    buttonLayout->addStretch(1);
    sourceCard->addContent(buttonBlock);

    connect(m_scanDirs, &SettingsPathEditor::textEdited, this,
            [this](const QString &text) { m_model->state().scanDirsText = text; });
    connect(m_ignorePaths, &SettingsPathEditor::textEdited, this,
            [this](const QString &text) { m_model->state().ignorePathsText = text; });
    connect(m_scanButton, &QPushButton::clicked, this, [this] { m_model->discoverRepos(); });
    // Both the button and the results are refreshed on every discovery state change.
    connect(m_model, &SettingsModel::discoveryStateChanged, this, [this] {
        refreshScanButton();
        reloadResults();
    });

    m_resultsCard->setObjectName(QStringLiteral("discoveryResultsCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(sourceCard);
    layout->addWidget(m_resultsCard);
    // Brings the button and the results card in line with the current state before any signal
    // arrives.
    refreshScanButton();
    reloadResults();
}

void SettingsDiscoveryPane::refreshScanButton()
{
    // While a scan runs, the button is disabled, shows no icon and the spinner is visible.
    const bool scanning = m_model->state().isDiscoveryScanInProgress;
    m_scanButton->setEnabled(!scanning);
    m_scanButton->setText(scanning ? tr("Scanning…") : tr("Scan for Git Repos"));
    m_scanButton->setIcon(scanning ? QIcon() : SymbolIcons::icon(QStringLiteral("arrow.clockwise")));
    m_spinner->setVisible(scanning);
}

void SettingsDiscoveryPane::reloadResults()
{
    const SettingsViewState &state = m_model->state();
    // Hidden until a walk has finished, but the results are still rebuilt while hidden.
    m_resultsCard->setVisible(state.hasDiscovered);
    const QList<SettingsDiscoveredRepo> &rows = state.discoveredRepos;
    // Three rows give "3 available"; an empty list hides the subtitle line.
    m_resultsCard->setSubtitle(rows.isEmpty() ? std::nullopt
                                              : std::optional<QString>(tr("%1 available").arg(rows.size())));
    if (m_results) {
        // The click that asked for this may come from a button inside the old results.
        m_results->hide();
        // deleteLater defers the deletion until control returns to the event loop, while hide
        // takes the old results off screen at once.
        m_results->deleteLater();
    }
    // The old buttons belong to the container being deleted, so these pointers are cleared and set
    // again only when there are rows.
    m_addSelected = nullptr;
    m_ignoreSelected = nullptr;
    m_results = new QWidget;
    auto *layout = new QVBoxLayout(m_results);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // An orange line of plain text above the results.
    const auto addNotice = [layout](const QString &text, const QString &objectName) {
        QLabel *notice = SettingsText::label(OutsideText::shown(text), SettingsText::font(13));
        notice->setObjectName(objectName);
        notice->setTextFormat(Qt::PlainText);
        notice->setWordWrap(true);
        notice->setContentsMargins(14, 14, 14, 0);
        QPalette palette = notice->palette();
        palette.setColor(QPalette::WindowText, StatusColors::color(StatusColor::Orange));
        notice->setPalette(palette);
        layout->addWidget(notice);
    };
    // A mistyped directory is named, rather than reported as one without repositories; so is a
    // folder closed to this user, whose repositories the walk could not see.
    for (const QString &path : state.discoveryMissingDirectories)
        addNotice(tr("Folder not found: %1").arg(HomePath::abbreviate(path)),
                  QStringLiteral("missingScanDirectoryText"));
    for (const QString &path : state.discoveryUnreadableDirectories)
        addNotice(RepositoryDiscovery::unreadableDirectoryText(path),
                  QStringLiteral("unreadableDirectoryText"));
    for (const QString &message : state.discoveryAddMessages)
        addNotice(message, QStringLiteral("discoveryAddMessage"));
    // True only when no scan directory was missing or unreadable.
    const bool lookedEverywhere
        = state.discoveryMissingDirectories.isEmpty() && state.discoveryUnreadableDirectories.isEmpty();
    // Three outcomes. With no rows, the "nothing found" text appears if nothing failed or if at
    // least one directory was walked. With no rows and nothing walked, only spacing follows the
    // notices. Otherwise the rows are listed. The wording narrows to "folders that could be read"
    // whenever any directory was unreadable.
    if (rows.isEmpty() && (lookedEverywhere || state.discoveryWalkedADirectory)) {
        QLabel *empty
            = SettingsText::label(state.discoveryUnreadableDirectories.isEmpty()
                                      ? tr("No new repositories found.")
                                      : tr("No new repositories found in the folders that could be read."),
                                  SettingsText::font(13), true);
        empty->setObjectName(QStringLiteral("noNewReposText"));
        empty->setContentsMargins(14, 14, 14, 14);
        layout->addWidget(empty);
    } else if (rows.isEmpty()) {
        layout->addSpacing(14);
    } else {
        // A divider goes between rows but not after the last, so three rows get two dividers.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const SettingsDiscoveredRepo &row = rows.at(i);
            layout->addWidget(buildResultRow(row.id, row.name, row.path, row.isSelected));
            if (i + 1 < rows.size())
                layout->addWidget(SettingsRow::divider());
        }
        auto *buttons = new QHBoxLayout;
        buttons->setContentsMargins(14, 12, 14, 12);
        m_ignoreSelected = new QPushButton(tr("Ignore Selected"));
        m_addSelected = new QPushButton(tr("Add Selected"));
        buttons->addWidget(m_ignoreSelected);
        buttons->addStretch(1);
        buttons->addWidget(m_addSelected);
        layout->addLayout(buttons);
        // The model changes ignorePathsText, and the editor does not follow the state by itself,
        // so it is set again here.
        connect(m_ignoreSelected, &QPushButton::clicked, this, [this] {
            m_model->ignoreSelectedRepos();
            m_ignorePaths->setText(m_model->state().ignorePathsText);
        });
        connect(m_addSelected, &QPushButton::clicked, this, [this] { m_model->addSelectedRepos(); });
        // Enables the new buttons according to the current selection.
        refreshResultButtons();
    }
    // The new container becomes the card's last content item.
    m_resultsCard->addContent(m_results);
    m_results->show();
}

void SettingsDiscoveryPane::refreshResultButtons()
{
    // The null checks matter because the buttons exist only when there are result rows.
    const bool any = m_model->hasSelectedDiscoveredRepos();
    if (m_addSelected)
        m_addSelected->setEnabled(any);
    if (m_ignoreSelected)
        m_ignoreSelected->setEnabled(any);
}

QWidget *SettingsDiscoveryPane::buildResultRow(quint64 id, const QString &name, const QString &path,
                                               bool selected)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("discoveredRepoRow"));
    // The row keeps its full path as a property; its check box is named after the repository for
    // accessibility.
    row->setProperty("path", path);
    row->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(8);
    auto *check = new QCheckBox;
    check->setChecked(selected);
    check->setAccessibleName(name);
    layout->addWidget(check, 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    text->setSpacing(1);
    // Long names end in an ellipsis rather than widen the card.
    auto *nameLabel = new ElidedLabel(name);
    nameLabel->setFont(SettingsText::font(13, QFont::DemiBold));
    text->addWidget(nameLabel);
    // The path is abbreviated and elided in the middle so both ends stay visible; the tooltip
    // carries the full path.
    auto *pathLabel = new ElidedLabel(HomePath::abbreviate(path));
    pathLabel->setObjectName(QStringLiteral("discoveredRepoPath"));
    pathLabel->setFont(CardFont::monospaced(11));
    pathLabel->setColor(StatusColors::secondaryLabel());
    pathLabel->setElideMode(Qt::ElideMiddle);
    pathLabel->setToolTip(OutsideText::toolTip(path));
    text->addWidget(pathLabel);
    layout->addLayout(text, 1);
    // Captures the repository id rather than the row index, so the model call addresses the right
    // entry however the rows are laid out.
    connect(check, &QCheckBox::toggled, this, [this, id](bool checked) {
        m_model->setDiscoveredRepoSelected(id, checked);
        refreshResultButtons();
    });
    // The whole row is the check box's label.
    row->installEventFilter(this);
    return row;
}

bool SettingsDiscoveryPane::eventFilter(QObject *watched, QEvent *event)
{
    // A left press inside a row's rectangle toggles the row's check box and is consumed. It is
    // consumed even when the row has no check box. Other events go to the base filter.
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *row = qobject_cast<QWidget *>(watched);
        if (row && mouse->button() == Qt::LeftButton && row->rect().contains(mouse->position().toPoint())) {
            if (auto *check = row->findChild<QCheckBox *>())
                check->toggle();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
