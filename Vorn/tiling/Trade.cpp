// The console rows' window actions: the two-click trade (a shift-click or "Trade Places" arms the
// first window, a second click on another tile of the same display swaps them, 8 s disarm it), the
// pin to the centre column, and tiling a floating window into a workspace.
#include <fmt/format.h>

#include "Platform/ui/Window.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/ConsoleSink.h"
#include "Vorn/windows/DeskCommands.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/DeskDrags.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {
// Runs the trade as a small state machine held in tradeArmed and tradeTimeout. The first click on
// a tile arms it and starts the timer; a second click cancels, is refused or swaps, and each of
// these goes through clearTrade, which also stops the timer and clears the console's mark.
constexpr double kTradeTimeout = 8.0;
}  // namespace

void DeskDrags::tradeClick(WindowID id, DisplayState& shown) {
    auto it = wm.windows.find(id);
    if (it == wm.windows.end()) return;
    // This test comes before the armed state is looked at, so clicking a floating window during a
    // trade shows the notice and leaves the first window armed.
    if (it->second.floating || !shown.currentSpace().tree.contains(id)) {
        flashEveryConsole(wm.consoleSink, "TRADE \u00B7 TILED WINDOWS ONLY");
        return;
    }
    if (!tradeArmed) {
        tradeArmed = TradeArm{id, shown.key};
        if (wm.consoleSink && wm.consoleSink->tradeArmed(shown.key) != std::optional<WindowID>(id))
            wm.consoleSink->setTradeArmed(shown.key, id);
        flashEveryConsole(wm.consoleSink, "TRADE \u00B7 \u21E7-CLICK THE OTHER");
        std::weak_ptr<DeskCore> weak = wm.weakCore();
        tradeTimeout = wm.loop().after(kTradeTimeout, [weak, id] {
            auto self = weak.lock();
            if (!self) return;
            // The timer has already fired, so its handle is dropped first; otherwise clearTrade
            // would try to cancel it.
            self->drags->tradeTimeout.reset();
            // The timer acts just for the window it was started for.
            if (!self->drags->tradeArmed || self->drags->tradeArmed->id != id) return;
            self->drags->clearTrade();
            flashEveryConsole(self->consoleSink, "TRADE \u00B7 TIMED OUT");
        });
        return;
    }
    // Copied because clearTrade empties tradeArmed, while the armed id is still needed for the
    // swap.
    const TradeArm armed = *tradeArmed;
    if (armed.id == id) {
        clearTrade();
        flashEveryConsole(wm.consoleSink, "TRADE \u00B7 CANCELLED");
        return;
    }
    auto first = wm.windows.find(armed.id);
    // The first window may have closed since it was armed, which ends the trade with the same
    // notice.
    if (armed.display != shown.key || first == wm.windows.end()) {
        clearTrade();
        flashEveryConsole(wm.consoleSink, "TRADE \u00B7 SAME DISPLAY ONLY");
        return;
    }
    const std::string firstApp = first->second.appName, secondApp = it->second.appName;
    clearTrade();
    flashEveryConsole(wm.consoleSink, wm.swapWindows(armed.id, id) ? "TRADED \u00B7 " + firstApp + " \u21D4 " + secondApp : "TRADE \u00B7 REFUSED");
}

// Can be called with nothing armed, as rowDragStart does, and then changes nothing. The armed
// display is needed to find the console's mark, so tradeArmed is reset last.
void DeskDrags::clearTrade() {
    if (tradeTimeout) wm.loop().cancel(*tradeTimeout);
    tradeTimeout.reset();
    if (tradeArmed && wm.consoleSink)
        if (auto shown = wm.displays.find(tradeArmed->display); shown != wm.displays.end())
            if (wm.consoleSink->tradeArmed(tradeArmed->display)) wm.consoleSink->setTradeArmed(tradeArmed->display, std::nullopt);
    tradeArmed.reset();
}

}  // namespace vorn
