/*
 * Tests DependencySubsection, the card's dependency block, in two ways: how it renders scan
 * results, and how its install flow runs. Helper functions build DependencyUpdate,
 * DependencyEcosystemResult and DependencySummary values. makeSection builds the subsection on its
 * own, and makeCard builds a whole RepositorySection whose dependency block the test then looks
 * up. Sections share the fixture's DependencyInstallRegistry, so install phases carry across card
 * rebuilds, and refresh callbacks increment m_refreshes. init replaces the confirmation dialog
 * with a hook that records the title and message and keeps the answer callback for the test to
 * call; cleanup waits for background tasks before deleting the temporary settings.
 */
#include "common/NpmFixture.h"
#include "common/RepositoryBuilder.h"
#include "common/ShownText.h"
#include "common/TestHome.h"
#include "services/core/BackgroundTasks.h"
#include "services/dependencies/DependencyInstallRegistry.h"
#include "views/card/CollapsibleSubsection.h"
#include "views/card/DependencyInstallController.h"
#include "views/card/DependencyProjectRow.h"
#include "views/card/DependencySubsection.h"
#include "views/card/DependencyUpdateRow.h"
#include "views/card/RepositorySection.h"
#include "views/common/ActivitySpinner.h"
#include "views/common/ElidedLabel.h"
#include "views/common/QuorvaneAppearance.h"
#include "views/common/QuorvaneStyle.h"
#include "views/common/RepositoryInlineActionIcon.h"
#include "views/common/StatusColors.h"
#include "views/common/SymbolGlyph.h"
#include "views/common/SymbolIcons.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

using Phase = DependencyInstallRegistry::Phase;

// The defaults are an Unknown origin, Node, and 1.0.0 going to 1.2.0, so a call only spells out
// the fields a test depends on.
DependencyUpdate update(const QString &package, DependencyUpdateType type,
                        DependencyUpdateOrigin origin = DependencyUpdateOrigin::Unknown,
                        const QString &current = QStringLiteral("1.0.0"),
                        const QString &latest = QStringLiteral("1.2.0"),
                        DependencyEcosystem ecosystem = DependencyEcosystem::Node)
{
    // The helper's parameter order differs from the constructor's, where the ecosystem comes
    // first.
    return DependencyUpdate(ecosystem, package, current, latest, type, origin);
}

// Names the updates pkg-1 through pkg-count, so 3 gives pkg-1, pkg-2 and pkg-3, and 0 gives an
// empty list.
QList<DependencyUpdate> minorUpdates(int count)
{
    QList<DependencyUpdate> updates;
    for (int i = 1; i <= count; ++i)
        updates.append(update(QStringLiteral("pkg-%1").arg(i), DependencyUpdateType::Minor));
    return updates;
}

DependencyEcosystemResult project(DependencyEcosystem ecosystem, const std::optional<QString> &path,
                                  const QString &manager, DependencyHealth status,
                                  const QList<DependencyUpdate> &updates = {},
                                  const std::optional<QString> &message = std::nullopt)
{
    return DependencyEcosystemResult(ecosystem, path, manager, status, updates, message);
}

DependencySummary summaryOf(const QList<DependencyEcosystemResult> &results)
{
    // A fixed timestamp keeps every summary built here identical from run to run.
    return DependencySummary(results, QDateTime::fromSecsSinceEpoch(1700000000));
}

// The visible texts of the subsection's content, top to bottom, rows left out.
QStringList plainTexts(const DependencySubsection &section)
{
    QStringList texts;
    // A collapsed subsection has no content, and the result is then an empty list.
    QWidget *content = section.subsection()->content();
    if (!content)
        return texts;
    // Direct children only, so the labels inside project rows are left out and only the block's
    // own messages remain.
    for (const QLabel *label : content->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        texts.append(label->text());
    return texts;
}

// Grabs `card` at its natural height on the app's backdrop, the way the main view shows it, into
// QUORVANE_SHOTS_DIR when that is set.
void saveShot(QWidget *card, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUORVANE_SHOTS_DIR");
    // Unset or empty, the helper does nothing, so ordinary runs write no image files.
    if (dir.isEmpty())
        return;
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, QuorvaneAppearance::appBackdropTintBase());
    host.setPalette(palette);
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(8, 8, 8, 8);
    // Adding the card to the layout reparents it into host. Its parent and size are saved so that
    // the card can be put back as it was.
    QWidget *oldParent = card->parentWidget();
    const QSize oldSize = card->size();
    layout->addWidget(card);
    // 576 is the 560 pixel card from makeCard plus the 8 pixel margins on each side.
    host.setFixedWidth(576);
    host.show();
    host.adjustSize();
    // Lets the layout and paint events run so that grab() captures the settled card.
    QCoreApplication::processEvents();
    QDir().mkpath(dir);
    QVERIFY(host.grab().save(QDir(dir).filePath(name)));
    // Detaches the card before host is destroyed, since host would otherwise delete its child.
    layout->removeWidget(card);
    card->setParent(oldParent);
    card->resize(oldSize);
    // setParent leaves the widget hidden, so it has to be shown again.
    card->show();
}

