// The vorn program: the application on its desk, run until SIGINT or SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Platform/core/RunLoop.h"
#include "Platform/core/SignalWatch.h"
#include "Platform/desk/AXUIElement.h"
#include "Platform/desk/Desk.h"
#include "Platform/desk/DeskDriver.h"
#include "Platform/desk/DeskFile.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/DeskWindowServer.h"
#include "Platform/ui/MenuDriverCommand.h"
#include "Platform/files/Paths.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/PerfStill.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/shell/Log.h"

namespace {

// The simulated desk: the file named by VORN_DESK, else the embedded default desk.
std::shared_ptr<vorn::Desk> loadDesk(vorn::RunLoop& loop) {
    using namespace vorn;
    auto desk = std::make_shared<Desk>(loop);
    const char* path = std::getenv("VORN_DESK");
    if (path && *path) {
        auto loaded = DeskFile::loadFile(*desk, path);
        if (loaded) {
            Log::info("desk: " + std::string(path) + " — " + std::to_string(loaded->displays) + " displays, " +
                      std::to_string(loaded->windows) + " windows");
            return desk;
        }
        Log::warn(loaded.error() + " — using the default desk");
        desk = std::make_shared<Desk>(loop);
    }
    auto loaded = DeskFile::load(*desk, DeskFile::defaultDescription());
    if (loaded)
        Log::info("desk: default — " + std::to_string(loaded->displays) + " displays, " + std::to_string(loaded->windows) +
                  " windows");
    return desk;
}

// The screens as the configuration's display profiles see them, in the desk's order.
std::vector<vorn::DisplayFacts> displayFacts(const vorn::Desk& desk) {
    std::vector<vorn::DisplayFacts> out;
    for (const auto& d : desk.displays()) {
        vorn::DisplayFacts facts;
        if (d.reportsNumber) facts.displayNumber = d.id;
        facts.vendor = d.vendor;
        facts.model = d.model;
        facts.serial = d.serial;
        if (!d.uuid.empty()) facts.uuid = d.uuid;
        facts.localizedName = d.name;
        facts.builtin = d.builtin;
        out.push_back(std::move(facts));
    }
    return out;
}

}  // namespace

int main() {
    using namespace vorn;
    ::signal(SIGPIPE, SIG_IGN);
    RunLoop& loop = RunLoop::main();
    SignalWatch stopSignals({SIGINT, SIGTERM}, [&loop](int) { loop.stop(); }, loop);

    auto desk = loadDesk(loop);
    Desk::install(desk);
    // The application's own windows live on this desk and take its events.
    auto windowServer = DeskWindowServer::attach(desk);
    bool privateCall = lookupPrivateAXFunction(kAXUIElementGetWindowSymbol) != nullptr;
    Log::info("Vorn trial starting (pid " + std::to_string(::getpid()) + ", _AXUIElementGetWindow " +
              (privateCall ? "ok" : "MISSING") + ")");

    AppConfig& config = AppConfig::shared();
    std::weak_ptr<Desk> weakDesk = desk;
    config.displays = [weakDesk] {
        auto d = weakDesk.lock();
        return d ? displayFacts(*d) : std::vector<DisplayFacts>{};
    };
    // Every reload may change the motion level; the governor logs and wakes only on a change.
    config.onChange = [](const VornConfig& changed) { PerfStill::setLevel(changed.motion); };
    MotionPreference::setSource([weakDesk] {
        auto d = weakDesk.lock();
        return d && d->reduceMotion();
    });
    config.bootstrap();
    Theme::absorb(config.effective());
    PerfStill::start(config.effective().motion);

    DeskDriver driver(desk, loop, Paths::join(Paths::caches(), "desk"));
    MenuDriverCommand::install(driver);
    if (auto started = driver.start(Paths::join(Paths::appSupport(), "desk.sock")); !started) Log::warn(started.error());

    loop.run();
    driver.stop();
    Application::resetShared();  // the application lets go of the desk first
    windowServer.reset();
    Desk::install(nullptr);  // the desk goes before the main loop it posts to
    Log::info("Vorn stopping");
    return 0;
}
