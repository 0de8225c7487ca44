/*
 * Builds and runs one changed-file row: a status code, the path label, a copy button and, when the
 * entry can be restored, a discard button that fades in on hover or Tab focus. A click or a press
 * key opens the file through openTarget, which keeps the target inside the repository. Discarding
 * goes from requestDiscard to a confirm box and then answerConfirmation, which checks a
 * working-tree fingerprint again. discardChange then hides the row, and runDiscard runs git in the
 * background pool. finishDiscard shows the row again on error or waits for a refresh, which
 * changeStillListed checks against git.
 */
#include "views/card/FileChangeRow.h"

#include "models/PathContainment.h"
#include "platform/NativePath.h"
#include "services/core/BackgroundTasks.h"
#include "services/scanning/GitDiscardService.h"
#include "views/card/FileChangeDiscardButton.h"
#include "views/card/FileChangePathLabel.h"
#include "views/common/CardFont.h"
#include "views/common/CopyGlyphButton.h"
#include "views/common/FocusKeeper.h"
#include "views/common/FocusRing.h"
#include "views/common/OutsideText.h"
#include "views/common/QuorvaneAppearance.h"
#include "views/common/RepoDataRowChrome.h"
#include "views/common/StatusColors.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>

#include <algorithm>

namespace {

// Length of the discard button's opacity fade; setFadeDuration can change it per row, and zero
// makes the button switch at once.
constexpr int fadeMilliseconds = 120;

// Shared by every row: when a hook is set, confirm, alert and openUrl call it instead of showing a
// box or asking the desktop.
FileChangeRow::Hooks s_hooks;

QString withoutTrailingSlashes(QString path)
{
    // Keeps a lone "/" so the path is never emptied; "a/b//" becomes "a/b".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Not modal in the sense of a nested loop: the caller goes on at once and `answer` runs when
// the box closes. The box belongs to the row's window, which a refresh never deletes.
void confirm(QWidget *row, const QString &title, const QString &message, std::function<void(bool)> answer)
{
    // A confirm hook answers at once, so `answer` runs before confirm returns.
    if (s_hooks.confirm)
        return answer(s_hooks.confirm(row, title, message));
    auto *box = new QMessageBox(QMessageBox::Warning, title, OutsideText::shown(message), QMessageBox::Cancel,
                                row->window());
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    QPushButton *discard = box->addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    // Cancel stays the default button, so pressing Enter without choosing does not discard.
    box->setDefaultButton(QMessageBox::Cancel);
    // The box closing in any way other than a click on Discard answers false; the connection's
    // context is the box, so it ends with the box.
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, discard, answer = std::move(answer)] { answer(box->clickedButton() == discard); });
    box->show();
}

// `context` is the row or, when it is gone, the window it was in (possibly null).
void alert(QWidget *context, const QString &title, const QString &message)
{
    if (s_hooks.alert)
        return s_hooks.alert(context, title, message);
    auto *box = new QMessageBox(QMessageBox::Warning, title, OutsideText::shown(message),
                                QMessageBox::NoButton, context ? context->window() : nullptr);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    box->show();
}

bool openUrl(const QUrl &url)
{
    // Returns whether the URL was handed over; openFile alerts when it is false.
    if (s_hooks.openUrl)
        return s_hooks.openUrl(url);
    return QDesktopServices::openUrl(url);
}

} // namespace

void FileChangeRow::setHooksForTesting(const Hooks &hooks)
{
    // Replaces all hooks at once; a hook left empty falls back to the real dialog or desktop call.
    s_hooks = hooks;
}