// Two minutes, for a real package manager install to finish in installSurvivesACardRebuild.
constexpr int installWaitMs = 120000;

} // namespace

class TestDependencySubsection : public QObject
{
    Q_OBJECT

private:
    // Expanded from the start with variable(true), so the content and project rows exist right
    // after construction. The refresh callback counts its calls in m_refreshes.
    std::unique_ptr<DependencySubsection> makeSection(const DependencySummary &summary, bool blocks = false,
                                                      const std::optional<QString> &label = std::nullopt)
    {
        auto section = std::make_unique<DependencySubsection>(
            QStringLiteral("/repos/alpha"), summary, blocks, label, ExpansionBinding::variable(true), false,
            [this] { ++m_refreshes; }, &m_registry);
        section->resize(520, 600);
        return section;
    }

    // Backed by the per-test QSettings in a temporary directory, so saved expansion states do not
    // carry over between tests.
    RepositorySectionExpansionStore store() const
    {
        return RepositorySectionExpansionStore(
            m_settings.get(), RepositorySectionExpansionStore::defaultBranchExpansionKey,
            RepositorySectionExpansionStore::defaultSubsectionExpansionKey);
    }

    // Git details off and dependency details on, so the card shows the dependency subsection. The
    // registry is attached after construction and before the card is shown.
    std::unique_ptr<RepositorySection> makeCard(const GitRepository &repository)
    {
        RepositoryCardOptions options;
        options.showGitDetails = false;
        options.showDependencyDetails = true;
        RepositoryCardActions actions;
        actions.onRefreshDependencies = [this] {
            ++m_refreshes;
        };
        auto card = std::make_unique<RepositorySection>(repository, true, options, actions, store(),
                                                        RepositorySectionLayout::list());
        card->setDependencyInstallRegistry(&m_registry);
        card->resize(560, 420);
        card->show();
        return card;
    }

    // Not recreated in init, so this one registry serves every test function; the tests wait for
    // its phase to return to Idle.
    DependencyInstallRegistry m_registry;
    int m_refreshes = 0;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_settings;
    // The confirmations shown, with their answers.
    QStringList m_confirmations;
    // Keeps only the latest answer callback. Calling it with true or false accepts or cancels the
    // pending install.
    std::function<void(bool)> m_answer;

private Q_SLOTS:
    // Applies the app style once, before any widget is built, so sizes and screenshots use it.
    void initTestCase() { QuorvaneStyle::apply(*qApp); }

