#pragma once

#include <QPointer>
#include <QWidget>

class FailureNotice;
class FirstLaunchDiscovery;

// The folders the first start's discovery could not read, said at the top of the main window
// until they can all be read or the user dismisses it. Hidden while there is nothing to say.
class LaunchDiscoveryNotice : public QWidget
{
    Q_OBJECT

public:
    // `discovery` may be null: nothing is ever said then.
    explicit LaunchDiscoveryNotice(FirstLaunchDiscovery *discovery, QWidget *parent = nullptr);

    FailureNotice *notice() const { return m_notice; }

private:
    void refresh();

    QPointer<FirstLaunchDiscovery> m_discovery;
    FailureNotice *m_notice;
};
