/*
 * Copies to the clipboard and drives one AppToast through a token-guarded timeline. showToast
 * bumps the token, creates the toast on the host if needed, fades it in and schedules hide. hide
 * fades the toast out and schedules clear, and clear drops the message and deletes the widget. A
 * host resize re-places the toast through the event filter.
 */
#include "views/common/CopyToastPresenter.h"

#include "views/common/AppToast.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

CopyToastPresenter::CopyToastPresenter(QWidget *host)
    : CopyToastPresenter(host, Timing())
{ }

CopyToastPresenter::CopyToastPresenter(QWidget *host, const Timing &timing)
    : QObject(host)
    , m_host(host)
    , m_timing(timing)
{
    // The presenter is parented to the host, and this filter is how place learns of the host's
    // resizes.
    if (host)
        host->installEventFilter(this);
}

CopyToastPresenter::~CopyToastPresenter()
{
    delete m_toast;
}

void CopyToastPresenter::copyToClipboard(const QString &text, const QString &toastText)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
    showToast(toastText);
}

void CopyToastPresenter::showToast(const QString &toastText)
{
    // Example with the default timing: copies at 0 ms and 500 ms take tokens 1 and 2. hide(1)
    // fires at 1400 ms and returns, hide(2) fades out at 1900 ms, and clear(2) removes the toast
    // at 2150 ms.
    const quint64 token = ++m_token;
    m_message = toastText;
    m_isShown = true;

    // With no host no toast is made, but the message, the shown flag and the timeline still run.
    if (!m_toast && m_host) {
        m_toast = new AppToast(toastText, false, m_host);
        m_toast->setFadeDuration(m_timing.fadeMilliseconds);
        // Clicks go to the content underneath.
        m_toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (m_toast) {
        m_toast->setMessage(toastText);
        place();
        m_toast->show();
        m_toast->raise();
        m_toast->setToastVisible(true);
    }

    // Never cancelled: the token alone decides whether a step still applies.
    schedule(m_timing.hideDelayMilliseconds, [this, token] { hide(token); });
}

void CopyToastPresenter::hide(quint64 token)
{
    if (token != m_token)
        return;
    m_isShown = false;
    if (m_toast)
        m_toast->setToastVisible(false);
    schedule(m_timing.clearDelayMilliseconds, [this, token] { clear(token); });
}

void CopyToastPresenter::clear(quint64 token)
{
    if (token != m_token)
        return;
    m_message.reset();
    // Deleting through the QPointer nulls m_toast, so the next showToast creates a fresh toast.
    delete m_toast;
}

void CopyToastPresenter::setScheduler(Scheduler scheduler)
{
    m_scheduler = std::move(scheduler);
}

void CopyToastPresenter::schedule(int delayMilliseconds, std::function<void()> step)
{
    if (m_scheduler) {
        // A step outliving the presenter does nothing.
        m_scheduler(delayMilliseconds, [guard = QPointer<CopyToastPresenter>(this), step = std::move(step)] {
            if (guard)
                step();
        });
        return;
    }
    QTimer::singleShot(delayMilliseconds, this, std::move(step));
}

void CopyToastPresenter::place()
{
    if (!m_toast || !m_host)
        return;
    const QSize size = m_toast->sizeHint();
    // The capsule's shown bottom edge sits bottomPadding above the host's bottom; the toast's
    // shadow and hidden-offset room below it may reach past the host and is clipped there.
    const int capsuleBottom = AppToast::shadowMargin + int(m_toast->shownCapsuleRect().height());
    // Example: a 40-pixel capsule in a 300-pixel host puts the toast's top at 300 - 6 - (10 + 40)
    // = 244.
    const int top = m_host->height() - bottomPadding - capsuleBottom;
    m_toast->setGeometry((m_host->width() - size.width()) / 2, top, size.width(), size.height());
}

bool CopyToastPresenter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}