FileChangeRow::FileChangeRow(const QString &repoPath, const FileChange &change, QWidget *parent)
    : QWidget(parent)
    , m_repoPath(repoPath)
    , m_change(change)
    , m_filePath(change.filePath())
    // git restore and clean leave a submodule's or nested clone's files alone.
    , m_canDiscard(change.canDiscard()
                   && !GitDiscardService::isNestedRepository(repoPath, change.filePathBytes()))
{
    // The whole row is a tab stop and opens the file on a left tap or a press key.
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    FocusKeeper::setRole(this, QStringLiteral("file:") + m_filePath);

    auto *content = new QWidget;
    // The row's height is at least minimumRowHeight plus the padding above and below; the chrome
    // below is given the same total.
    content->setMinimumHeight(minimumRowHeight + 2 * verticalPadding);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    row->setSpacing(6);

    m_statusLabel = new QLabel(change.status(), content);
    m_statusLabel->setFont(CardFont::monospaced(11));
    // A fixed width keeps every row's path starting at the same x, whatever the status code's
    // width.
    m_statusLabel->setFixedWidth(18);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    QPalette statusPalette = m_statusLabel->palette();
    statusPalette.setColor(QPalette::WindowText, StatusColors::color(change.statusColor()));
    m_statusLabel->setPalette(statusPalette);
    row->addWidget(m_statusLabel, 0, Qt::AlignVCenter);

    // The directory part comes from a FileChange with the same status and path; fileName()
    // supplies the rest.
    const QString directory = FileChange(change.status(), m_filePath).directoryPath();
    m_pathLabel = new FileChangePathLabel(directory, fileName(), content);
    m_pathLabel->setFont(CardFont::system(11, QFont::Normal));
    // Only renames and copies get a tooltip; for other entries originToolTip is empty.
    m_pathLabel->setToolTip(originToolTip());
    row->addWidget(m_pathLabel, 0, Qt::AlignVCenter);

    m_copyButton = new CopyGlyphButton(
        m_filePath, QStringLiteral("Copy file path"),
        [this] { Q_EMIT copyRequested(m_filePath, QStringLiteral("File path copied")); }, content);
    // The copy button shows an arrow, while the rest of the row shows the pointing hand for
    // opening the file.
    m_copyButton->setCursor(Qt::ArrowCursor);
    row->addWidget(m_copyButton, 0, Qt::AlignVCenter);
    row->addStretch(1);

    if (m_canDiscard) {
        auto *column = new QWidget(content);
        // A fixed-size column holds the button centred within actionColumnWidth.
        column->setFixedSize(actionColumnWidth, actionControlSize);
        auto *columnLayout = new QHBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        m_discardButton = new FileChangeDiscardButton(actionControlSize, column);
        m_discardButton->setToolTip(QStringLiteral("Discard changes in this file"));
        m_discardButton->setAccessibleName(QStringLiteral("Discard changes in this file"));
        m_discardButton->setCursor(Qt::ArrowCursor);
        columnLayout->addWidget(m_discardButton, 0, Qt::AlignCenter);
        row->addWidget(column, 0, Qt::AlignVCenter);

        m_discardOpacity = new QGraphicsOpacityEffect(m_discardButton);
        // Starts invisible; showDiscardButton fades it in on hover or focus. The opacity effect
        // only changes drawing, so the button still takes clicks.
        m_discardOpacity->setOpacity(0);
        m_discardButton->setGraphicsEffect(m_discardOpacity);
        // The animation drives the effect's "opacity" property and is owned by the row.
        m_discardFade = new QPropertyAnimation(m_discardOpacity, "opacity", this);
        m_discardFade->setDuration(fadeMilliseconds);
        m_discardFade->setEasingCurve(QEasingCurve::InOutQuad);
        connect(m_discardButton, &QAbstractButton::clicked, this, &FileChangeRow::requestDiscard);
        // eventFilter watches the button's focus changes so that Tab can show it.
        m_discardButton->installEventFilter(this);
    }

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(repoDataRowChrome(content, leadingPadding, trailingPadding,
                                       minimumRowHeight + 2 * verticalPadding, false));
}

