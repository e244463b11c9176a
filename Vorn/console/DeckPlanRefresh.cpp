// The deck plan of each display, kept by the consoles' part: visible over the tiling area while the
// current workspace holds no window (and the chrome is on in the standard look), laid out there and
// fed the latest metrics.
#include <cmath>

#include "Platform/graphics/Transaction.h"
#include "Vorn/console/DeskConsoleWindows.h"
#include "Vorn/console/MachineReadings.h"
#include "Vorn/theme/DeckPlan.h"
#include "Vorn/theme/RailsWindow.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

void DeskConsoleWindows::refreshDeckPlan(DisplayState& display) {
    bool empty = display.currentSpace().tree.isEmpty();
    for (const auto& [id, record] : wm.windows)
        if (record.display == display.key && record.workspace == display.current && !record.away) empty = false;
    bool visible = wm.chromeOn && !Theme::plain && !Theme::cassette && empty;
    DeckPlan& plan = display.rails().deckPlan();
    if (plan.root()->hidden == visible) {
        Transaction::Scope quiet(true);
        plan.root()->hidden = !visible;
        if (readings) readings->readoutsMoved();
    }
    if (!visible) return;
    Rect area = display.tilingArea();
    plan.layout(CGRect(area.x, area.y, area.w, area.h));
    pushDeckPlanData(display);
}

void DeskConsoleWindows::pushDeckPlanData(DisplayState& display) {
    // Until the metrics sampler runs, the live readouts keep their "—".
    auto sample = readings ? readings->latest() : std::nullopt;
    if (!sample) return;
    DeckPlan::Live live;
    live.cpu = sample->cpu;
    live.cores = sample->cores;
    live.memUsed = double(sample->memUsed);
    live.memTotal = double(sample->memTotal);
    live.ssdFree = double(sample->ssdFree);
    live.ssdTotal = double(sample->ssdTotal);
    live.tempC = sample->tempC;
    if (auto rpm = readings->fan()) live.fanRPM = int(std::lround(*rpm));
    live.sensors = sample->tempC ? 1 : 0;
    live.rssi = sample->rssi;
    live.windows = 0;
    live.workspace = display.current + 1;
    display.rails().deckPlan().update(live);
}

}  // namespace vorn
