#pragma once

#include "models/FileChange.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class CopyGlyphButton;
class FileChangeDiscardButton;
class FileChangePathLabel;
class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;

// One line of a card's changed-file list: the status code, the path, a copy button and, for the
// changes git can throw away, a discard button that shows only while the pointer is over the
// row or the button has the focus. Clicking the row opens the file (or shows its folder, see
// openTarget()); so do Space, Enter and Return on the row reached with Tab. When the desktop
// opens nothing, an alert says so.
//
// Discarding asks for confirmation in a box of the row's window without waiting for the answer:
// a refresh may replace the row meanwhile, and the answer acts on the file as it was asked about
// (or says that it changed since). Then it hides the row at once and runs git on the thread pool;
// back on the main thread a failure brings the row back with an alert, a success emits
// discardSucceeded() (or runs the fallback when the row is gone) and leaves the row hidden until
// its owner's refresh drops it. A refresh that still lists the change brings it back with an
// alert. Submodules and nested repositories offer no discard.
class FileChangeRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int actionColumnWidth = 22;
    static constexpr int actionControlSize = 18;
    static constexpr int minimumRowHeight = 20;
    static constexpr int leadingPadding = 31;
    static constexpr int trailingPadding = 4;
    static constexpr int verticalPadding = 2;

    // What the row asks of the desktop; each empty member means the real dialog or desktop call.
    struct Hooks
    {
        // Returns whether the user chose to discard.
        std::function<bool(QWidget *row, const QString &title, const QString &message)> confirm;
        std::function<void(QWidget *row, const QString &title, const QString &message)> alert;
        // Returns whether the desktop took the URL.
        std::function<bool(const QUrl &url)> openUrl;
    };
    static void setHooksForTesting(const Hooks &hooks);

    FileChangeRow(const QString &repoPath, const FileChange &change, QWidget *parent = nullptr);

    QString repoPath() const { return m_repoPath; }
    const FileChange &change() const { return m_change; }
    // The path relative to the repository, a renamed file's new one; shown, copied and opened.
    QString filePath() const { return m_filePath; }
    // "Renamed from " or "Copied from " and the path the file had, the path label's tooltip;
    // empty for every other change.
    QString originText() const;
    // The last path component, without a trailing "/" of a directory entry.
    QString fileName() const;

    bool isDiscarding() const { return m_isDiscarding; }
    bool isOptimisticallyHidden() const { return m_isOptimisticallyHidden; }
    bool isHovered() const { return m_isHovered; }
    // A confirmation of this row is open.
    bool isAsking() const { return m_isAsking; }
    // The change can be discarded: a status git can undo, and not a repository of its own.
    bool canDiscard() const { return m_canDiscard; }

    // The confirmation's texts. For an untracked file or folder the message says that it will be
    // deleted and cannot be restored; for a tracked one, that its uncommitted changes go.
    static QString confirmationTitle() { return QStringLiteral("Discard changes?"); }
    QString confirmationMessage() const;
    static QString failureTitle() { return QStringLiteral("Discard failed"); }
    // Told instead of discarding when the file changed while the confirmation was open.
    static QString changedMeanwhileMessage(const QString &fileName);
    // Told when the desktop opens nothing for a click on the row.
    static QString openFailureTitle() { return QStringLiteral("Could not open file"); }
    static QString openFailureMessage(const QString &fileName);

    // What a click opens for `filePath` (relative, as FileChange holds it) in `repoPath`: the file
    // itself only when it lies inside the repository (symbolic links resolved) and is a regular,
    // non-executable file; a directory inside the repository opens as itself; anything else shows
    // the nearest existing folder inside the repository that holds it.
    static QUrl openTarget(const QString &repoPath, const QString &filePath);
    // The same for the path's bytes as git gave them (FileChange::filePathBytes()), so that a
    // name that is not valid UTF-8 opens the file it names.
    static QUrl openTarget(const QString &repoPath, const QByteArray &filePath);

    // The parts, for tests; the discard button is null when the change cannot be discarded.
    QLabel *statusLabel() const { return m_statusLabel; }
    FileChangePathLabel *pathLabel() const { return m_pathLabel; }
    CopyGlyphButton *copyButton() const { return m_copyButton; }
    FileChangeDiscardButton *discardButton() const { return m_discardButton; }
    // 0 (hidden) ... 1; the discard button's opacity, which follows the row's hover state.
    qreal discardButtonOpacity() const;
    // The discard button's fade on hover changes, 120 ms unless changed (0 switches at once).
    void setFadeDuration(int milliseconds);
    // Run on the main thread when a discard succeeds after this row was deleted (its list was
    // rebuilt meanwhile); while the row lives, discardSucceeded() is emitted instead.
    void setDiscardSucceededFallback(std::function<void()> action);
    // The owner's refresh still lists this row's change. A row hidden after a discard asks git
    // and, when the change is still there, comes back with an alert.
    void changeStillListed();

public Q_SLOTS:
    // Asks for confirmation, then discards; does nothing while a discard runs.
    void requestDiscard();
    void openFile();

Q_SIGNALS:
    // A discard of this row's change finished without error.
    void discardSucceeded();
    // The row was hidden for a discard, or came back because the discard failed or the change is
    // still there.
    void optimisticallyHiddenChanged(bool hidden);
    // The owner copies `text` and confirms with `toastText`; the row never touches the clipboard.
    void copyRequested(const QString &text, const QString &toastText);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What a confirmation was about, kept for its answer.
    struct Question
    {
        QPointer<FileChangeRow> row;
        QPointer<QWidget> window;
        QString repoPath;
        QByteArray filePath;
        QString status;
        QString fileName;
        QByteArray fingerprint;
        std::function<void()> fallback;
    };
    static void answerConfirmation(const Question &question, bool discard);
    static void runDiscard(QPointer<FileChangeRow> row, QPointer<QWidget> window, const QString &repoPath,
                           const QByteArray &filePath, const QString &status, std::function<void()> fallback);
    void discardChange();
    void finishDiscard(const std::optional<QString> &error);
    void setOptimisticallyHidden(bool hidden);
    void setHovered(bool hovered);
    void showDiscardButton(bool shown);
    QString originToolTip() const;

    QString m_repoPath;
    FileChange m_change;
    QString m_filePath;
    bool m_canDiscard;
    bool m_isHovered = false;
    bool m_isAsking = false;
    bool m_isAwaitingRefresh = false;
    bool m_isChecking = false;
    bool m_isDiscarding = false;
    bool m_isOptimisticallyHidden = false;
    bool m_pressed = false;

    QLabel *m_statusLabel;
    FileChangePathLabel *m_pathLabel;
    CopyGlyphButton *m_copyButton;
    FileChangeDiscardButton *m_discardButton = nullptr;
    QGraphicsOpacityEffect *m_discardOpacity = nullptr;
    QPropertyAnimation *m_discardFade = nullptr;
    std::function<void()> m_discardSucceededFallback;
};