QString FileChangeRow::fileName() const
{
    // Trailing slashes are dropped first, so the folder entry "build/out/" yields "out"; a path
    // with no '/' is returned whole, as lastIndexOf gives -1.
    const QString path = withoutTrailingSlashes(m_filePath);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FileChangeRow::originText() const
{
    if (m_change.originalPath().isEmpty())
        return QString();
    // A status holding C but not R reads as a copy; any other entry with an original path reads as
    // a rename.
    const bool copied
        = m_change.status().contains(QLatin1Char('C')) && !m_change.status().contains(QLatin1Char('R'));
    return (copied ? QStringLiteral("Copied from ") : QStringLiteral("Renamed from "))
        + m_change.originalPath();
}

QString FileChangeRow::originToolTip() const
{
    const QString text = originText();
    return text.isEmpty() ? QString() : OutsideText::toolTip(text);
}

QString FileChangeRow::confirmationMessage() const
{
    // The name as the path label shows it, so a line break in it appears as the mark instead of
    // splitting the message.
    const QString name = FileChangePathLabel::shownText(fileName());
    // git has no copy of an untracked entry: discarding it deletes it for good.
    if (m_change.status() == QLatin1String("??")) {
        // A trailing '/' on an untracked entry marks it as a folder.
        const bool folder = m_filePath.endsWith(QLatin1Char('/'));
        return (folder ? QStringLiteral("Delete untracked folder ")
                       : QStringLiteral("Delete untracked file "))
            + name + QStringLiteral("? It is not in git, so it cannot be restored.");
    }
    return QStringLiteral("Discard all uncommitted changes for ") + name + QLatin1Char('?');
}

qreal FileChangeRow::discardButtonOpacity() const
{
    // Zero for rows without a discard button.
    return m_discardOpacity ? m_discardOpacity->opacity() : 0;
}

QUrl FileChangeRow::openTarget(const QString &repoPath, const QString &filePath)
{
    // The canonical root has its symlinks resolved; when the repository folder cannot be resolved,
    // its given path is opened as it is.
    const QString root = QFileInfo(repoPath).canonicalFilePath();
    if (root.isEmpty())
        return QUrl::fromLocalFile(repoPath);
    const QString &relative = filePath;
    // Empty, absolute or ".."-containing paths open the repository folder itself and are never
    // joined to the root.
    if (relative.isEmpty() || PathContainment::isAbsolute(relative)
        || relative.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return QUrl::fromLocalFile(root);

    const QString path = withoutTrailingSlashes(root + QLatin1Char('/') + relative);
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // The resolved target must still lie inside the root, so a symlink that points outside falls
    // through to the folder search.
    if (!canonical.isEmpty() && PathContainment::isSameOrInside(canonical, root)) {
        if (info.isDir())
            return QUrl::fromLocalFile(canonical);
        // Only plain files that are not executable open directly; an executable, or anything that
        // is neither a file nor a folder, falls back to its folder.
        if (info.isFile() && !info.isExecutable())
            return QUrl::fromLocalFile(canonical);
    }

    // Show the folder that holds it, as long as that folder is still inside the repository.
    QString folder = path;
    // Climbs one component at a time: root/a/b/c.sh tries root/a/b, then root/a, then root, and
    // stops once the path is no longer than the root.
    while (folder.size() > root.size()) {
        folder = folder.left(folder.lastIndexOf(QLatin1Char('/')));
        const QFileInfo folderInfo(folder);
        const QString canonicalFolder = folderInfo.canonicalFilePath();
        if (folderInfo.isDir() && !canonicalFolder.isEmpty()
            && PathContainment::isSameOrInside(canonicalFolder, root))
            return QUrl::fromLocalFile(canonicalFolder);
    }
    // Reached when no folder on the way up resolves inside the root.
    return QUrl::fromLocalFile(root);
}

QUrl FileChangeRow::openTarget(const QString &repoPath, const QByteArray &filePath)
{
    // Names that are exact UTF-8 take the QString path; the byte path below handles the rest.
    if (NativePath::isExactUtf8(filePath))
        return openTarget(repoPath, QString::fromUtf8(filePath));
    // A name that is not UTF-8 has no QString that names it: the checks and the link use the
    // bytes themselves.
    QByteArray relative = filePath;
    while (relative.size() > 1 && relative.endsWith('/'))
        relative.chop(1);
    const qsizetype cut = relative.lastIndexOf('/');
    // The parent folder's bytes, empty for a top-level entry.
    const QByteArray folder = cut < 0 ? QByteArray() : relative.left(cut);
    const QByteArray root = QFile::encodeName(QFileInfo(repoPath).canonicalFilePath());
    if (!root.isEmpty() && !relative.startsWith('/')
        && !relative.split('/').contains(QByteArrayLiteral(".."))) {
        // The same containment and file-kind rules as the QString path, checked on native bytes;
        // the URL percent-encodes the canonical bytes and keeps '/'.
        const QByteArray canonical = NativePath::canonicalPath(root + '/' + relative);
        const NativePath::Status target = NativePath::targetStatus(canonical);
        if (!canonical.isEmpty() && NativePath::isSameOrInside(canonical, root)
            && (target.isDirectory || (target.isRegularFile && !target.isExecutable)))
            return QUrl::fromEncoded("file://" + canonical.toPercentEncoding("/"));
    }
    // A rejected target retries with its parent folder, so the search climbs a level per call
    // until a folder qualifies or a UTF-8 folder hands over to the QString overload.
    return openTarget(repoPath, folder);
}

void FileChangeRow::openFile()
{
    // A file gone meanwhile opens its folder instead (openTarget), so a refusal means the desktop
    // has nothing to open it with, which only shows on standard output otherwise.
    if (!openUrl(openTarget(m_repoPath, m_change.filePathBytes())))
        alert(this, openFailureTitle(), openFailureMessage(FileChangePathLabel::shownText(fileName())));
}

QString FileChangeRow::openFailureMessage(const QString &fileName)
{
    return QStringLiteral("The desktop found no application to open ") + fileName + QLatin1Char('.');
}

void FileChangeRow::requestDiscard()
{
    // Ignored while a discard runs, while this row's confirm box is open, or for rows that cannot
    // discard.
    if (m_isDiscarding || m_isAsking || !m_canDiscard)
        return;
    // The answer may come after a refresh has replaced this row; it acts on what was asked about.
    Question question { this,
                        window(),
                        m_repoPath,
                        m_change.filePathBytes(),
                        m_change.status(),
                        FileChangePathLabel::shownText(fileName()),
                        GitDiscardService::workingTreeFingerprint(m_repoPath, m_change.filePathBytes()),
                        m_discardSucceededFallback };
    // m_isAsking blocks a second box until answerConfirmation clears it; the fingerprint captured
    // in question is compared when the answer arrives.
    m_isAsking = true;
    confirm(this, confirmationTitle(), confirmationMessage(),
            [question = std::move(question)](bool discard) { answerConfirmation(question, discard); });
}

void FileChangeRow::answerConfirmation(const Question &question, bool discard)
{
    // The row may be gone by now; only a live row has its asking flag cleared.
    if (question.row)
        question.row->m_isAsking = false;
    if (!discard)
        return;
    // Alerts go to the row when it still exists, otherwise to its window.
    QWidget *context = question.row ? static_cast<QWidget *>(question.row) : question.window.data();
    // When the file's working-tree state differs from when the box opened, nothing runs, because
    // the user confirmed different content.
    if (GitDiscardService::workingTreeFingerprint(question.repoPath, question.filePath)
        != question.fingerprint) {
        alert(context, failureTitle(), changedMeanwhileMessage(question.fileName));
        return;
    }
    // A live row takes the usual path and hides first. Without one the discard still runs, with
    // the saved callback standing in for discardSucceeded.
    if (question.row) {
        question.row->discardChange();
        return;
    }
    runDiscard(nullptr, question.window, question.repoPath, question.filePath, question.status,
               question.fallback);
}

QString FileChangeRow::changedMeanwhileMessage(const QString &fileName)
{
    return fileName
        + QStringLiteral(" changed while you were asked. Nothing was discarded; ask again to discard its "
                         "current changes.");
}

void FileChangeRow::discardChange()
{
    // A second call while git runs does nothing.
    if (m_isDiscarding)
        return;
    m_isDiscarding = true;
    // Clearing the wait makes a changeStillListed check left over from an earlier discard return
    // without showing the row again.
    m_isAwaitingRefresh = false;
    // The row hides before git runs, and the list's hiddenChangesChanged lets the counts follow.
    setOptimisticallyHidden(true);
    runDiscard(this, window(), m_repoPath, m_change.filePathBytes(), m_change.status(),
               m_discardSucceededFallback);
}

void FileChangeRow::runDiscard(QPointer<FileChangeRow> row, QPointer<QWidget> window, const QString &repoPath,
                               const QByteArray &filePath, const QString &status,
                               std::function<void()> fallback)
{
    // git must not block the interface. It runs in the app's pool, which the app waits for
    // before it exits. A row gone meanwhile needs no answer, but its card still needs to learn
    // that the file changed, since the rebuild may have read the state before git finished, and
    // a failure is still told.
    BackgroundTasks::run([row = std::move(row), window = std::move(window), repoPath, filePath, status,
                          fallback = std::move(fallback)]() mutable {
        // Runs on a pool thread; the result is carried back to the main thread, where widgets and
        // dialogs are touched.
        const std::optional<QString> error = GitDiscardService::discardFileChange(repoPath, filePath, status);
        BackgroundTasks::postToMainThread(
            BackgroundTasks::makeAliveToken(),
            [row = std::move(row), window = std::move(window), error, fallback = std::move(fallback)] {
                // On the main thread: a live row handles its own result, while the window pointer
                // may also be null, which gives a parentless alert box.
                if (row)
                    row->finishDiscard(error);
                else if (error)
                    alert(window, failureTitle(), *error);
                else if (fallback)
                    fallback();
            });
    });
}

void FileChangeRow::finishDiscard(const std::optional<QString> &error)
{
    m_isDiscarding = false;
    // On failure the row shows again with the alert; on success it stays hidden until a refresh,
    // whose listing changeStillListed checks.
    if (error) {
        setOptimisticallyHidden(false);
        alert(this, failureTitle(), *error);
        return;
    }
    m_isAwaitingRefresh = true;
    // FileChangeList passes this on to its onDiscardSucceeded callback.
    Q_EMIT discardSucceeded();
}

void FileChangeRow::changeStillListed()
{
    // Only acts after a successful discard, and one check at a time; listings that arrive while a
    // check runs are dropped.
    if (!m_isAwaitingRefresh || m_isChecking)
        return;
    // The listing may predate the discard; git has the last word.
    m_isChecking = true;
    QPointer<FileChangeRow> self(this);
    BackgroundTasks::run([self, repoPath = m_repoPath, pathBytes = m_change.filePathBytes(),
                          filePath = m_change.filePath()] {
        const bool stillChanged = GitDiscardService::isStillChanged(repoPath, pathBytes);
        BackgroundTasks::postToMainThread(BackgroundTasks::makeAliveToken(), [self, stillChanged, filePath] {
            // The row may have been deleted while git ran.
            if (!self)
                return;
            self->m_isChecking = false;
            // Nothing to do when git reports the file unchanged, or when a newer discard cleared
            // the wait meanwhile.
            if (!stillChanged || !self->m_isAwaitingRefresh)
                return;
            // Git still sees changes, so the row comes back and the alert says why.
            self->m_isAwaitingRefresh = false;
            self->setOptimisticallyHidden(false);
            alert(self, failureTitle(), GitDiscardService::stillChangedMessage(filePath));
        });
    });
}

void FileChangeRow::setOptimisticallyHidden(bool hidden)
{
    // The flag, the visibility and the signal change together, so hiddenChanges() agrees with the
    // rows shown.
    m_isOptimisticallyHidden = hidden;
    setVisible(!hidden);
    Q_EMIT optimisticallyHiddenChanged(hidden);
}

void FileChangeRow::setFadeDuration(int milliseconds)
{
    // Negative durations are clamped to 0, which showDiscardButton treats as an instant switch.
    if (m_discardFade)
        m_discardFade->setDuration(std::max(0, milliseconds));
}

void FileChangeRow::setDiscardSucceededFallback(std::function<void()> action)
{
    m_discardSucceededFallback = std::move(action);
}

void FileChangeRow::setHovered(bool hovered)
{
    // Repeated enter or leave events do not restart the fade.
    if (m_isHovered == hovered)
        return;
    m_isHovered = hovered;
    // While the button has keyboard focus it stays shown after the pointer leaves.
    showDiscardButton(hovered || (m_discardButton && m_discardButton->hasFocus()));
}

void FileChangeRow::showDiscardButton(bool shown)
{
    if (!m_discardFade)
        return;
    // Stopping first lets a fade turn around from its current opacity: leaving halfway through a
    // fade-in fades out from about 0.5.
    m_discardFade->stop();
    // A zero duration sets the end value directly instead of running an empty animation.
    if (m_discardFade->duration() == 0) {
        m_discardOpacity->setOpacity(shown ? 1.0 : 0.0);
        return;
    }
    m_discardFade->setStartValue(m_discardOpacity->opacity());
    m_discardFade->setEndValue(shown ? 1.0 : 0.0);
    m_discardFade->start();
}

bool FileChangeRow::eventFilter(QObject *watched, QEvent *event)
{
    // Reached with Tab, the button shows as it does under the pointer.
    if (watched == m_discardButton && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        showDiscardButton(m_isHovered || event->type() == QEvent::FocusIn);
    // The event is never consumed, so the button still gets its own focus events.
    return QWidget::eventFilter(watched, event);
}

void FileChangeRow::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void FileChangeRow::leaveEvent(QEvent *event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void FileChangeRow::keyPressEvent(QKeyEvent *event)
{
    // Keys other than the press keys go to QWidget unchanged.
    if (!FocusRing::isPressKey(event))
        return QWidget::keyPressEvent(event);
    event->accept();
    openFile();
}

void FileChangeRow::paintEvent(QPaintEvent *)
{
    // The row paints only its focus ring, with RepoDataRowChrome's corner radius.
    if (!FocusRing::shows(this))
        return;
    QPainter painter(this);
    FocusRing::paint(painter, QRectF(rect()), RepoDataRowChrome::cornerRadius, palette());
}

void FileChangeRow::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms the tap; the press is accepted so it stops at the row.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void FileChangeRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs a left press and then a left release inside the row, so moving out before
    // releasing cancels the open.
    const bool tapped
        = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tapped)
        openFile();
}
