// Calling every floating window forward: each application that owns floats is activated, then its
// floating windows are raised on its own Accessibility queue (minimised ones stay in the Dock).
#include <fmt/format.h>

#include <map>
#include <vector>

#include "Platform/desk/NSRunningApplication.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/FloatRaise.h"
#include "Vorn/windows/Managed.h"
#include "Vorn/windows/SummonFloats.h"

namespace vorn {

void summonFloats(const std::map<WindowID, Managed>& windows) {
    std::map<pid_t, std::vector<WindowID>> byProcess;
    size_t count = 0;
    for (const auto& [id, record] : windows)
        if (record.floating) {
            byProcess[record.pid].push_back(id);
            ++count;
        }
    for (const auto& [pid, ids] : byProcess) {
        if (auto app = NSRunningApplication::withProcessIdentifier(pid)) app->activate(true);
        for (WindowID id : ids) {
            const Managed& record = windows.at(id);
            if (!record.element || !record.actor) continue;
            FloatRaise::raiseUnlessMinimised(record.element, record.actor, fmt::format("{} #{}", record.appName, id));
        }
    }
    Log::info(fmt::format("summoned {} floating window(s)", count));
}

}  // namespace vorn
