#include "Vorn/input/InterimDispatcher.h"

#include <array>

#include "Vorn/input/KeyUX.h"
#include "Vorn/ring/RingNav.h"
#include "Vorn/shell/Log.h"
#include "Vorn/windows/WindowManager.h"
#include "VornCore/text/RawValue.h"

namespace vorn {

namespace {

using Hotkeys::Action;

struct Context {
    WindowManager& wm;
    KeyUX& keyUX;
    const std::function<void()>& quit;
};

// Until showFind() picks the console's application-name slot: a 560 pt strip across the top of the
// active display's tiling area, in screen coordinates.
CGRect interimFindAnchor(WindowManager& wm) {
    DisplayState* display = wm.activeDisplay();
    if (!display) return CGRect(0, 0, 560, 0);
    Rect area = display->tilingArea();
    return CGRect(area.x + (area.w - 560) / 2, wm.primaryHeight - area.y, 560, 0);
}

struct Row {
    Action action;
    void (*run)(Context&);
};

// The actions whose operations exist, each with the operation it runs. Actions not listed only log.
constexpr std::array kRows{
    Row{Action::quit, [](Context& c) { c.quit(); }},
    Row{Action::leader, [](Context& c) { c.keyUX.leader(); }},
    Row{Action::cheatSheet, [](Context& c) { c.keyUX.toggleCheatSheet(); }},
    Row{Action::find, [](Context& c) { c.wm.toggleFindPanel(interimFindAnchor(c.wm)); }},
    Row{Action::ring, [](Context& c) { c.wm.ring().press(); }},
};

}  // namespace

InterimDispatcher::InterimDispatcher(std::weak_ptr<WindowManager> desk, KeyUX& keyUX, std::function<void()> quit)
    : desk_(std::move(desk)), keyUX_(keyUX), quit_(std::move(quit)) {}

void InterimDispatcher::perform(Action action) {
    Log::info("\u2328 " + std::string(Hotkeys::caseName(action)));
    auto wm = desk_.lock();
    if (!wm) return;
    Context context{*wm, keyUX_, quit_};
    const auto raw = rawValue(action);
    // Workspaces 1-9 and moves to them: raw values 101-109 and 111-119.
    (void)raw;
    for (const auto& row : kRows)
        if (row.action == action) {
            row.run(context);
            return;
        }
}

}  // namespace vorn
