/*
 * Tests FileChangeRow, the widget for one uncommitted change: its status and path labels, the copy
 * button, the click that opens the file, and the discard button with its confirmation. Most slots
 * use real repositories made by GitFixture. The row's confirm, alert and open-URL calls go to
 * Recorder, whose hooks init installs with setHooksForTesting and cleanup removes. Slots that need
 * the real message boxes clear or thin out the hooks and answer the boxes from timers with
 * whenBoxOpens. A discard hides the row at once and then either emits discardSucceeded or brings
 * the row back with an alert; other slots check how unusual names are shown, copied, and turned
 * into the URL a click opens.
 */
#include "common/GitFixture.h"
#include "common/ShownText.h"
#include "common/TestHome.h"
#include "services/core/BackgroundTasks.h"
#include "services/scanning/RepositorySnapshotScan.h"
#include "views/card/FileChangeDiscardButton.h"
#include "views/card/FileChangePathLabel.h"
#include "views/card/FileChangeRow.h"
#include "views/common/CopyGlyphButton.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a.txt is committed with; after a successful discard of a tracked file, the file must hold
// exactly these bytes again.
const QByteArray Committed = "committed\n";

// Reads the whole file. A file that cannot be opened reads as the marker "<missing>", so a deleted
// file compares equal to that instead of an empty array.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What the row asked of the desktop.
struct Recorder
{
    // What the confirmation hook returns: true confirms the discard, false cancels it.
    bool answer = true;
    // Whether the desktop takes what the row opens.
    bool opens = true;
    // Each question is recorded as "title|message", so one string comparison checks both.
    QStringList confirmations;
    QStringList alerts;
    // Every URL the row handed to the open hook, in order.
    QList<QUrl> opened;

    // Returns the confirm, alert and open hooks in that order. All three capture this, and init
    // assigns a new Recorder into the same member, so the pointer stays valid across slots.
    FileChangeRow::Hooks hooks()
    {
        return { [this](QWidget *, const QString &title, const QString &message) {
                    confirmations << title + u'|' + message;
                    return answer;
                },
                 [this](QWidget *, const QString &title, const QString &message) {
                     alerts << title + u'|' + message;
                 },
                 [this](const QUrl &url) {
                     opened << url;
                     return opens;
                 } };
    }
};

// The open message box whose text starts with `text`, or null.
QMessageBox *openBox(const QString &text)
{
    // Looks only at visible top-level message boxes and matches on the start of their text, since
    // some messages carry git output after a known opening.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && box->text().startsWith(text))
            return box;
    }
    return nullptr;
}

// Returns the button whose text is exactly text, or null when the box has none.
QAbstractButton *boxButton(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Runs `step` on the event loop as soon as a box whose text starts with `text` is open, even
// inside a nested loop of the code under test.
void whenBoxOpens(QObject *context, const QString &text, std::function<void(QMessageBox *)> step)
{
    // Polls every millisecond. The single-shot timer is tied to context, so it is dropped if
    // context is destroyed, and each miss schedules another shot instead of looping, so the event
    // loop, including a nested loop the row's own box runs, keeps processing in between.
    QTimer::singleShot(1, context, [context, text, step] {
        if (QMessageBox *box = openBox(text))
            step(box);
        else
            whenBoxOpens(context, text, step);
    });
}

// `repo` with a submodule "sub" whose tracked file is changed, and an untracked clone "nested".
void addNestedRepositories(GitFixture &repo, GitFixture &other)
{
    // other needs at least one commit before it can be added as a submodule.
    other.commitFile(QStringLiteral("x.txt"), "one\n");
    // git refuses the file transport for submodules by default; -c allows it for this one command
    // only.
    repo.git({ QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"),
               QStringLiteral("submodule"), QStringLiteral("add"), QStringLiteral("-q"), other.path(),
               QStringLiteral("sub") });
    repo.git({ QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("sub") });
    // Changing the file inside sub makes the parent list sub itself as modified.
    repo.writeFile(QStringLiteral("sub/x.txt"), "two\n");
    // Cloned inside repo but never added, so the parent sees nested/ as an untracked directory.
    repo.git({ QStringLiteral("clone"), QStringLiteral("-q"), other.path(), QStringLiteral("nested") });
}

} // namespace

class TestFileChangeRow : public QObject
{
    Q_OBJECT

    Recorder m_recorder;

    // A repository with a.txt committed and then changed.
    static void makeChangedFile(GitFixture &repo)
    {
        // Committed first and then rewritten, so a.txt shows as modified and a discard has
        // something to restore.
        repo.commitFile(QStringLiteral("a.txt"), Committed);
        repo.writeFile(QStringLiteral("a.txt"), "changed\n");
    }

private Q_SLOTS:
    void init()
    {
        // A fresh Recorder clears the answers and records left by the last slot before its hooks
        // are installed.
        m_recorder = Recorder();
        FileChangeRow::setHooksForTesting(m_recorder.hooks());
    }
    // Empty hooks give the row back its real dialogs and opener, so later slots and tests see no
    // recorded hooks.
    void cleanup() { FileChangeRow::setHooksForTesting({}); }

