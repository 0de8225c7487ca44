#include "views/card/FileChangeRow.h"

#include "models/PathContainment.h"
#include "services/core/BackgroundTasks.h"
#include "services/scanning/GitDiscardService.h"
#include "views/card/FileChangeDiscardButton.h"
#include "views/card/FileChangePathLabel.h"
#include "views/common/CardFont.h"
#include "views/common/CopyGlyphButton.h"
#include "views/common/OutsideText.h"
#include "views/common/QuorvaneAppearance.h"
#include "views/common/RepoDataRowChrome.h"
#include "views/common/StatusColors.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int fadeMilliseconds = 120;

FileChangeRow::Hooks s_hooks;

QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

bool confirm(QWidget *row, const QString &title, const QString &message)
{
    if (s_hooks.confirm)
        return s_hooks.confirm(row, title, message);
    QMessageBox box(QMessageBox::Warning, title, OutsideText::shown(message), QMessageBox::Cancel, row);
    box.setTextFormat(Qt::PlainText);
    QPushButton *discard = box.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == discard;
}

void alert(QWidget *row, const QString &title, const QString &message)
{
    if (s_hooks.alert)
        return s_hooks.alert(row, title, message);
    QMessageBox box(QMessageBox::Warning, title, OutsideText::shown(message), QMessageBox::NoButton, row);
    box.setTextFormat(Qt::PlainText);
    box.addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    box.exec();
}

void openUrl(const QUrl &url)
{
    if (s_hooks.openUrl)
        return s_hooks.openUrl(url);
    // A file that has gone meanwhile is not worth a message.
    QDesktopServices::openUrl(url);
}

} // namespace

void FileChangeRow::setHooksForTesting(const Hooks &hooks)
{
    s_hooks = hooks;
}

FileChangeRow::FileChangeRow(const QString &repoPath, const FileChange &change, QWidget *parent)
    : QWidget(parent)
    , m_repoPath(repoPath)
    , m_change(change)
    , m_filePath(change.filePath())
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);

    auto *content = new QWidget;
    content->setMinimumHeight(minimumRowHeight + 2 * verticalPadding);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    row->setSpacing(6);

    m_statusLabel = new QLabel(change.status(), content);
    m_statusLabel->setFont(CardFont::monospaced(11));
    m_statusLabel->setFixedWidth(18);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    QPalette statusPalette = m_statusLabel->palette();
    statusPalette.setColor(QPalette::WindowText, StatusColors::color(change.statusColor()));
    m_statusLabel->setPalette(statusPalette);
    row->addWidget(m_statusLabel, 0, Qt::AlignVCenter);

    const QString directory = FileChange(change.status(), m_filePath).directoryPath();
    m_pathLabel = new FileChangePathLabel(directory, fileName(), content);
    m_pathLabel->setFont(CardFont::system(11, QFont::Normal));
    m_pathLabel->setToolTip(originToolTip());
    row->addWidget(m_pathLabel, 0, Qt::AlignVCenter);

    m_copyButton = new CopyGlyphButton(
        m_filePath, QStringLiteral("Copy file path"),
        [this] { Q_EMIT copyRequested(m_filePath, QStringLiteral("File path copied")); }, content);
    m_copyButton->setCursor(Qt::ArrowCursor);
    row->addWidget(m_copyButton, 0, Qt::AlignVCenter);
    row->addStretch(1);

    if (change.canDiscard()) {
        auto *column = new QWidget(content);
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
        m_discardOpacity->setOpacity(0);
        m_discardButton->setGraphicsEffect(m_discardOpacity);
        m_discardFade = new QPropertyAnimation(m_discardOpacity, "opacity", this);
        m_discardFade->setDuration(fadeMilliseconds);
        m_discardFade->setEasingCurve(QEasingCurve::InOutQuad);
        connect(m_discardButton, &QAbstractButton::clicked, this, &FileChangeRow::requestDiscard);
    }

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(repoDataRowChrome(content, leadingPadding, trailingPadding,
                                       minimumRowHeight + 2 * verticalPadding, false));
}

