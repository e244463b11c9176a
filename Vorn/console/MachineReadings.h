#pragma once
// The machine's readings that the desk's chrome and cards read when they draw, beside the samples
// the metrics sampler pushes: its latest sample (none until one ran) and the first fan's speed in
// revolutions a minute (none without fans). The shell installs the sampler and the fan reader behind
// them; the consoles' deck plan, the info cards and the doctor read them, and one that is missing
// leaves its readout at its placeholder. One is made with the desk's services and shared with the
// consoles' part. Main thread only.
#include <functional>
#include <optional>

#include "VornCore/metrics/Metrics.h"

namespace vorn {

struct MachineReadings {
    std::function<std::optional<Metrics::Sample>()> latestMetrics;
    std::function<std::optional<double>()> fanRPM;
    // What shows the readings came or went (a console ordered in or out or built anew, a deck plan, a
    // card): the shell looks again at what is on screen, so that the sampler runs only while some
    // readout shows it.
    std::function<void()> shownChanged;

    void readoutsMoved() const {
        if (shownChanged) shownChanged();
    }

    std::optional<Metrics::Sample> latest() const { return latestMetrics ? latestMetrics() : std::nullopt; }
    std::optional<double> fan() const { return fanRPM ? fanRPM() : std::nullopt; }
};

}  // namespace vorn