    void init()
    {
        m_refreshes = 0;
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("settings.ini")),
                                                 QSettings::IniFormat);
        m_confirmations.clear();
        m_answer = nullptr;
        // The hook replaces the dialog: it records the question and keeps the answer callback, so
        // tests decide when and how to answer. The hook is installed again before every test,
        // which undoes the empty hooks set by realConfirmationDialog.
        DependencyInstallController::setHooksForTesting(
            { [this](QWidget *, const QString &title, const QString &message,
                     std::function<void(bool)> answer) {
                m_confirmations.append(title + QLatin1Char('|') + message);
                m_answer = std::move(answer);
            } });
    }

    void cleanup()
    {
        // Waits for plans and installs started by the test before the temporary directories go, so
        // no background work still uses them.
        BackgroundTasks::waitForAll();
        QCoreApplication::processEvents();
        // The settings are released before their directory is deleted.
        m_settings.reset();
        m_dir.reset();
    }

    void contentByStatus_data()
    {
        QTest::addColumn<DependencySummary>("summary");
        QTest::addColumn<bool>("blocks");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("projects");
        QTest::addColumn<QString>("countLabel");

        const auto upToDate = project(DependencyEcosystem::Node, std::nullopt, QStringLiteral("npm"),
                                      DependencyHealth::UpToDate);
        const auto checking = project(DependencyEcosystem::Node, QStringLiteral("web"),
                                      QStringLiteral("pnpm"), DependencyHealth::Checking);
        const auto outdated
            = project(DependencyEcosystem::Python, QStringLiteral("api"), QStringLiteral("uv"),
                      DependencyHealth::UpdatesAvailable, minorUpdates(3));
        // With no projects the empty text wins even though the repository is blocked, and the
        // count reads "0 n/a".
        QTest::newRow("no projects, even when blocked")
            << DependencySummary::notApplicable() << true << "Behind"
            << QStringList { DependencySubsection::emptyText() } << 0 << "0 n/a";
        // When the only project is checking, one checking message appears, and the count reads
        // "checking" followed by an ellipsis.
        QTest::newRow("checking summary")
            << summaryOf({ checking }) << false << "" << QStringList { DependencySubsection::checkingText() }
            << 1 << QStringLiteral("checking") + QChar(0x2026);
        // A checking project beside one with three updates adds no message, and the count reports
        // the three updates.
        QTest::newRow("checking project beside updates")
            << summaryOf({ checking, outdated }) << false << "" << QStringList() << 2 << "3 updates";
        // A state not known yet is no count of zero.
        QTest::newRow("unknown") << summaryOf({ project(DependencyEcosystem::Node, std::nullopt,
                                                        QStringLiteral("yarn"), DependencyHealth::Unknown) })
                                 << false << "" << QStringList() << 1 << "unknown";
        // A blocked repository with the label "Diverged" shows a warning with the label in lower
        // case.
        QTest::newRow("diverged")
            << summaryOf({ upToDate }) << true << "Diverged"
            << QStringList { "Git is diverged. Sync repo before installing dependencies." } << 1
            << "0 up to date";
        // With no label the warning falls back to "out of sync".
        QTest::newRow("no label")
            << summaryOf({ upToDate }) << true << "<none>"
            << QStringList { "Git is out of sync. Sync repo before installing dependencies." } << 1
            << "0 up to date";
        // One blocked update in a Constraints project gives "1 constraints + sync".
        QTest::newRow("constraints needing sync")
            << summaryOf({ project(DependencyEcosystem::Node, std::nullopt, QStringLiteral("npm"),
                                   DependencyHealth::Constraints,
                                   { update(QStringLiteral("react"), DependencyUpdateType::Blocked) },
                                   QStringLiteral("1 blocked • Run install to sync.")) })
            << false << "" << QStringList() << 1 << "1 constraints + sync";
        QTest::newRow("sync needed") << summaryOf(
            { project(DependencyEcosystem::Node, std::nullopt, QStringLiteral("npm"),
                      DependencyHealth::SyncNeeded, {}, QStringLiteral("Run install to sync.")) })
                                     << false << "" << QStringList() << 1 << "1 sync needed";
        // A failed check has nothing to count: the capsule says what failed.
        const auto failed = [](DependencyEcosystem ecosystem, const QString &path) {
            return project(ecosystem, path, QStringLiteral("pip"), DependencyHealth::Error, {},
                           QStringLiteral("the check could not run"));
        };
        // One failed check names its ecosystem, here "Python check failed"; two failures are
        // counted instead of named.
        QTest::newRow("one check failed")
            << summaryOf({ failed(DependencyEcosystem::Python, QStringLiteral("api")), upToDate }) << false
            << "" << QStringList() << 2 << "Python check failed";
        QTest::newRow("two checks failed")
            << summaryOf({ failed(DependencyEcosystem::Python, QStringLiteral("api")),
                           failed(DependencyEcosystem::Node, QStringLiteral("web")) })
            << false << "" << QStringList() << 2 << "2 checks failed";
    }

    void contentByStatus()
    {
        QFETCH(DependencySummary, summary);
        QFETCH(bool, blocks);
        QFETCH(QString, label);
        QFETCH(QStringList, texts);
        QFETCH(int, projects);
        QFETCH(QString, countLabel);
        const std::optional<QString> syncLabel
            = label == QLatin1String("<none>") ? std::nullopt : std::optional(label);
        const auto section = makeSection(summary, blocks, syncLabel);
        QStringList shown = plainTexts(*section);
        QCOMPARE(shown, texts);
        QCOMPARE(section->projectRows().size(), projects);
        QCOMPARE(section->subsection()->countLabel(), countLabel);
        QCOMPARE(section->subsection()->title(), QStringLiteral("Dependencies"));
        QCOMPARE(section->subsection()->icon(), QStringLiteral("shippingbox"));
        // Every project row is checked, so the rule holds for each status in the table.
        for (const DependencyProjectRow *row : section->projectRows()) {
            // A repository that must be synced first offers no install.
            QCOMPARE(row->installButton() != nullptr, !blocks);
        }
    }

    void projectBlocks()
    {
        // 31 updates, one more than the 30 rows a block shows.
        QList<DependencyUpdate> many = minorUpdates(31);
        const auto section = makeSection(summaryOf({
            project(DependencyEcosystem::Node, std::nullopt, QStringLiteral("npm"),
                    DependencyHealth::UpdatesAvailable, minorUpdates(30)),
            project(DependencyEcosystem::Node, QStringLiteral("apps/web"), QStringLiteral("pnpm"),
                    DependencyHealth::UpdatesAvailable, many),
            project(DependencyEcosystem::Python, QString(), QStringLiteral("pip"),
                    DependencyHealth::UpToDate),
            project(DependencyEcosystem::Python, QStringLiteral("services/api"), QStringLiteral("uv"),
                    DependencyHealth::Error, {}, QStringLiteral("pip failed")),
            project(DependencyEcosystem::Node, QStringLiteral("."), QStringLiteral("npm"),
                    DependencyHealth::UpToDate),
        }));
        const QList<DependencyProjectRow *> rows = section->projectRows();
        QCOMPARE(rows.size(), 5);
        // The repository's root project is not shown as a bare ".".
        QVERIFY(!rows[4]->pathLabel());

        // Exactly 30 updates fit, so this block shows no overflow line.
        QCOMPARE(rows[0]->updateRows().size(), 30);
        QVERIFY(!rows[0]->overflowLabel());
        QCOMPARE(rows[0]->countLabel()->text(), QStringLiteral("30"));
        // A project with no path is named "." in the install button's accessible name, while no
        // path label is shown.
        QCOMPARE(rows[0]->installButton()->accessibleName(), QStringLiteral("Install npm deps for ."));
        QVERIFY(!rows[0]->pathLabel());

        QCOMPARE(rows[1]->updateRows().size(), 30);
        // The 31st update is summarised as an ellipsis followed by " and 1 more".
        QCOMPARE(rows[1]->overflowLabel()->text(), QChar(0x2026) + QStringLiteral(" and 1 more"));
        QCOMPARE(rows[1]->nameLabel()->text(), QStringLiteral("Node (pnpm)"));
        QCOMPARE(rows[1]->pathLabel()->text(), QStringLiteral("apps/web"));
        QCOMPARE(rows[1]->installButton()->accessibleName(),
                 QStringLiteral("Install pnpm deps for apps/web"));

        // An empty project path shows none; no updates: no count and no column titles.
        QVERIFY(!rows[2]->pathLabel());
        QVERIFY(!rows[2]->countLabel());
        QVERIFY(!rows[2]->updateHeader());
        // The empty path is kept as it is, which leaves a trailing space after "for".
        QCOMPARE(rows[2]->installButton()->accessibleName(), QStringLiteral("Install Python deps for "));

        // An Error project shows the tool's message and the octagon glyph, and still offers an
        // install.
        QCOMPARE(rows[3]->messageLabel()->text(), QStringLiteral("pip failed"));
        QCOMPARE(rows[3]->statusGlyph()->symbolName(), QStringLiteral("exclamationmark.octagon.fill"));
        QCOMPARE(rows[3]->installButton()->accessibleName(),
                 QStringLiteral("Install Python deps for services/api"));
    }

    // Project paths, package names, versions and tool messages come from outside: shown
    // literally, with directional controls made visible.
    void outsideTextShowsAsPlainText_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shownPath");
        QTest::addColumn<QString>("shownVersion");
        QTest::addColumn<QString>("shownMessage");
        QTest::newRow("markup") << QStringLiteral("<b>apps</b>") << QStringLiteral("<i>pkg</i>")
                                << QStringLiteral("<u>1</u>")
                                << QStringLiteral("<h1>npm ERR!</h1><img src=\"x\">")
                                << QStringLiteral("<b>apps</b>") << QStringLiteral("<u>1</u>")
                                << QStringLiteral("<h1>npm ERR!</h1><img src=\"x\">");
        QTest::newRow("directional controls")
            << QStringLiteral("apps/\u202Ebew") << QStringLiteral("left\u2066pad\u2069")
            << QStringLiteral("1.0\u200F") << QStringLiteral("npm \u202BERR\u202C")
            << QStringLiteral("apps/\uFFFDbew") << QStringLiteral("1.0\uFFFD")
            << QStringLiteral("npm \uFFFDERR\uFFFD");
    }
    // Markup must stay literal text, never rendered. Directional controls are replaced by U+FFFD
    // in the message, the version and the install tooltip. The path and package labels keep the
    // raw text, but the text they display contains no directional control.
    void outsideTextShowsAsPlainText()
    {
        QFETCH(QString, path);
        QFETCH(QString, package);
        QFETCH(QString, version);
        QFETCH(QString, message);
        QFETCH(QString, shownPath);
        QFETCH(QString, shownVersion);
        QFETCH(QString, shownMessage);

        const auto section = makeSection(summaryOf({ project(
            DependencyEcosystem::Node, path, QStringLiteral("npm"), DependencyHealth::UpdatesAvailable,
            { update(package, DependencyUpdateType::Minor, DependencyUpdateOrigin::Unknown, version) },
            message) }));
        const DependencyProjectRow *row = section->projectRows().value(0);
        QVERIFY(row);
        QCOMPARE(row->messageLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(row->messageLabel()->text(), shownMessage);
        // Tooltips may render rich text, so the check reads the tooltip through
        // ShownText::ofAutoText and compares that with the replaced message.
        QCOMPARE(ShownText::ofAutoText(row->messageLabel()->toolTip()), shownMessage);
        QCOMPARE(row->pathLabel()->text(), path);
        QVERIFY(!ShownText::hasDirectionalControl(row->pathLabel()->displayedText()));
        QCOMPARE(ShownText::ofAutoText(row->installButton()->toolTip()),
                 QStringLiteral("Install npm deps for ") + shownPath);
        QCOMPARE(row->updateRows().size(), 1);
        const DependencyUpdateRow *updateRow = row->updateRows().first();
        QCOMPARE(updateRow->packageLabel()->text(), package);
        QVERIFY(!ShownText::hasDirectionalControl(updateRow->packageLabel()->displayedText()));
        QCOMPARE(updateRow->currentText()->textFormat(), Qt::PlainText);
        QCOMPARE(updateRow->currentText()->text(), shownVersion);
    }

    void statusSymbols_data()
    {
        QTest::addColumn<DependencyHealth>("status");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<StatusColor>("color");
        QTest::newRow("checking") << DependencyHealth::Checking << "clock.fill" << StatusColor::Blue;
        QTest::newRow("upToDate") << DependencyHealth::UpToDate << "checkmark.circle.fill"
                                  << StatusColor::Green;
        QTest::newRow("syncNeeded") << DependencyHealth::SyncNeeded << "arrow.down.circle.fill"
                                    << StatusColor::Yellow;
        QTest::newRow("constraints") << DependencyHealth::Constraints
                                     << "line.3.horizontal.decrease.circle.fill" << StatusColor::Yellow;
        QTest::newRow("updates") << DependencyHealth::UpdatesAvailable
                                 << "arrow.triangle.2.circlepath.circle.fill" << StatusColor::Orange;
        QTest::newRow("notApplicable")
            << DependencyHealth::NotApplicable << "minus.circle.fill" << StatusColor::Secondary;
        QTest::newRow("unknown") << DependencyHealth::Unknown << "questionmark.circle.fill"
                                 << StatusColor::Gray;
        QTest::newRow("error") << DependencyHealth::Error << "exclamationmark.octagon.fill"
                               << StatusColor::Red;
    }

    // Each health value maps to one glyph and one status colour. The symbol must also be one
    // SymbolIcons knows, and only Checking adds a spinner.
    void statusSymbols()
    {
        QFETCH(DependencyHealth, status);
        QFETCH(QString, symbol);
        QFETCH(StatusColor, color);
        const auto section = makeSection(
            summaryOf({ project(DependencyEcosystem::Node, std::nullopt, QStringLiteral("npm"), status) }));
        const DependencyProjectRow *row = section->projectRows().value(0);
        QVERIFY(row);
        QCOMPARE(row->statusGlyph()->symbolName(), symbol);
        QCOMPARE(row->statusGlyph()->color(), StatusColors::color(color));
        QVERIFY(SymbolIcons::isKnown(symbol));
        QCOMPARE(row->checkingSpinner() != nullptr, status == DependencyHealth::Checking);
    }

    // The columns are type, package, origin, installed version, relation and target. The origin is
    // empty for Unknown, where the row has no origin text.
    void updateRows_data()
    {
        QTest::addColumn<DependencyUpdate>("item");
        QTest::addColumn<QStringList>("columns");
        const QString arrow(QChar(0x2192));
        // When the expected version is below the installed one, the relation reads "exp" and the
        // target "expected 52.0.1" instead of an arrow and a version.
        QTest::newRow("expected below installed")
            << update(QStringLiteral("expo-router"), DependencyUpdateType::Blocked,
                      DependencyUpdateOrigin::Unknown, QStringLiteral("53.0.0"), QStringLiteral("52.0.1"))
            << QStringList { "blocked", "expo-router", "", "53.0.0", "exp", "expected 52.0.1" };
        QTest::newRow("blocked above installed")
            << update(QStringLiteral("react"), DependencyUpdateType::Blocked,
                      DependencyUpdateOrigin::ManifestDirect, QStringLiteral("18.0.0"),
                      QStringLiteral("19.0.0"))
            << QStringList { "blocked", "react", "manifest", "18.0.0", arrow, "19.0.0" };
        // The installed version "dev" is not a version number, so the row falls back to the arrow
        // and the latest version.
        QTest::newRow("blocked unparsable")
            << update(QStringLiteral("x"), DependencyUpdateType::Blocked, DependencyUpdateOrigin::VenvOnly,
                      QStringLiteral("dev"), QStringLiteral("1.0"))
            << QStringList { "blocked", "x", "venv", "dev", arrow, "1.0" };
        // Constrained shows as "limited", and ManifestTransitive as "transitive".
        QTest::newRow("limited transitive")
            << update(QStringLiteral("idna"), DependencyUpdateType::Constrained,
                      DependencyUpdateOrigin::ManifestTransitive)
            << QStringList { "limited", "idna", "transitive", "1.0.0", arrow, "1.2.0" };
    }

    void updateRows()
    {
        QFETCH(DependencyUpdate, item);
        QFETCH(QStringList, columns);
        const DependencyUpdateRow row(item);
        const QStringList shown { row.typeText()->text(),
                                  row.packageLabel()->text(),
                                  row.originText() ? row.originText()->text() : QString(),
                                  row.currentText()->text(),
                                  row.relationLabel()->text(),
                                  row.targetLabel()->text() };
        QCOMPARE(shown, columns);
    }

    // The repository is behind its upstream by 2 commits. That blocks installs, so the block shows
    // the warning and its project row has no install button.
    void cardShowsTheSubsectionInItsDomain()
    {
        const auto npm = project(DependencyEcosystem::Node, std::nullopt, QStringLiteral("npm"),
                                 DependencyHealth::UpdatesAvailable, minorUpdates(2));
        GitRepository repository = RepositoryBuilder(QStringLiteral("alpha"))
                                       .sync(GitSyncStatus::behind(QStringLiteral("origin/main"), 2))
                                       .dependencies(summaryOf({ npm }));
        auto card = makeCard(repository);
        DependencySubsection *section = card->dependencySubsection();
        QVERIFY(section);
        QCOMPARE(section->projectRows().size(), 1);
        // Behind its upstream: the warning names the state and no block offers an install.
        QCOMPARE(plainTexts(*section),
                 QStringList { "Git is behind. Sync repo before installing dependencies." });
        QVERIFY(!section->projectRows().first()->installButton());

        // A new snapshot updates the same subsection.
        repository.setDependencySummary(
            summaryOf({ npm,
                        project(DependencyEcosystem::Python, QStringLiteral("api"), QStringLiteral("pip"),
                                DependencyHealth::UpToDate) }));
        // setRepository updates the existing subsection in place; the same pointer now holds two
        // project rows.
        card->setRepository(repository);
        QCOMPARE(card->dependencySubsection(), section);
        QCOMPARE(section->projectRows().size(), 2);

        RepositoryCardOptions git;
        git.showGitDetails = true;
        // Turning on Git details removes the dependency subsection from the card.
        card->setOptions(git);
        QVERIFY(!card->dependencySubsection());
    }

    void planErrorIsAMessageWithoutConfirmation()
    {
        // An empty temporary directory, so a pip project there has no virtualenv and planning must
        // fail.
        QTemporaryDir repo;
        const auto result = project(DependencyEcosystem::Python, std::nullopt, QStringLiteral("pip"),
                                    DependencyHealth::UpdatesAvailable,
                                    { update(QStringLiteral("requests"), DependencyUpdateType::Minor) });
        DependencySubsection section(repo.path(), summaryOf({ result }), false, QStringLiteral("Up to date"),
                                     ExpansionBinding::variable(true), false, {}, &m_registry);
        section.projectRows().first()->installButton()->click();
        // The plan is built off the main thread; meanwhile the block shows progress. Only the
        // rebuild the click scheduled is delivered here: the plan's answer goes through the
        // application object, so it cannot end the planning before the block is looked at.
        QCoreApplication::sendPostedEvents(&section, QEvent::MetaCall);
        // Still Planning: the plan's answer has not been delivered yet, so the row shows the
        // planning spinner.
        QCOMPARE(m_registry.phase(repo.path()), Phase::Planning);
        QVERIFY(section.projectRows().first()->installSpinner());
        QCOMPARE(section.projectRows().first()->installSpinner()->toolTip(),
                 DependencyProjectRow::planningHelp());
        // Polls until the failed plan has come back, which brings the install button back.
        QTRY_VERIFY(section.projectRows().first()->installButton());
        QCOMPARE(section.projectRows().first()->installMessageLabel()->text(),
                 QStringLiteral("No local Python virtualenv found (.venv/ or venv/)."));
        // The table stays.
        QCOMPARE(section.projectRows().first()->updateRows().size(), 1);
        // A plan that fails never asks for confirmation; it only shows its message.
        QVERIFY(m_confirmations.isEmpty());
    }

    // A cancelled install changes nothing. The install button gives way to a spinner while the
    // plan is made and comes back: the keyboard's focus stays in the subsection all the while,
    // where the next Tab goes on from.
    void cancelChangesNothing()
    {
        QTemporaryDir repo;
        // Creates a real npm project whose locked version of local-dep is 1.0.0, which the end of
        // the test checks is unchanged.
        NpmFixture::create(repo.path());
        const auto result = project(DependencyEcosystem::Node, std::nullopt, QStringLiteral("npm"),
                                    DependencyHealth::UpdatesAvailable,
                                    { update(QStringLiteral("local-dep"), DependencyUpdateType::Minor) });
        DependencySubsection section(repo.path(), summaryOf({ result }), false, QStringLiteral("Up to date"),
                                     ExpansionBinding::variable(true), false, {}, &m_registry);
        section.resize(520, 400);
        section.show();
        section.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&section));
        QPointer<RepositoryInlineActionIcon> button = section.projectRows().first()->installButton();
        // Gives the button keyboard focus first, so the test can follow where that focus goes when
        // the button is replaced.
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());

        button->click();
        QTRY_COMPARE(m_confirmations.size(), 1);
        QCOMPARE(m_confirmations.first(),
                 QStringLiteral(
                     "Install dependencies?|Update Node dependencies (npm, .)\n\nnpm update -- local-dep"));
        QVERIFY2(!button, "the install replaces the button");
        QVERIFY(section.focusWidget());
        QVERIFY(section.isAncestorOf(section.focusWidget()));

        // Cancelling returns the registry to Idle and brings the install button back.
        m_answer(false);
        QTRY_VERIFY(section.projectRows().first()->installButton());
        // Delivers the queued rebuild of the subsection before focus is checked, so the check sees
        // the rebuilt rows.
        QCoreApplication::sendPostedEvents(&section, QEvent::MetaCall);
        QVERIFY(section.focusWidget());
        QVERIFY(section.isAncestorOf(section.focusWidget()));
        // A cancelled install leaves no install message behind.
        QVERIFY(!section.projectRows().first()->installMessageLabel());
        QCOMPARE(m_registry.phase(repo.path()), Phase::Idle);
        QCOMPARE(NpmFixture::lockedVersion(repo.path()), QStringLiteral("1.0.0"));
    }

    void realConfirmationDialog()
    {
        // Empty hooks, so the install controller shows a real QMessageBox, which is found as a
        // child of the section.
        DependencyInstallController::setHooksForTesting({});
        QTemporaryDir repo;
        NpmFixture::create(repo.path());
        const auto result = project(DependencyEcosystem::Node, std::nullopt, QStringLiteral("npm"),
                                    DependencyHealth::UpToDate);
        DependencySubsection section(repo.path(), summaryOf({ result }), false, QStringLiteral("Up to date"),
                                     ExpansionBinding::variable(true), false, {}, &m_registry);
        section.show();
        section.projectRows().first()->installButton()->click();
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = section.findChild<QMessageBox *>()) && box->isVisible());
        QCOMPARE(box->windowTitle(), DependencyInstallController::confirmationTitle());
        QCOMPARE(box->textFormat(), Qt::PlainText);
        // This project has no updates, so the command is a bare "npm update", unlike the "npm
        // update -- local-dep" asked in cancelChangesNothing.
        QCOMPARE(box->text(), QStringLiteral("Update Node dependencies (npm, .)\n\nnpm update"));
        // Cancelling through the dialog's own button leaves the registry Idle, just like the
        // hooked answer.
        box->button(QMessageBox::Cancel)->click();
        QTRY_VERIFY(section.projectRows().first()->installButton());
        QCOMPARE(m_registry.phase(repo.path()), Phase::Idle);
    }

    void installSurvivesACardRebuild()
    {
        QTemporaryDir repo;
        NpmFixture::create(repo.path());
        const DependencySummary summary = summaryOf({
            project(DependencyEcosystem::Node, std::nullopt, QStringLiteral("npm"),
                    DependencyHealth::UpdatesAvailable,
                    { update(QStringLiteral("local-dep"), DependencyUpdateType::Minor,
                             DependencyUpdateOrigin::Unknown, QStringLiteral("1.0.0"),
                             QStringLiteral("1.1.0")) }),
            project(DependencyEcosystem::Python, QStringLiteral("tools"), QStringLiteral("pip"),
                    DependencyHealth::UpToDate),
        });
        const GitRepository repository
            = RepositoryBuilder(QStringLiteral("fx"), repo.path()).dependencies(summary);
        auto card = makeCard(repository);
        DependencySubsection *section = card->dependencySubsection();
        QVERIFY(section);
        section->projectRows().first()->installButton()->click();
        QTRY_COMPARE(m_confirmations.size(), 1);
        // Accepting starts the install, and the registry moves to Running at once.
        m_answer(true);
        QCOMPARE(m_registry.phase(repo.path()), Phase::Running);

        // The list rebuilds its cards: the new card shows the running install and starts none.
        card.reset();
        card = makeCard(repository);
        section = card->dependencySubsection();
        QList<DependencyProjectRow *> rows = section->projectRows();
        QVERIFY(rows.first()->installSpinner());
        QCOMPARE(rows.first()->installSpinner()->toolTip(), DependencyProjectRow::installingHelp());
        QVERIFY(rows.first()->updatesHidden());
        QVERIFY(!rows.first()->countLabel());
        QCOMPARE(rows.first()->installMessageLabel()->text(), DependencyInstallRegistry::installingMessage());
        // While one install runs, the other project's install button is disabled.
        QVERIFY(!rows.at(1)->installButton()->isEnabled());
        // The registry refuses a second install for the same repository while one is running.
        QVERIFY(!m_registry.requestInstall(repo.path(), rows.first()->result(), {}));
        saveShot(card.get(), QStringLiteral("deps-installing.png"));

        // Waits up to two minutes for the real install to finish.
        QTRY_COMPARE_WITH_TIMEOUT(m_registry.phase(repo.path()), Phase::Idle, installWaitMs);
        QTRY_VERIFY(card->dependencySubsection()->projectRows().first()->installButton());
        rows = card->dependencySubsection()->projectRows();
        QCOMPARE(rows.first()->installMessageLabel()->text(),
                 QStringLiteral("Install completed. Refreshing dependency scan") + QChar(0x2026));
        QVERIFY(rows.first()->updatesHidden());
        QVERIFY(rows.at(1)->installButton()->isEnabled());
        // Completion triggers the card's refresh action exactly once, and the lockfile now holds
        // 1.1.0.
        QCOMPARE(m_refreshes, 1);
        QCOMPARE(NpmFixture::lockedVersion(repo.path()), QStringLiteral("1.1.0"));
        // The rebuilt card asked no new question; there is still one confirmation in total.
        QCOMPARE(m_confirmations.size(), 1);

        // The scan that follows ends: the message goes and the table returns.
        RepositoryCardProgress progress;
        progress.dependencyReloadInProgress = true;
        // A reload in progress shows the subsection's reload spinner. Clearing the progress then
        // ends that scan, which removes the completion message and shows the table again.
        card->setProgress(progress);
        QVERIFY(card->dependencySubsection()->reloadSpinner()->isVisibleTo(card.get()));
        card->setProgress({});
        QTRY_VERIFY(!card->dependencySubsection()->projectRows().first()->installMessageLabel());
        QVERIFY(!card->dependencySubsection()->projectRows().first()->updatesHidden());
    }

    void confirmationOutlivesItsCard()
    {
        QTemporaryDir repo;
        NpmFixture::create(repo.path());
        const DependencySummary summary = summaryOf({ project(
            DependencyEcosystem::Node, std::nullopt, QStringLiteral("yarn"), DependencyHealth::UpToDate) });
        const GitRepository repository
            = RepositoryBuilder(QStringLiteral("fx"), repo.path()).dependencies(summary);
        auto card = makeCard(repository);
        // The click leads to a confirmation that stays open, because the hook never answers it.
        card->dependencySubsection()->projectRows().first()->installButton()->click();
        QTRY_COMPARE(m_confirmations.size(), 1);
        // Rebuilt while the question is open (the dialog goes with the card): asked again once.
        card.reset();
        card = makeCard(repository);
        QTRY_COMPARE(m_confirmations.size(), 2);
        QCOMPARE(m_confirmations.at(1), m_confirmations.at(0));
        // Answers the second question, the only one still open, with a cancel; the registry stays
        // Idle.
        m_answer(false);
        QCOMPARE(m_registry.phase(repo.path()), Phase::Idle);
    }

    void screenshot()
    {
        // 28 updates, plus 2 added at the front and 2 at the end, make 32. That exceeds the 30
        // shown rows, so this block ends with "and 2 more".
        QList<DependencyUpdate> web = minorUpdates(28);
        web.prepend(update(QStringLiteral("next"), DependencyUpdateType::Major,
                           DependencyUpdateOrigin::Unknown, QStringLiteral("13.5.6"),
                           QStringLiteral("15.0.3")));
        web.prepend(update(QStringLiteral("@types/react-native-vector-icons-extremely-long-name"),
                           DependencyUpdateType::Patch, DependencyUpdateOrigin::Unknown,
                           QStringLiteral("6.4.18"), QStringLiteral("6.4.19")));
        web.append(update(QStringLiteral("expo-router"), DependencyUpdateType::Blocked,
                          DependencyUpdateOrigin::Unknown, QStringLiteral("53.0.0"),
                          QStringLiteral("52.0.1")));
        web.append(update(QStringLiteral("left-pad"), DependencyUpdateType::Minor));
        const DependencySummary summary = summaryOf({
            project(DependencyEcosystem::Node, QStringLiteral("apps/web"), QStringLiteral("pnpm"),
                    DependencyHealth::UpdatesAvailable, web),
            project(DependencyEcosystem::Python, QStringLiteral("services/api"), QStringLiteral("uv"),
                    DependencyHealth::Constraints,
                    { update(QStringLiteral("urllib3"), DependencyUpdateType::Constrained,
                             DependencyUpdateOrigin::ManifestTransitive, QStringLiteral("1.26.18"),
                             QStringLiteral("2.2.1"), DependencyEcosystem::Python),
                      update(QStringLiteral("wheel"), DependencyUpdateType::Minor,
                             DependencyUpdateOrigin::VenvOnly, QStringLiteral("0.41.0"),
                             QStringLiteral("0.43.0"), DependencyEcosystem::Python) },
                    QStringLiteral("1 limited by constraints • Run install to sync.")),
            project(DependencyEcosystem::Node, QStringLiteral("tools/lint"), QStringLiteral("npm"),
                    DependencyHealth::Checking),
            project(DependencyEcosystem::Python, QStringLiteral("legacy"), QStringLiteral("pip"),
                    DependencyHealth::Error, {}, QStringLiteral("pip list failed: exit status 2")),
            project(DependencyEcosystem::Node, std::nullopt, QStringLiteral("bun"),
                    DependencyHealth::UpToDate),
        });
        // A card mixing every kind of block, for the saved picture. Without QUORVANE_SHOTS_DIR
        // only the row count is checked.
        auto card = makeCard(RepositoryBuilder(QStringLiteral("monorepo")).dependencies(summary));
        saveShot(card.get(), QStringLiteral("deps-card.png"));
        QCOMPARE(card->dependencySubsection()->projectRows().size(), 5);
    }
};

QUORVANE_TEST_MAIN(TestDependencySubsection)
#include "tst_dependencysubsection.moc"
