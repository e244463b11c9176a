#include "Vorn/input/InterimDispatcher.h"

#include <array>

#include "Vorn/input/KeyUX.h"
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

struct Row {
    Action action;
    void (*run)(Context&);
};

// The actions whose operations exist, each with the operation it runs. Actions not listed only log.
constexpr std::array kRows{
    Row{Action::quit, [](Context& c) { c.quit(); }},
    Row{Action::leader, [](Context& c) { c.keyUX.leader(); }},
    Row{Action::cheatSheet, [](Context& c) { c.keyUX.toggleCheatSheet(); }},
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
