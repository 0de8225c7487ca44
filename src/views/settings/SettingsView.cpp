#include "views/settings/SettingsView.h"

#include "services/scanning/RepositoryScanner.h"
#include "views/common/ConfigurationFileNotices.h"
#include "views/settings/SettingsBridgePane.h"
#include "views/settings/SettingsDiscoveryPane.h"
#include "views/settings/SettingsDisplayPane.h"
#include "views/settings/SettingsModel.h"
#include "views/settings/SettingsRepositoriesPane.h"
#include "views/settings/SettingsSidebarRow.h"
#include "views/settings/SettingsText.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

constexpr int kSidebarWidth = 230;
constexpr int kToolbarMargin = 10;

SettingsView::RunnerSettingsCardFactory &runnerCardFactory()
{
    static SettingsView::RunnerSettingsCardFactory factory;
    return factory;
}

QColor blended(const QColor &over, qreal opacity, const QColor &under)
{
    return QColor::fromRgbF(over.redF() * opacity + under.redF() * (1 - opacity),
                            over.greenF() * opacity + under.greenF() * (1 - opacity),
                            over.blueF() * opacity + under.blueF() * (1 - opacity));
}

} // namespace

SettingsView::SettingsView(RepositoryScanner *scanner, RunnerMonitor *runnerMonitor, QWidget *parent)
    : SettingsView(scanner, runnerMonitor, GitHubBridgeCredentialStore::system(), parent)
{ }

SettingsView::SettingsView(RepositoryScanner *scanner, RunnerMonitor *runnerMonitor,
                           GitHubBridgeCredentialStore credentialStore, QWidget *parent)
    : QWidget(parent)
    , m_scanner(scanner)
    , m_runnerMonitor(runnerMonitor)
    , m_model(new SettingsModel(scanner, std::move(credentialStore), this))
{
    init();
}

SettingsView::~SettingsView() = default;

void SettingsView::setRunnerSettingsCardFactory(RunnerSettingsCardFactory factory)
{
    runnerCardFactory() = std::move(factory);
}

SettingsView::RunnerSettingsCardFactory SettingsView::runnerSettingsCardFactory()
{
    return runnerCardFactory();
}

void SettingsView::init()
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(840, 560);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildSidebar());
    auto *divider = new QFrame;
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.1f));
    divider->setPalette(dividerPalette);
    layout->addWidget(divider);
    layout->addWidget(buildDetail(), 1);

    auto *done = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(done, &QShortcut::activated, this, &SettingsView::dismiss);
    // Escape closes the window like Done; an open list or menu takes it first.
    auto *cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(cancel, &QShortcut::activated, this, &SettingsView::dismiss);
    rebuildPane();
}

QWidget *SettingsView::buildSidebar()
{
    auto *sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("settingsSidebar"));
    sidebar->setFixedWidth(kSidebarWidth);
    // The window background shows through: the detail area is the one that is tinted.

    auto *layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    QLabel *header = SettingsText::label(tr("Settings"), SettingsText::font(12, QFont::DemiBold), true);
    header->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(header);
    for (SettingsPane pane : SettingsPanes::all()) {
        auto *row = new SettingsSidebarRow(pane);
        connect(row, &SettingsSidebarRow::clicked, this, [this, pane] { setSelectedPane(pane); });
        m_sidebarRows.append(row);
        layout->addWidget(row);
    }
    layout->addStretch(1);
    return sidebar;
}

