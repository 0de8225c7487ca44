#include "views/settings/SettingsRepositoriesPane.h"

#include "models/HomePath.h"
#include "services/core/RepositoryIdentities.h"
#include "services/scanning/RepositoryScanner.h"
#include "views/common/CardFont.h"
#include "views/common/ElidedLabel.h"
#include "views/common/OutsideText.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolGlyph.h"
#include "views/common/SymbolIcons.h"
#include "views/settings/SettingsCard.h"
#include "views/settings/SettingsModel.h"
#include "views/settings/SettingsRow.h"
#include "views/settings/SettingsText.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

SettingsRepositoriesPane::SettingsRepositoriesPane(SettingsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_reposCard(new SettingsCard(tr("Monitored Repositories"), QString()))
    , m_customPath(new QLineEdit)
    , m_addButton(new QPushButton(tr("Add")))
    , m_addMessage(new QLabel)
{
    auto *customCard = new SettingsCard(tr("Add Custom Repository"), tr("Add a path directly"));
    auto *addRow = new QWidget;
    auto *addLayout = new QHBoxLayout(addRow);
    addLayout->setContentsMargins(14, 14, 14, 14);
    addLayout->setSpacing(10);
    m_customPath->setObjectName(QStringLiteral("customPathField"));
    m_customPath->setPlaceholderText(tr("e.g. ~/projects/my-repo"));
    m_customPath->setFont(CardFont::monospaced(12));
    m_customPath->setText(m_model->state().customPath);
    addLayout->addWidget(m_customPath, 1);
    addLayout->addWidget(m_addButton);
    customCard->addContent(addRow);
    m_addMessage->setObjectName(QStringLiteral("repositoryAddMessage"));
    m_addMessage->setFont(SettingsText::font(12));
    m_addMessage->setTextFormat(Qt::PlainText);
    m_addMessage->setWordWrap(true);
    m_addMessage->setContentsMargins(14, 0, 14, 14);
    QPalette messagePalette = m_addMessage->palette();
    messagePalette.setColor(QPalette::WindowText, StatusColors::color(StatusColor::Orange));
    m_addMessage->setPalette(messagePalette);
    customCard->addContent(m_addMessage);
    showAddMessage();

    // Blanks alone name no folder. Return in the field presses Add.
    connect(m_customPath, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model->state().customPath = text;
        m_addButton->setEnabled(!text.trimmed().isEmpty());
    });
    connect(m_customPath, &QLineEdit::returnPressed, m_addButton, &QPushButton::click);
    m_addButton->setEnabled(!m_model->state().customPath.trimmed().isEmpty());
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        m_model->addCustomPath();
        // Emptied also when the path was monitored already; the message below says as what.
        m_customPath->setText(m_model->state().customPath);
    });
    connect(m_model, &SettingsModel::repositoryAddFinished, this, [this] {
        showAddMessage();
        reloadList();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(m_reposCard);
    layout->addWidget(customCard);
    reloadList();

    // A scan tells which of the paths could not be read, also right after one was added.
    if (RepositoryScanner *scanner = m_model->scanner()) {
        connect(scanner, &RepositoryScanner::unreadableRepositoriesChanged, this,
                &SettingsRepositoriesPane::reloadList);
        connect(scanner, &RepositoryScanner::monitoredPathsChanged, this,
                &SettingsRepositoriesPane::reloadList);
        // Folders may have been moved or replaced since the paths were last told apart.
        scanner->lookUpMonitoredPathsAgain();
    }
}

void SettingsRepositoriesPane::showAddMessage()
{
    const QString &message = m_model->state().repositoryAddMessage;
    m_addMessage->setText(OutsideText::shown(message));
    m_addMessage->setVisible(!message.isEmpty());
}

QList<SettingsRepositoriesPane::Row> SettingsRepositoriesPane::listedRows() const
{
    // A second path to one repository (kept by an older version) is monitored under the first;
    // its row says so. The scanner knows which paths those are without asking the file system,
    // which a path on a mount that no longer answers would hold up. The answers for all rows
    // come in one pass, so the list grows with the paths alone.
    const QStringList &paths = m_model->state().configuredRepoPaths;
    const RepositoryScanner *scanner = m_model->scanner();
    const QHash<QString, QString> monitoredAsByPath
        = scanner ? scanner->monitoredAs() : QHash<QString, QString>();
    RepositoryIdentities listed;
    QList<Row> rows;
    rows.reserve(paths.size());
    for (const QString &path : paths) {
        Row row { path, std::nullopt, std::nullopt };
        if (scanner) {
            const auto found = monitoredAsByPath.constFind(path);
            if (found != monitoredAsByPath.cend() && *found != path)
                row.monitoredAs = *found;
            row.problem = scanner->readProblemFor(path);
        } else if (row.monitoredAs = listed.find(path); !row.monitoredAs) {
            listed.insert(path);
        }
        rows.append(row);
    }
    return rows;
}

void SettingsRepositoriesPane::reloadList()
{
    const QList<Row> rows = listedRows();
    m_reposCard->setSubtitle(tr("%1 configured").arg(rows.size()));
    // Scans and look-ups say that something may have changed; the rows are built again only when
    // what they show did, as building thousands of them takes a while.
    if (m_list && rows == m_shownRows)
        return;
    m_shownRows = rows;
    if (m_list) {
        // The click that asked for this may come from a button inside the old list.
        m_list->hide();
        m_list->deleteLater();
    }
    m_list = new QWidget;
    auto *layout = new QVBoxLayout(m_list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (rows.isEmpty()) {
        QLabel *empty
            = SettingsText::label(tr("No repositories configured yet. Add one manually or use Discovery."),
                                  SettingsText::font(13), true);
        empty->setObjectName(QStringLiteral("emptyReposText"));
        empty->setWordWrap(true);
        empty->setContentsMargins(14, 14, 14, 14);
        layout->addWidget(empty);
    }
    // Rows in blocks: a widget whose every update looks at all its siblings would make a list
    // of thousands of rows cost the square of them.
    constexpr qsizetype kRowsPerBlock = 64;
    QVBoxLayout *blockLayout = nullptr;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i % kRowsPerBlock == 0) {
            auto *block = new QWidget;
            blockLayout = new QVBoxLayout(block);
            blockLayout->setContentsMargins(0, 0, 0, 0);
            blockLayout->setSpacing(0);
            layout->addWidget(block);
        }
        blockLayout->addWidget(buildRow(rows.at(i)));
        if (i + 1 < rows.size())
            blockLayout->addWidget(SettingsRow::divider(40));
    }
    m_reposCard->addContent(m_list);
    m_list->show();
}

