#pragma once

#include "views/common/AppToast.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Copies a text to the clipboard and confirms it with an AppToast at the bottom of `host`:
// the toast fades in, stays for the hide delay after the latest copy, fades out, and goes
// away once the fade has had time to end. Each copy takes a new token; the delayed steps of
// older copies compare tokens and do nothing, so quick successive copies keep one toast on
// screen with the latest text for the full time of the latest copy.
//
// The toast lies over the host's content, centred at its bottom with 6 pixels below the
// capsule, and lets clicks through. Main thread only.
class CopyToastPresenter : public QObject
{
    Q_OBJECT

public:
    struct Timing
    {
        // From a copy to the start of its fade-out.
        int hideDelayMilliseconds = 1400;
        // From the start of the fade-out to the removal of the message.
        int clearDelayMilliseconds = 250;
        // The toast's fade in either direction.
        int fadeMilliseconds = 200;
    };

    // Runs `step` once, `delayMilliseconds` from now, on the main thread. The default is a
    // single-shot timer bound to the presenter; tests put in their own clock.
    using Scheduler = std::function<void(int delayMilliseconds, std::function<void()> step)>;

    static constexpr int bottomPadding = 6;

    explicit CopyToastPresenter(QWidget *host);
    CopyToastPresenter(QWidget *host, const Timing &timing);
    ~CopyToastPresenter() override;

    // Puts `text` on the clipboard unchanged (replacing what was there), then shows the toast
    // with `toastText`. The clipboard write is not checked: the toast shows either way.
    void copyToClipboard(const QString &text, const QString &toastText);
    // The toast part alone.
    void showToast(const QString &toastText);

    void setScheduler(Scheduler scheduler);

    // The message while a toast exists (shown or fading), none otherwise.
    std::optional<QString> message() const { return m_message; }
    // Whether the toast is in its shown state (fading in or standing).
    bool isShown() const { return m_isShown; }
    // The toast widget while a message exists, else null.
    AppToast *toast() const { return m_toast; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hide(quint64 token);
    void clear(quint64 token);
    void place();
    void schedule(int delayMilliseconds, std::function<void()> step);

    QPointer<QWidget> m_host;
    Timing m_timing;
    Scheduler m_scheduler;
    std::optional<QString> m_message;
    bool m_isShown = false;
    quint64 m_token = 0;
    QPointer<AppToast> m_toast;
};
