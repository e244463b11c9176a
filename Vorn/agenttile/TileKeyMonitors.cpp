// The tile's key monitors (key-down in its own window only): Command-Shift-E and -J choose the side
// drawer, Esc closes an open subagent drill, Control-C in the prompt field interrupts the agent.
#include "Vorn/agenttile/TileKeyMonitors.h"

#include "Vorn/agenttile/LinkTile.h"

#include "Platform/desk/NSEventModifierFlags.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/TextView.h"
#include "Vorn/agenttile/HailField.h"
#include "Vorn/desk/TileWindow.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

constexpr uint16_t kEscape = 53;

// An event that carries no window number is judged by the key window. A number that matches no
// window gives no match, so the tile leaves that event alone.
bool inWindow(const Event& e, const Window& window) {
    Application& app = Application::shared();
    Window* target = e.windowNumber ? app.windowWithNumber(e.windowNumber) : app.keyWindow();
    return target == &window;
}

}  // namespace

void TileKeyMonitors::install(const std::weak_ptr<LinkTile>& tile) {
    std::weak_ptr<LinkTile> weak = tile;
    Application& app = Application::shared();
    // Returning the event lets it travel on to the focused view, and returning nothing swallows
    // it. The tile is held weakly, so a monitor left behind by a closed tile passes events
    // through.
    tokens_.push_back(app.addLocalMonitor(eventMask(EventType::keyDown), [weak](const Event& e) -> std::optional<Event> {
        auto t = weak.lock();
        if (!t || !inWindow(e, *t->window)) return e;
        // The mask drops device-specific bits, so the chords below can be compared for equality.
        // Adding Option to Command-Shift-E therefore no longer matches.
        const uint64_t held = e.modifierFlags & NSEventModifierFlagDeviceIndependentFlagsMask;
        // With Shift held the letter can arrive as a capital, so it is lowered before the
        // comparison.
        const std::string key = UnicodeText::lower(e.charactersIgnoringModifiers);
        if (held == (NSEventModifierFlagCommand | NSEventModifierFlagShift) && (key == "e" || key == "j")) {
            const std::string mode = key == "e" ? "files" : "thoughts";
            // The chord of the drawer already open closes it, while the other chord swaps the
            // drawer: with files open, E closes and J shows the thoughts.
            if (t->filesOpen && t->drawerMode == mode) t->setDrawer(std::nullopt);
            else t->setDrawer(mode);
            return std::nullopt;
        }
        // Without an open drill, Esc goes on to whatever has the focus.
        if (e.keyCode == kEscape && t->subagentDrill().drill()) {
            t->subagentDrill().closeDrill();
            return std::nullopt;
        }
        const bool editing = t->hailField->isEditing();
        if (held == NSEventModifierFlagControl && key == "c" && editing) {
            t->ctrlC();
            return std::nullopt;
        }
        return e;
    }));
}

void TileKeyMonitors::remove() {
    // Clearing the tokens makes a second call harmless, which matters because the destructor calls
    // this again after an explicit removal.
    for (uint64_t token : tokens_) Application::shared().removeMonitor(token);
    tokens_.clear();
}

}  // namespace vorn