    void confirmedDiscardRestoresTheFile()
    {
        GitFixture repo;
        makeChangedFile(repo);
        QWidget window;
        // Parented to the window so it is deleted with it, and shown so the visibility checks
        // below mean something.
        auto *row = new FileChangeRow(repo.path(), FileChange(QStringLiteral("M"), QStringLiteral("a.txt")),
                                      &window);
        window.show();
        QSignalSpy succeeded(row, &FileChangeRow::discardSucceeded);

        QVERIFY(row->discardButton());
        // The click goes through the confirm hook, which answers true by default.
        QTest::mouseClick(row->discardButton(), Qt::LeftButton);
        QCOMPARE(
            m_recorder.confirmations,
            QStringList { QStringLiteral("Discard changes?|Discard all uncommitted changes for a.txt?") });
        // Hidden at once, before git has finished.
        QVERIFY(row->isDiscarding());
        QVERIFY(row->isOptimisticallyHidden());
        QVERIFY(!row->isVisible());

        // A second request while git runs asks nothing and starts nothing.
        row->requestDiscard();
        // Still one question: the second request was ignored while the first discard runs.
        QCOMPARE(m_recorder.confirmations.size(), 1);

        // git runs in the background, so the slot waits up to 30 seconds for the signal.
        QVERIFY(succeeded.wait(30000));
        QCOMPARE(contents(repo.path() + QLatin1String("/a.txt")), Committed);
        QVERIFY(!row->isDiscarding());
        // The row stays hidden after success; only a failure brings it back.
        QVERIFY(!row->isVisible());
        QVERIFY(m_recorder.alerts.isEmpty());
        // Lets queued events run once more, so a second emission of discardSucceeded would be
        // counted.
        QTest::qWait(0);
        QCOMPARE(succeeded.size(), 1);
    }

    void failedDiscardBringsTheRowBack()
    {
        GitFixture repo;
        makeChangedFile(repo);
        // Another git holding the index makes restore fail.
        QFile lock(repo.path() + QLatin1String("/.git/index.lock"));
        // An empty file is enough: git will not write the index while index.lock exists.
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();

        QWidget window;
        auto *row = new FileChangeRow(repo.path(), FileChange(QStringLiteral("M"), QStringLiteral("a.txt")),
                                      &window);
        window.show();
        QSignalSpy succeeded(row, &FileChangeRow::discardSucceeded);

        row->requestDiscard();
        QVERIFY(!row->isVisible());
        // The failure arrives asynchronously, so the count is polled. The checks below show that
        // the alert carries the title "Discard failed" and git's own message naming index.lock.
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder.alerts.size(), 1, 30000);
        QVERIFY2(m_recorder.alerts.first().startsWith(QLatin1String("Discard failed|")),
                 qPrintable(m_recorder.alerts.first()));
        QVERIFY2(m_recorder.alerts.first().contains(QLatin1String("index.lock")),
                 qPrintable(m_recorder.alerts.first()));
        // A failed discard undoes the optimistic hide and clears both flags, and the file keeps
        // its changes.
        QVERIFY(row->isVisible());
        QVERIFY(!row->isOptimisticallyHidden());
        QVERIFY(!row->isDiscarding());
        QCOMPARE(succeeded.size(), 0);
        QCOMPARE(contents(repo.path() + QLatin1String("/a.txt")), QByteArray("changed\n"));

