#pragma once

#include "views/settings/SettingsModel.h"

#include <QSignalSpy>

#include <functional>

// Runs `press`, which asks Settings for an add, and waits until the answer, looked at in the
// background, is in the model's state.
inline bool addAnswered(SettingsModel *model, const std::function<void()> &press)
{
    QSignalSpy finished(model, &SettingsModel::repositoryAddFinished);
    press();
    return !finished.isEmpty() || finished.wait(10000);
}