QWidget *SettingsRepositoriesPane::buildRow(const Row &listed)
{
    const QString &path = listed.path;
    const std::optional<QString> &monitoredAs = listed.monitoredAs;
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("repoRow"));
    row->setProperty("path", path);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(10);
    layout->addWidget(new SymbolGlyph(QStringLiteral("folder.fill"), 12,
                                      StatusColors::color(StatusColor::Orange), QSize(16, 16)));

    auto *text = new QVBoxLayout;
    text->setSpacing(1);
    const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    // Long names end in an ellipsis rather than widen the card.
    auto *nameLabel = new ElidedLabel(name.isEmpty() ? path : name);
    nameLabel->setFont(SettingsText::font(13, QFont::DemiBold));
    text->addWidget(nameLabel);
    auto *pathLabel = new ElidedLabel(HomePath::abbreviate(path));
    pathLabel->setObjectName(QStringLiteral("repoPathLabel"));
    pathLabel->setFont(CardFont::monospaced(11));
    pathLabel->setColor(StatusColors::secondaryLabel());
    pathLabel->setElideMode(Qt::ElideMiddle);
    pathLabel->setToolTip(OutsideText::toolTip(path));
    text->addWidget(pathLabel);
    const std::optional<RepositoryReadProblem> &problem = listed.problem;
    if (monitoredAs) {
        auto *sameLabel = new ElidedLabel(SettingsModel::alreadyMonitoredMessage(*monitoredAs));
        sameLabel->setObjectName(QStringLiteral("repoMonitoredAsLabel"));
        sameLabel->setFont(SettingsText::font(11));
        sameLabel->setColor(StatusColors::color(StatusColor::Orange));
        sameLabel->setToolTip(OutsideText::toolTip(SettingsModel::alreadyMonitoredMessage(*monitoredAs)));
        text->addWidget(sameLabel);
    } else if (problem) {
        auto *problemLabel = new ElidedLabel(problem->description());
        problemLabel->setObjectName(QStringLiteral("repoProblemLabel"));
        problemLabel->setFont(SettingsText::font(11));
        problemLabel->setColor(StatusColors::color(StatusColor::Orange));
        // git's words may hold markup and directional controls; the tooltip has all of them.
        problemLabel->setToolTip(OutsideText::toolTip(problem->fullDescription()));
        text->addWidget(problemLabel);
    }
    layout->addLayout(text, 1);

    auto *remove = new QToolButton;
    remove->setObjectName(QStringLiteral("removeRepoButton"));
    remove->setAutoRaise(true);
    remove->setIcon(SymbolIcons::icon(QStringLiteral("xmark.circle.fill"), StatusColors::secondaryLabel()));
    remove->setToolTip(OutsideText::toolTip(tr("Remove %1").arg(HomePath::abbreviate(path))));
    remove->setAccessibleName(tr("Remove"));
    connect(remove, &QToolButton::clicked, this, [this, path] {
        m_model->removeRepo(path);
        reloadList();
    });
    layout->addWidget(remove);
    return row;
}
