#include "services/core/BackgroundTasks.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

namespace BackgroundTasks {
namespace {

QThreadPool &pool()
{
    static QThreadPool *instance = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(64);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *instance;
}

} // namespace

void run(std::function<void()> task)
{
    pool().start(std::move(task));
}

void postToMainThread(const AliveToken &alive, std::function<void()> task)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // The application object outlives every owner; the token is read on the main thread, where
    // owners are destroyed, so a cleared token can never race with the call.
    QMetaObject::invokeMethod(
        app,
        [alive, task = std::move(task)] {
            if (alive->load())
                task();
        },
        Qt::QueuedConnection);
}

void waitForAll()
{
    pool().waitForDone();
}

} // namespace BackgroundTasks