        // The row can be tried again once git is free.
        QVERIFY(QFile::remove(lock.fileName()));
        // The same row can discard again once the lock file is removed; the recorder still
        // confirms.
        row->requestDiscard();
        QVERIFY(succeeded.wait(30000));
        QCOMPARE(contents(repo.path() + QLatin1String("/a.txt")), Committed);
    }

    void cancelledDiscardChangesNothing()
    {
        GitFixture repo;
        makeChangedFile(repo);
        // The confirm hook now answers no, as a user pressing Cancel would.
        m_recorder.answer = false;
        QWidget window;
        auto *row = new FileChangeRow(repo.path(), FileChange(QStringLiteral("M"), QStringLiteral("a.txt")),
                                      &window);
        window.show();
        QSignalSpy succeeded(row, &FileChangeRow::discardSucceeded);

        QTest::mouseClick(row->discardButton(), Qt::LeftButton);
        QCOMPARE(m_recorder.confirmations.size(), 1);
        QVERIFY(row->isVisible());
        QVERIFY(!row->isDiscarding());
        // Runs queued events so a late discardSucceeded would still be caught.
        QTest::qWait(0);
        QCOMPARE(succeeded.size(), 0);
        QCOMPARE(contents(repo.path() + QLatin1String("/a.txt")), QByteArray("changed\n"));
        // Clicking the discard button opens nothing.
        QVERIFY(m_recorder.opened.isEmpty());
    }

    // A refresh replaces the row while its question is open: the box stays, and its answer acts
    // on the file as it was asked about.
    void questionOutlivesItsRow_data()
    {
        // answer is the button clicked; editMeanwhile rewrites a.txt while the box is open;
        // refreshes is how often the fallback must run; alert is the failure box's text, or empty
        // for none.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("editMeanwhile");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("refreshes");
        QTest::addColumn<QString>("alert");

        // Expected when the file changed after the question was asked: the discard refuses and the
        // edit is kept.
        const QString changed
            = QStringLiteral("a.txt changed while you were asked. Nothing was discarded; ask again to "
                             "discard its current changes.");
        QTest::newRow("cancel") << "Cancel" << false << QByteArray("changed\n") << 0 << QString();
        // Only an answered Discard on an unchanged file restores it and runs the fallback once.
        QTest::newRow("discard") << "Discard" << false << Committed << 1 << QString();
        QTest::newRow("cancel, file edited meanwhile")
            << "Cancel" << true << QByteArray("edited meanwhile\n") << 0 << QString();
        QTest::newRow("discard, file edited meanwhile")
            << "Discard" << true << QByteArray("edited meanwhile\n") << 0 << changed;
    }
    void questionOutlivesItsRow()
    {
        QFETCH(QString, answer);
        QFETCH(bool, editMeanwhile);
        QFETCH(QByteArray, expected);
        QFETCH(int, refreshes);
        QFETCH(QString, alert);

        // Real message boxes are needed here, since the slot deletes the row while its box is
        // open.
        FileChangeRow::setHooksForTesting({});
        GitFixture repo;
        makeChangedFile(repo);
        QWidget window;
        // The card stands between window and row, so deleting it removes the row the way a rebuilt
        // card would.
        auto *card = new QWidget(&window);
        // QPointer turns null when the row is deleted, which the slot checks after answering.
        QPointer<FileChangeRow> row
            = new FileChangeRow(repo.path(), FileChange(QStringLiteral("M"), QStringLiteral("a.txt")), card);
        int refreshed = 0;
        // The row is gone before git finishes, so success is counted through this callback, which
        // the expected counts show still runs after the row's deletion.
        row->setDiscardSucceededFallback([&refreshed] { ++refreshed; });
        window.show();

        bool answered = false;
        // Runs from the timer while the question is open, as soon as the box appears.
        whenBoxOpens(&window, QStringLiteral("Discard all"), [&](QMessageBox *) {
            // The file changes and the refresh rebuilds the card.
            if (editMeanwhile)
                repo.writeFile(QStringLiteral("a.txt"), "edited meanwhile\n");
            delete card;
            // Looked up again after the delete: if deleting the row had closed the box, no button
            // would be clicked.
            QMessageBox *box = openBox(QStringLiteral("Discard all"));
            if (box && boxButton(box, answer))
                boxButton(box, answer)->click();
            answered = true;
        });
        // Opens the real question, which the step above answers.
        QTest::mouseClick(row->discardButton(), Qt::LeftButton);
        QTRY_VERIFY(answered);
        QVERIFY(!row);
        QVERIFY(!openBox(QStringLiteral("Discard all")));

        // Waits for the background git work before the refresh count and file contents are
        // compared.
        BackgroundTasks::waitForAll();
        QTRY_COMPARE(refreshed, refreshes);
        QCOMPARE(contents(repo.path() + QLatin1String("/a.txt")), expected);
        // A failure box names the file first; rows that expect no alert must find none open.
        QMessageBox *told = openBox(QStringLiteral("a.txt"));
        QCOMPARE(told ? told->text() : QString(), alert);
        if (told) {
            QCOMPARE(told->windowTitle(), QStringLiteral("Discard failed"));
            // Closes the failure box so it cannot catch a later slot's box search.
            told->reject();
        }
    }

    // The same for the failure's box, which a refresh may also outlive.
    void failureBoxOutlivesItsRow()
    {
        // Confirms every question but gives no alert or open hook; the slot then waits for a real
        // failure box.
        FileChangeRow::setHooksForTesting(
            { [](QWidget *, const QString &, const QString &) { return true; }, nullptr, nullptr });
        GitFixture repo;
        makeChangedFile(repo);
        QFile lock(repo.path() + QLatin1String("/.git/index.lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        QWidget window;
        auto *card = new QWidget(&window);
        QPointer<FileChangeRow> row
            = new FileChangeRow(repo.path(), FileChange(QStringLiteral("M"), QStringLiteral("a.txt")), card);
        window.show();

        bool closed = false;
        // The failure box text starts with git's error, which begins with "fatal" here because of
        // the lock.
        whenBoxOpens(&window, QStringLiteral("fatal"), [&](QMessageBox *) {
            delete card;
            if (QMessageBox *box = openBox(QStringLiteral("fatal")))
                boxButton(box, QStringLiteral("OK"))->click();
            closed = true;
        });
        row->requestDiscard();
        QTRY_VERIFY_WITH_TIMEOUT(closed, 30000);
        // The row is gone and the box closes after its OK, while the file keeps its changes.
        QVERIFY(!row);
        QTRY_VERIFY(!openBox(QStringLiteral("fatal")));
        QCOMPARE(contents(repo.path() + QLatin1String("/a.txt")), QByteArray("changed\n"));
    }

    // git leaves a submodule's or a nested clone's files alone, so no discard is offered.
    void nestedRepositoriesOfferNoDiscard_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("discardable");

        // The submodule and the nested clone must offer no discard; a.txt in the same repository
        // is the control row that must.
        QTest::newRow("changed submodule") << "M"
                                           << "sub" << false;
        QTest::newRow("untracked clone") << "??"
                                         << "nested/" << false;
        QTest::newRow("file inside the clone's parent") << "M"
                                                        << "a.txt" << true;
    }
    void nestedRepositoriesOfferNoDiscard()
    {
        QFETCH(QString, status);
        QFETCH(QString, path);
        QFETCH(bool, discardable);

        GitFixture repo;
        GitFixture other(QStringLiteral("other"));
        makeChangedFile(repo);
        addNestedRepositories(repo, other);
        QWidget window;
        auto *row = new FileChangeRow(repo.path(), FileChange(status, path), &window);
        window.show();
        // canDiscard and the presence of the button must agree in every row.
        QCOMPARE(row->canDiscard(), discardable);
        QCOMPARE(row->discardButton() != nullptr, discardable);
        if (discardable)
            return;
        // A request on a row that cannot discard asks nothing, keeps the row visible and leaves
        // the submodule's file as it was.
        row->requestDiscard();
        QVERIFY(m_recorder.confirmations.isEmpty());
        QVERIFY(row->isVisible());
        QCOMPARE(contents(repo.path() + QLatin1String("/sub/x.txt")), QByteArray("two\n"));
    }

    void rowContent_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("discardable");
        // What the confirmation asks; empty without a discard button.
        QTest::addColumn<QString>("question");
        // The question for a tracked file, naming only the part after the last slash.
        const auto tracked = [](const QString &name) -> QString {
            return QStringLiteral("Discard all uncommitted changes for ") + name + u'?';
        };
        // The question for an untracked entry, where kind is "file" or "folder" and the text warns
        // that nothing can be restored.
        const auto untracked = [](const QString &kind, const QString &name) -> QString {
            return QStringLiteral("Delete untracked ") + kind + u' ' + name
                + QStringLiteral("? It is not in git, so it cannot be restored.");
        };
        // A file at the root has an empty directory part.
        QTest::newRow("root file") << "M"
                                   << "a.txt"
                                   << ""
                                   << "a.txt" << true << tracked("a.txt");
        QTest::newRow("nested") << "A"
                                << "src/deep/b.cpp"
                                << "src/deep/"
                                << "b.cpp" << true << tracked("b.cpp");
        // The trailing slash marks an untracked directory: the name loses the slash and the
        // question says folder.
        QTest::newRow("untracked directory") << "??"
                                             << "newdir/"
                                             << ""
                                             << "newdir" << true << untracked("folder", "newdir");
        QTest::newRow("utf-8 name") << "??"
                                    << "dir/café.txt"
                                    << "dir/"
                                    << "café.txt" << true << untracked("file", "café.txt");
        // Paths come unquoted; double quotes around one are part of its names.
        QTest::newRow("name in quotes") << "M"
                                        << "\"dir/caf\\303\\251.txt\""
                                        << "\"dir/"
                                        << "caf\\303\\251.txt\"" << true << tracked("caf\\303\\251.txt\"");
        // Conflicted and renamed rows have no discard button, so their question column stays
        // empty.
        QTest::newRow("conflict") << "UU"
                                  << "c.txt"
                                  << ""
                                  << "c.txt" << false << QString();
        QTest::newRow("renamed") << "R"
                                 << "docs/new.md"
                                 << "docs/"
                                 << "new.md" << false << QString();
    }
    void rowContent()
    {
        QFETCH(QString, status);
        QFETCH(QString, path);
        QFETCH(QString, directory);
        QFETCH(QString, name);
        QFETCH(bool, discardable);
        QFETCH(QString, question);

        // No repository exists at /repos/r; only the labels and the question text are checked,
        // which need none.
        FileChangeRow row(QStringLiteral("/repos/r"), FileChange(status, path));
        QCOMPARE(row.statusLabel()->text(), status);
        QCOMPARE(row.pathLabel()->directory(), directory);
        QCOMPARE(row.pathLabel()->name(), name);
        QCOMPARE(row.discardButton() != nullptr, discardable);
        if (discardable) {
            QCOMPARE(row.confirmationMessage(), question);
            // The button exists but stays fully transparent until hover or focus shows it.
            QCOMPARE(row.discardButtonOpacity(), 0.0);
        }
    }

    // File names come from whoever made the repository: shown literally with directional
    // controls made visible; the path itself is what is copied.
    void outsideNamesShowAsPlainText_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shownPath");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("menuText");
        // Each directional control becomes U+FFFD in the label and in the menu text, while the
        // path itself keeps it.
        QTest::newRow("override") << QStringLiteral("dir/rtl\u202Eevil.txt")
                                  << QStringLiteral("dir/rtl\uFFFDevil.txt")
                                  << QStringLiteral("rtl\uFFFDevil.txt")
                                  << QStringLiteral("Copy \"dir/rtl\uFFFDevil.txt\"");
        QTest::newRow("isolates and marks")
            << QStringLiteral("\u2066x\u2069/\u200F\u200Ey\u202A\u202B\u202C\u202D.txt")
            << QStringLiteral("\uFFFDx\uFFFD/\uFFFD\uFFFDy\uFFFD\uFFFD\uFFFD\uFFFD.txt")
            << QStringLiteral("\uFFFD\uFFFDy\uFFFD\uFFFD\uFFFD\uFFFD.txt")
            << QStringLiteral("Copy \"\uFFFDx\uFFFD/\uFFFD\uFFFDy\uFFFD\uFFFD\uFFFD\uFFFD.txt\"");
        QTest::newRow("arabic letter mark")
            << QStringLiteral("pay\u061C100-999\u061C.txt") << QStringLiteral("pay\uFFFD100-999\uFFFD.txt")
            << QStringLiteral("pay\uFFFD100-999\uFFFD.txt")
            << QStringLiteral("Copy \"pay\uFFFD100-999\uFFFD.txt\"");
        // Markup shows as literal text. In the menu the ampersand is doubled because a QAction
        // reads a single & as a mnemonic marker.
        QTest::newRow("markup and ampersand")
            << QStringLiteral("<b>d</b>/a&b <img src=\"x\">.txt")
            << QStringLiteral("<b>d</b>/a&b <img src=\"x\">.txt") << QStringLiteral("a&b <img src=\"x\">.txt")
            << QStringLiteral("Copy \"<b>d</b>/a&&b <img src=\"x\">.txt\"");
    }
    void outsideNamesShowAsPlainText()
    {
        QFETCH(QString, path);
        QFETCH(QString, shownPath);
        QFETCH(QString, shownName);
        QFETCH(QString, menuText);

        QWidget window;
        auto *row
            = new FileChangeRow(QStringLiteral("/repos/r"), FileChange(QStringLiteral("M"), path), &window);
        // Wide enough that the label has no reason to elide the path.
        window.resize(1200, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Sized to its hint so displayedText is the whole path, not an elided one.
        row->pathLabel()->resize(row->pathLabel()->sizeHint());
        QCOMPARE(row->pathLabel()->displayedText(), shownPath);
        // Only the display changes: directory and name still join to the raw path.
        QCOMPARE(row->pathLabel()->directory() + row->pathLabel()->name(), path);
        QCOMPARE(row->copyButton()->copyAction()->text(), menuText);

        QSignalSpy copied(row, &FileChangeRow::copyRequested);
        // The copy action hands out the raw path, controls included, not the shown text.
        row->copyButton()->copyAction()->trigger();
        QCOMPARE(copied.size(), 1);
        QCOMPARE(copied.first().first().toString(), path);

        // The desktop's question names the file as shown, never as markup.
        FileChangeRow::setHooksForTesting({});
        QString boxText;
        Qt::TextFormat boxFormat = Qt::AutoText;
        // Retries on the next event pass until the row's modal box exists, records its text and
        // format, then rejects it so the slot goes on.
        std::function<void()> answer = [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                QTimer::singleShot(0, &window, answer);
                return;
            }
            boxText = box->text();
            boxFormat = box->textFormat();
            box->reject();
        };
        QTimer::singleShot(0, &window, answer);
        row->requestDiscard();
        // Plain text format means markup in the name is shown literally rather than rendered.
        QTRY_COMPARE(boxFormat, Qt::PlainText);
        QCOMPARE(boxText, QStringLiteral("Discard all uncommitted changes for ") + shownName + u'?');
        // After the reject the row is no longer asking, and no discard was started.
        QTRY_VERIFY(!row->isAsking());
        QVERIFY(!row->isDiscarding());
    }

    // A narrow row gives up the middle of the path; the directory colour ends where the
    // directory part does.
    void pathLabelElidesInTheMiddle_data()
    {
        // The widest row shows the whole directory; a zero width shows no directory part.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shownDirectory");
        QTest::newRow("wide") << 1000 << "some/long/directory/";
        QTest::newRow("narrow") << 0 << "";
    }
    void pathLabelElidesInTheMiddle()
    {
        QFETCH(int, width);
        QFETCH(QString, shownDirectory);
        FileChangePathLabel label(QStringLiteral("some/long/directory/"), QStringLiteral("name.txt"));
        label.resize(width, 20);
        // The first directoryLength characters are the part drawn in the directory colour.
        QCOMPARE(label.displayedText().left(label.directoryLength()), shownDirectory);

        // In between, the ellipsis replaces the middle and the name keeps the primary colour.
        const QFontMetrics metrics(label.font());
        // Just wide enough for "some/l", an ellipsis and the name, plus two pixels, which forces
        // middle elision.
        label.resize(metrics.horizontalAdvance(QStringLiteral("some/l\u2026name.txt")) + 2, 20);
        const QString shown = label.displayedText();
        QVERIFY2(shown.contains(QChar(0x2026)) && shown.endsWith(QLatin1String(".txt")), qPrintable(shown));
        // The directory colour ends no later than just after the ellipsis.
        QVERIFY(label.directoryLength() <= shown.indexOf(QChar(0x2026)) + 1);
        // No slash follows the directory part, so the name colour never covers part of a
        // directory.
        QVERIFY(!shown.mid(label.directoryLength()).contains(u'/'));
    }

    void discardButtonShowsOnlyUnderThePointer()
    {
        FileChangeRow row(QStringLiteral("/repos/r"),
                          FileChange(QStringLiteral("M"), QStringLiteral("a.txt")));
        // With no fade the opacity changes at once, and the slot has no animation to wait for.
        row.setFadeDuration(0);
        QCOMPARE(row.discardButtonOpacity(), 0.0);
        // Local, scene and global positions of the pointer, all inside the row.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&row, &enter);
        QVERIFY(row.isHovered());
        QCOMPARE(row.discardButtonOpacity(), 1.0);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&row, &leave);
        QCOMPARE(row.discardButtonOpacity(), 0.0);

        // Over the button itself its circle turns orange.
        FileChangeDiscardButton *button = row.discardButton();
        // The circle is transparent while the pointer is only over the row.
        QCOMPARE(button->circleColor().alpha(), 0);
        QApplication::sendEvent(button, &enter);
        // Entering the button itself gives the circle an alpha of about 0.26, compared in
        // hundredths.
        QCOMPARE(qRound(button->circleColor().alphaF() * 100), 26);
    }

    // Reached with Tab, the discard button shows as under the pointer, and goes with the focus.
    void discardButtonShowsWhileItHasTheFocus()
    {
        FileChangeRow row(QStringLiteral("/repos/r"),
                          FileChange(QStringLiteral("M"), QStringLiteral("a.txt")));
        row.setFadeDuration(0);
        // Shown as its own window and activated, since focus only moves inside an active window.
        row.show();
        row.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&row));
        FileChangeDiscardButton *button = row.discardButton();
        QVERIFY(button->focusPolicy() & Qt::TabFocus);
        // Wherever the pointer was, it is not over the row.
        QEvent leave(QEvent::Leave);
        // Ensures no hover state holds the opacity at 1, so only focus decides it below.
        QApplication::sendEvent(&row, &leave);
        row.copyButton()->setFocus(Qt::TabFocusReason);
        // Focus on the copy button alone does not reveal the discard button.
        QCOMPARE(row.discardButtonOpacity(), 0.0);
        button->setFocus(Qt::TabFocusReason);
        QCOMPARE(row.discardButtonOpacity(), 1.0);
        row.copyButton()->setFocus(Qt::BacktabFocusReason);
        QCOMPARE(row.discardButtonOpacity(), 0.0);
    }

    // A click on the copy button emits copyRequested with the path and a status text; it must open
    // nothing.
    void copyButtonAsksTheOwner()
    {
        QWidget window;
        auto *row = new FileChangeRow(QStringLiteral("/repos/r"),
                                      FileChange(QStringLiteral("M"), QStringLiteral("a b.txt")), &window);
        window.show();
        QSignalSpy copied(row, &FileChangeRow::copyRequested);
        QTest::mouseClick(row->copyButton(), Qt::LeftButton);
        QCOMPARE(copied.size(), 1);
        // The path goes out unquoted even with a space in it.
        QCOMPARE(copied.first(),
                 (QVariantList { QStringLiteral("a b.txt"), QStringLiteral("File path copied") }));
        QVERIFY(m_recorder.opened.isEmpty());
    }

    // A renamed file's row is the new path's: shown, copied and opened as such; the old path is
    // its tooltip.
    void renamedRowShowsTheNewPath_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("toolTip");
        // Non-ASCII names, which git would quote in its output, must show as plain text.
        QTest::newRow("names git quotes") << "R"
                                          << "ünïcode.txt"
                                          << "renamed ü.txt"
                                          << "Renamed from ünïcode.txt";
        QTest::newRow("plain names") << "R"
                                     << "Readme.md"
                                     << "README-renamed.md"
                                     << "Renamed from Readme.md";
        // A copy reads "Copied from", and markup in the old name stays literal in the tooltip.
        QTest::newRow("copy into a folder") << "C"
                                            << "a <b>.txt"
                                            << "docs/a.txt"
                                            << "Copied from a <b>.txt";
    }
    void renamedRowShowsTheNewPath()
    {
        QFETCH(QString, status);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, toolTip);

        GitFixture repo;
        QWidget window;
        // The new path is passed second and the old one third.
        auto *row = new FileChangeRow(repo.path(), FileChange(status, to, from), &window);
        window.resize(1200, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        row->pathLabel()->resize(row->pathLabel()->sizeHint());
        QCOMPARE(row->filePath(), to);
        QCOMPARE(row->pathLabel()->displayedText(), to);
        QCOMPARE(row->pathLabel()->directory() + row->pathLabel()->name(), to);
        QCOMPARE(row->originText(), toolTip);
        // The tooltip must show the origin text as written, markup included.
        QCOMPARE(ShownText::ofAutoText(row->pathLabel()->toolTip()), toolTip);
        QCOMPARE(row->copyButton()->reference(), to);

        QSignalSpy copied(row, &FileChangeRow::copyRequested);
        QTest::mouseClick(row->copyButton(), Qt::LeftButton);
        QCOMPARE(copied.size(), 1);
        QCOMPARE(copied.first(), (QVariantList { to, QStringLiteral("File path copied") }));

        // The new path is written first, so a click opens that file rather than falling back to
        // its directory.
        repo.writeFile(to, Committed);
        QTest::mouseClick(row->pathLabel(), Qt::LeftButton);
        // The URL uses the canonical path of the new file.
        QCOMPARE(m_recorder.opened,
                 QList<QUrl> { QUrl::fromLocalFile(QFileInfo(repo.path() + u'/' + to).canonicalFilePath()) });
    }

    void clickOpensTheTarget()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), Committed);
        QWidget window;
        auto *row = new FileChangeRow(repo.path(), FileChange(QStringLiteral("M"), QStringLiteral("a.txt")),
                                      &window);
        window.resize(400, 30);
        window.show();
        QTest::mouseClick(row->pathLabel(), Qt::LeftButton);
        // A plain committed file inside the repository opens as itself.
        QCOMPARE(m_recorder.opened,
                 QList<QUrl> { QUrl::fromLocalFile(
                     QFileInfo(repo.path() + QLatin1String("/a.txt")).canonicalFilePath()) });
    }

    // A desktop that opens nothing for the file is said in the window, not only on the standard
    // output.
    void clickThatOpensNothingIsSaid_data()
    {
        // opens is what the open hook answers. When it refuses, one alert names just the file
        // name, without its directory.
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("alerts");
        QTest::newRow("opened") << true << QStringList {};
        QTest::newRow("no application for it")
            << false
            << QStringList { QStringLiteral(
                   "Could not open file|The desktop found no application to open a.txt.") };
    }
    void clickThatOpensNothingIsSaid()
    {
        QFETCH(bool, opens);
        QFETCH(QStringList, alerts);

        GitFixture repo;
        repo.commitFile(QStringLiteral("docs/a.txt"), Committed);
        // Makes the open hook report whether the desktop took the URL.
        m_recorder.opens = opens;
        QWidget window;
        auto *row = new FileChangeRow(repo.path(),
                                      FileChange(QStringLiteral("M"), QStringLiteral("docs/a.txt")), &window);
        window.resize(400, 30);
        window.show();
        QTest::mouseClick(row->pathLabel(), Qt::LeftButton);
        QCOMPARE(m_recorder.opened.size(), 1);
        QCOMPARE(m_recorder.alerts, alerts);
    }

    // A line break in a name shows as a mark instead of vanishing, so the row names its own file;
    // the discard still acts on the file git listed, not on the names either side of the break.
    void nameWithALineBreakShowsIt_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("tracked");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("fileName");
        // The line break shows as U+23CE; a tracked file at the root has no directory part.
        QTest::newRow("tracked file") << QByteArray("a\nb.txt") << true << QStringLiteral("a\u23CEb.txt")
                                      << QString() << QStringLiteral("a\u23CEb.txt");
        // Breaks in both the folder and the name are marked, and the directory part ends after the
        // slash.
        QTest::newRow("untracked, folder and name")
            << QByteArray("d\ne/new\n.txt") << false << QStringLiteral("d\u23CEe/new\u23CE.txt")
            << QStringLiteral("d\u23CEe/") << QStringLiteral("new\u23CE.txt");
    }
    void nameWithALineBreakShowsIt()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, tracked);
        QFETCH(QString, shown);
        QFETCH(QString, directory);
        QFETCH(QString, fileName);

        GitFixture repo;
        // The names either side of the break exist too and must stay as they are.
        repo.commitFile(QStringLiteral("a"), Committed);
        repo.commitFile(QStringLiteral("b.txt"), Committed);
        repo.writeFile(QStringLiteral("a"), "changed\n");
        repo.writeFile(QStringLiteral("b.txt"), "changed\n");
        if (tracked) {
            // Added through the fixture under the name with the break, so git tracks it.
            repo.commitFile(QString::fromUtf8(name), Committed);
            repo.writeFile(QString::fromUtf8(name), "changed\n");
        } else {
            repo.writeFile(QString::fromUtf8(name), "new\n");
        }
        // The scan lists the changes the way the application would, so the row gets a FileChange
        // as real as any.
        const std::optional<GitRepository> snapshot
            = RepositorySnapshotScan::scanRepositoryImpl(repo.path(), 0);
        QVERIFY(snapshot);
        FileChange change;
        // Picks the change whose raw path bytes equal the name, ignoring the files either side of
        // the break.
        for (const FileChange &candidate : snapshot->uncommittedChanges()) {
            if (candidate.filePathBytes() == name)
                change = candidate;
        }
        // Fails if the scan listed no change with exactly that name.
        QCOMPARE(change.filePathBytes(), name);

        QWidget window;
        auto *row = new FileChangeRow(repo.path(), change, &window);
        window.resize(1200, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        row->pathLabel()->resize(row->pathLabel()->sizeHint());
        QCOMPARE(row->pathLabel()->displayedText(), shown);
        // The directory colour covers only the part before the last slash, marks included.
        QCOMPARE(row->pathLabel()->displayedText().left(row->pathLabel()->directoryLength()), directory);
        // Copied as git named it.
        QCOMPARE(row->copyButton()->reference(), QString::fromUtf8(name));

        QSignalSpy succeeded(row, &FileChangeRow::discardSucceeded);
        row->requestDiscard();
        // An untracked file is deleted, not brought back: the question says so.
        const QString question = tracked
            ? QString(QStringLiteral("Discard all uncommitted changes for ") + fileName + u'?')
            : QString(QStringLiteral("Delete untracked file ") + fileName
                      + QStringLiteral("? It is not in git, so it cannot be restored."));
        // The question names only the part after the last slash, with the marks shown instead of
        // breaks.
        QCOMPARE(m_recorder.confirmations, QStringList { QStringLiteral("Discard changes?|") + question });
        QVERIFY(succeeded.wait(30000));
        const QString file = repo.path() + u'/' + QString::fromUtf8(name);
        // A tracked file is restored to Committed; an untracked one is deleted, so it reads as the
        // missing marker.
        QCOMPARE(contents(file), tracked ? Committed : QByteArray("<missing>"));
        // The files named on either side of the break keep their changes.
        QCOMPARE(contents(repo.path() + QLatin1String("/a")), QByteArray("changed\n"));
        QCOMPARE(contents(repo.path() + QLatin1String("/b.txt")), QByteArray("changed\n"));
    }

    // What a click opens: the file only when it is a plain, non-executable file inside.
    void openTarget_data()
    {
        // Expected paths are relative to the temporary base. A plain non-executable file inside,
        // or an inside link to one, opens as itself; a directory opens itself. Otherwise the
        // target is the nearest existing directory inside the repository, or the repository root
        // for paths that leave it.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("regular file") << "sub/file.txt"
                                      << "repo/sub/file.txt";
        QTest::newRow("utf-8 name") << "sub/café.txt"
                                    << "repo/sub/café.txt";
        // The quotes are part of the name, so no directory named "\"sub" exists and the root is
        // opened.
        QTest::newRow("name in quotes is the name") << "\"sub/file.txt\""
                                                    << "repo";
        QTest::newRow("executable") << "sub/run.sh"
                                    << "repo/sub";
        QTest::newRow("directory") << "newdir/"
                                   << "repo/newdir";
        QTest::newRow("deleted file") << "sub/gone.txt"
                                      << "repo/sub";
        // Both gone.txt and its gone directory are missing, so the search climbs to sub.
        QTest::newRow("deleted directory") << "sub/gone/deeper.txt"
                                           << "repo/sub";
        QTest::newRow("link to outside file") << "sub/outlink.txt"
                                              << "repo/sub";
        // dirlink points outside, so nothing below it is opened, not even its directory.
        QTest::newRow("below link to outside") << "dirlink/secret.txt"
                                               << "repo";
        QTest::newRow("link to inside file") << "inlink.txt"
                                             << "repo/sub/file.txt";
        QTest::newRow("climbing out") << "../outside/secret.txt"
                                      << "repo";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "repo";
        // Qt reads paths starting with ':' as resources; this one must still be found on disk.
        QTest::newRow("leading colon") << ":colon.txt"
                                       << "repo/:colon.txt";
    }
    void openTarget()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);

        QTemporaryDir temp;
        // Canonical so the expected URLs match the resolved paths openTarget returns, even if the
        // temporary path runs through a link.
        const QString base = QFileInfo(temp.path()).canonicalFilePath();
        const QString repo = base + QLatin1String("/repo");
        QVERIFY(QDir().mkpath(repo + QLatin1String("/sub")));
        QVERIFY(QDir().mkpath(repo + QLatin1String("/newdir")));
        QVERIFY(QDir().mkpath(base + QLatin1String("/outside")));
        for (const QString &file : { QStringLiteral("repo/sub/file.txt"), QStringLiteral("repo/sub/café.txt"),
                                     QStringLiteral("repo/sub/run.sh"), QStringLiteral("repo/:colon.txt"),
                                     QStringLiteral("outside/secret.txt") }) {
            QFile f(base + u'/' + file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The owner's execute bit alone makes run.sh count as executable.
        QVERIFY(QFile::setPermissions(repo + QLatin1String("/sub/run.sh"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // A link to a file outside the repository, one to a directory outside, and one to a file
        // inside.
        QVERIFY(QFile::link(base + QLatin1String("/outside/secret.txt"),
                            repo + QLatin1String("/sub/outlink.txt")));
        QVERIFY(QFile::link(base + QLatin1String("/outside"), repo + QLatin1String("/dirlink")));
        QVERIFY(QFile::link(repo + QLatin1String("/sub/file.txt"), repo + QLatin1String("/inlink.txt")));

        // Compares whole URLs, so a target outside the temporary base fails too.
        QCOMPARE(FileChangeRow::openTarget(repo, path), QUrl::fromLocalFile(base + u'/' + expected));
    }

    // A name that is not valid UTF-8 is looked at and opened by its own bytes.
    void openTargetOfANameThatIsNotUtf8_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("expected");
        // The raw byte shows percent-encoded in the URL, and the file is found by its own bytes.
        QTest::newRow("regular file") << QByteArray("sub/bad\xff.txt") << QByteArray("repo/sub/bad%FF.txt");
        QTest::newRow("executable") << QByteArray("sub/run\xff.sh") << QByteArray("repo/sub");
        QTest::newRow("deleted file") << QByteArray("sub/gone\xff.txt") << QByteArray("repo/sub");
        // A folder with such a name is entered, and the file inside it is opened.
        QTest::newRow("in a folder so named") << QByteArray("d\xff/x.txt") << QByteArray("repo/d%FF/x.txt");
        QTest::newRow("climbing out") << QByteArray("../outside/\xff") << QByteArray("repo");
    }
    void openTargetOfANameThatIsNotUtf8()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, expected);

        QTemporaryDir temp;
        // The base as local file-name bytes, so the names below can be joined to it without any
        // text decoding.
        const QByteArray base = QFile::encodeName(QFileInfo(temp.path()).canonicalFilePath());
        QVERIFY(QDir().mkpath(QFile::decodeName(base) + QLatin1String("/repo/sub")));
        QVERIFY(QDir().mkpath(QFile::decodeName(base) + QLatin1String("/outside")));
        // POSIX calls take the raw bytes directly, which a QString path could not carry.
        QCOMPARE(::mkdir(QByteArray(base + "/repo/d\xff").constData(), 0755), 0);
        for (const QByteArray &file :
             { QByteArray("/repo/sub/bad\xff.txt"), QByteArray("/repo/sub/run\xff.sh"),
               QByteArray("/repo/d\xff/x.txt"), QByteArray("/outside/\xff") }) {
            const int fd = ::open(QByteArray(base + file).constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        // The executable bit makes openTarget fall back to the containing directory.
        QCOMPARE(::chmod(QByteArray(base + "/repo/sub/run\xff.sh").constData(), 0755), 0);

        const QUrl target = FileChangeRow::openTarget(QFile::decodeName(base + "/repo"), path);
        // Compared as encoded bytes, so the percent-encoding of the raw byte is checked exactly.
        QCOMPARE(target.toEncoded(), "file://" + base + '/' + expected);
        // Cleaned up here: QTemporaryDir cannot name these.
        for (const QByteArray &file :
             { QByteArray("/repo/sub/bad\xff.txt"), QByteArray("/repo/sub/run\xff.sh"),
               QByteArray("/repo/d\xff/x.txt"), QByteArray("/outside/\xff") })
            ::unlink(QByteArray(base + file).constData());
        ::rmdir(QByteArray(base + "/repo/d\xff").constData());
    }
};

QUORVANE_TEST_MAIN(TestFileChangeRow)
#include "tst_filechangerow.moc"
