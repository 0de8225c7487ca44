#pragma once

// How the runner panel presents itself; its owner chooses.
enum class RunnerStatusPanelMode {
    // The header strip only.
    Summary,
    // The header strip and the runner table below it.
    Focus,
};