QWidget *SettingsView::buildDetail()
{
    auto *detail = new QWidget;
    detail->setAutoFillBackground(true);
    QPalette palette = detail->palette();
    palette.setColor(QPalette::Window,
                     blended(palette.color(QPalette::Base), 0.15, palette.color(QPalette::Window)));
    detail->setPalette(palette);

    // The toolbar: "Done" at the trailing end, in a bar of its own above the scrolling content, so
    // at any height it shows whole and the content never passes under it.
    m_doneButton = new QPushButton(tr("Done"));
    m_doneButton->setToolTip(tr("Close the settings (Ctrl+Return, Escape)"));
    connect(m_doneButton, &QPushButton::clicked, this, &SettingsView::dismiss);
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(24, kToolbarMargin, 16, kToolbarMargin);
    toolbar->addStretch(1);
    toolbar->addWidget(m_doneButton);

    auto *content = new QWidget;
    m_detailLayout = new QVBoxLayout(content);
    m_detailLayout->setContentsMargins(24, 8, 24, 24);
    m_detailLayout->setSpacing(18);
    m_paneTitle = SettingsText::label(QString(), SettingsText::font(30, QFont::Bold));
    m_paneTitle->setContentsMargins(0, 0, 0, 4);
    m_detailLayout->addWidget(m_paneTitle);
    m_detailLayout->addStretch(1);

    m_scrollArea = new QScrollArea;
    // The pane's controls take the focus and scroll themselves into view; the area itself would
    // be a stop that shows nothing.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    // Below the minimum size (a small or scaled screen) the pane scrolls both ways.
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setWidget(content);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(detail);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(toolbar);
    // Above the scrolling content, so a failed save is in view wherever the change was made.
    auto *fileNotices
        = new ConfigurationFileNotices(m_scanner ? m_scanner->configurationFileStatus() : nullptr);
    fileNotices->setContentsMargins(24, 8, 24, 0);
    layout->addWidget(fileNotices);
    auto *toolbarDivider = new QFrame;
    toolbarDivider->setObjectName(QStringLiteral("settingsToolbarDivider"));
    toolbarDivider->setFixedHeight(1);
    toolbarDivider->setAutoFillBackground(true);
    QPalette dividerPalette = toolbarDivider->palette();
    dividerPalette.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.1f));
    toolbarDivider->setPalette(dividerPalette);
    layout->addWidget(toolbarDivider);
    layout->addWidget(m_scrollArea, 1);
    return detail;
}

SettingsPane SettingsView::selectedPane() const
{
    return m_model->state().selectedPane;
}

void SettingsView::setSelectedPane(SettingsPane pane)
{
    if (pane == m_model->state().selectedPane)
        return;
    m_model->state().selectedPane = pane;
    rebuildPane();
}

void SettingsView::rebuildPane()
{
    const SettingsPane pane = m_model->state().selectedPane;
    for (SettingsSidebarRow *row : std::as_const(m_sidebarRows))
        row->setSelectedPane(row->pane() == pane);
    m_paneTitle->setText(SettingsPanes::title(pane));
    if (m_pane) {
        // May be called from one of the pane's own controls.
        m_pane->hide();
        m_pane->deleteLater();
    }
    switch (pane) {
    case SettingsPane::Repositories:
        m_pane = new SettingsRepositoriesPane(m_model);
        break;
    case SettingsPane::Discovery:
        m_pane = new SettingsDiscoveryPane(m_model);
        break;
    case SettingsPane::Bridge:
        m_pane = new SettingsBridgePane(m_model);
        break;
    case SettingsPane::Display:
        m_pane = new SettingsDisplayPane(m_model, runnerCardFactory());
        break;
    }
    m_detailLayout->insertWidget(1, m_pane);
    // At once rather than on the layout's next pass, so the pane never flashes empty.
    m_pane->show();
    m_scrollArea->verticalScrollBar()->setValue(0);
}

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_model->syncStateFromConfiguration();
    rebuildPane();
}

bool SettingsView::focusNextPrevChild(bool next)
{
    if (!QWidget::focusNextPrevChild(next))
        return false;
    // The scroll area brings a stop into view only when Tab moves within it; one reached from the
    // sidebar or the Done button would otherwise take the focus below the fold, out of sight.
    QWidget *focused = QApplication::focusWidget();
    if (focused && m_scrollArea->widget()->isAncestorOf(focused))
        m_scrollArea->ensureWidgetVisible(focused, 8, 8);
    return true;
}

void SettingsView::dismiss()
{
    if (QWidget *top = window(); top != this)
        top->close();
}
