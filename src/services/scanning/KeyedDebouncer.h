#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

// Runs the action for a key once requests for that key have paused for the quiet interval, or at
// the latest the maximum delay after the first request of the batch, so requests that never pause
// are still served. Keys are independent. Lives on one thread; the action runs there, from the
// event loop, and may request the same key again (a new batch).
class KeyedDebouncer : public QObject
{
public:
    using Action = std::function<void(const QString &key)>;

    KeyedDebouncer(double quietSeconds, double maximumDelaySeconds, Action action, QObject *parent = nullptr);
    ~KeyedDebouncer() override;

    void request(const QString &key);
    bool isPending(const QString &key) const { return m_pending.contains(key); }

private:
    struct Batch
    {
        QTimer *timer = nullptr;
        QElapsedTimer since;
    };

    void fire(const QString &key);

    const int m_quietMs;
    const int m_maximumDelayMs;
    const Action m_action;
    QHash<QString, Batch> m_pending;
};