QString FileChangeRow::fileName() const
{
    const QString path = withoutTrailingSlashes(m_filePath);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FileChangeRow::originText() const
{
    if (m_change.originalPath().isEmpty())
        return QString();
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
    return QStringLiteral("Discard all uncommitted changes for ") + fileName() + QLatin1Char('?');
}

qreal FileChangeRow::discardButtonOpacity() const
{
    return m_discardOpacity ? m_discardOpacity->opacity() : 0;
}

QUrl FileChangeRow::openTarget(const QString &repoPath, const QString &filePath)
{
    const QString root = QFileInfo(repoPath).canonicalFilePath();
    if (root.isEmpty())
        return QUrl::fromLocalFile(repoPath);
    const QString &relative = filePath;
    if (relative.isEmpty() || PathContainment::isAbsolute(relative)
        || relative.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return QUrl::fromLocalFile(root);

    const QString path = withoutTrailingSlashes(root + QLatin1Char('/') + relative);
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty() && PathContainment::isSameOrInside(canonical, root)) {
        if (info.isDir())
            return QUrl::fromLocalFile(canonical);
        if (info.isFile() && !info.isExecutable())
            return QUrl::fromLocalFile(canonical);
    }

    // Show the folder that holds it, as long as that folder is still inside the repository.
    QString folder = path;
    while (folder.size() > root.size()) {
        folder = folder.left(folder.lastIndexOf(QLatin1Char('/')));
        const QFileInfo folderInfo(folder);
        const QString canonicalFolder = folderInfo.canonicalFilePath();
        if (folderInfo.isDir() && !canonicalFolder.isEmpty()
            && PathContainment::isSameOrInside(canonicalFolder, root))
            return QUrl::fromLocalFile(canonicalFolder);
    }
    return QUrl::fromLocalFile(root);
}

void FileChangeRow::openFile()
{
    openUrl(openTarget(m_repoPath, m_change.filePath()));
}

void FileChangeRow::requestDiscard()
{
    if (m_isDiscarding || !m_change.canDiscard())
        return;
    if (confirm(this, confirmationTitle(), confirmationMessage()))
        discardChange();
}

void FileChangeRow::discardChange()
{
    if (m_isDiscarding)
        return;
    m_isDiscarding = true;
    m_isOptimisticallyHidden = true;
    hide();

    // git must not block the interface. It runs in the app's pool, which the app waits for
    // before it exits. A row gone meanwhile needs no answer, but its card still needs to learn
    // that the file changed, since the rebuild may have read the state before git finished.
    QPointer<FileChangeRow> self(this);
    BackgroundTasks::run([self, repoPath = m_repoPath, filePath = m_change.filePath(),
                          status = m_change.status(), fallback = m_discardSucceededFallback]() mutable {
        const std::optional<QString> error = GitDiscardService::discardFileChange(repoPath, filePath, status);
        BackgroundTasks::postToMainThread(BackgroundTasks::makeAliveToken(),
                                          [self = std::move(self), error, fallback = std::move(fallback)] {
                                              if (self)
                                                  self->finishDiscard(error);
                                              else if (!error && fallback)
                                                  fallback();
                                          });
    });
}

void FileChangeRow::finishDiscard(const std::optional<QString> &error)
{
    m_isDiscarding = false;
    if (error) {
        m_isOptimisticallyHidden = false;
        show();
        alert(this, failureTitle(), *error);
        return;
    }
    Q_EMIT discardSucceeded();
}

void FileChangeRow::setFadeDuration(int milliseconds)
{
    if (m_discardFade)
        m_discardFade->setDuration(std::max(0, milliseconds));
}

void FileChangeRow::setDiscardSucceededFallback(std::function<void()> action)
{
    m_discardSucceededFallback = std::move(action);
}

void FileChangeRow::setHovered(bool hovered)
{
    if (m_isHovered == hovered)
        return;
    m_isHovered = hovered;
    if (!m_discardFade)
        return;
    m_discardFade->stop();
    if (m_discardFade->duration() == 0) {
        m_discardOpacity->setOpacity(hovered ? 1.0 : 0.0);
        return;
    }
    m_discardFade->setStartValue(m_discardOpacity->opacity());
    m_discardFade->setEndValue(hovered ? 1.0 : 0.0);
    m_discardFade->start();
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

void FileChangeRow::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void FileChangeRow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tapped
        = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tapped)
        openFile();
}
