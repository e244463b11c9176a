#include "Platform/desk/WindowSystem.h"

#include <mutex>

#include "Platform/desk/Desk.h"

namespace vorn {

namespace {
std::mutex gInstalledMutex;
std::shared_ptr<WindowSystem> gInstalled;
}  // namespace

std::optional<Image> WindowSystem::applicationIcon(pid_t, int) const { return std::nullopt; }

std::shared_ptr<WindowSystem> WindowSystem::current() {
    {
        std::lock_guard lock(gInstalledMutex);
        if (gInstalled) return gInstalled;
    }
    // Not under our lock: installing a desk takes the desk's lock first, then ours.
    return Desk::current();
}

void WindowSystem::install(std::shared_ptr<WindowSystem> system) {
    std::lock_guard lock(gInstalledMutex);
    gInstalled = std::move(system);
}

}  // namespace vorn
