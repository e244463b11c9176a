#include "Platform/desk/WindowSystem.h"

#include <mutex>

#include "Platform/desk/NoWindowSystem.h"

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
    // Made once and never destroyed, so that a call during the program's exit still has an answer.
    static const auto& none = *new std::shared_ptr<WindowSystem>(std::make_shared<NoWindowSystem>());
    return none;
}

void WindowSystem::install(std::shared_ptr<WindowSystem> system) {
    std::lock_guard lock(gInstalledMutex);
    gInstalled = std::move(system);
}

}  // namespace vorn
