#pragma once

#include "models/DependencyEcosystemResult.h"
#include "models/StatusColor.h"
#include "services/dependencies/DependencyInstallRegistry.h"

#include <QList>
#include <QWidget>

#include <optional>

class ActivitySpinner;
class DependencyUpdateRow;
class ElidedLabel;
class QLabel;
class RepositoryInlineActionIcon;
class RepositoryInlineStateRow;
class SymbolGlyph;

// The block of one Node or Python project in a card's dependency subsection: a header row
// (status symbol, name and manager, project path, update count, install control), the
// project's message, its install message and the table of its outdated packages, at most
// maxUpdateRows rows and then one "… and N more" line. The table and the count hide while the
// project's install runs and until the scan after a successful install has ended.
class DependencyProjectRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxUpdateRows = 30;

    // The project's install, as the registry and the card see it.
    struct InstallState
    {
        // The install control's title; none means no control.
        std::optional<QString> buttonTitle;
        // This project's install, if it has one.
        DependencyInstallRegistry::Phase phase = DependencyInstallRegistry::Phase::Idle;
        // Another project of the repository has an install, so this one cannot start one.
        bool blockedByOtherInstall = false;
        // The last install message.
        QString message;
    };

    DependencyProjectRow(const DependencyEcosystemResult &result, const InstallState &install,
                         QWidget *parent = nullptr);

    const DependencyEcosystemResult &result() const { return m_result; }
    const InstallState &installState() const { return m_install; }

    // The symbol and colour of a project status.
    static QString statusSymbol(DependencyHealth status);
    static StatusColor statusColor(DependencyHealth status);
    // "Node (pnpm)", "Python (uv)".
    static QString nameText(const DependencyEcosystemResult &result);
    // Whether the count and the table are hidden: while the install runs, and while the message
    // says the scan after an install is still running.
    static bool shouldHideUpdates(bool installRunning, const QString &installMessage);
    // "… and <n> more".
    static QString overflowText(qsizetype hiddenCount);
    // The help texts of the install spinner.
    static QString planningHelp();
    static QString installingHelp();

    bool updatesHidden() const { return m_updatesHidden; }

    // The parts, for tests; null when not shown.
    SymbolGlyph *statusGlyph() const { return m_statusGlyph; }
    ActivitySpinner *checkingSpinner() const { return m_checkingSpinner; }
    ElidedLabel *nameLabel() const { return m_name; }
    ElidedLabel *pathLabel() const { return m_path; }
    QLabel *countLabel() const { return m_count; }
    RepositoryInlineActionIcon *installButton() const { return m_installButton; }
    ActivitySpinner *installSpinner() const { return m_installSpinner; }
    QLabel *messageLabel() const { return m_message; }
    QLabel *installMessageLabel() const { return m_installMessage; }
    QWidget *updateHeader() const { return m_updateHeader; }
    const QList<DependencyUpdateRow *> &updateRows() const { return m_updateRows; }
    QLabel *overflowLabel() const { return m_overflow; }

Q_SIGNALS:
    // The install control was clicked.
    void installRequested();

private:
    QLabel *noteLabel(const QString &text);

    DependencyEcosystemResult m_result;
    InstallState m_install;
    bool m_updatesHidden = false;
    SymbolGlyph *m_statusGlyph = nullptr;
    ActivitySpinner *m_checkingSpinner = nullptr;
    ElidedLabel *m_name = nullptr;
    ElidedLabel *m_path = nullptr;
    QLabel *m_count = nullptr;
    RepositoryInlineActionIcon *m_installButton = nullptr;
    ActivitySpinner *m_installSpinner = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_installMessage = nullptr;
    QWidget *m_updateHeader = nullptr;
    QList<DependencyUpdateRow *> m_updateRows;
    QLabel *m_overflow = nullptr;
};
