// The vorn program: the application on its desk, run until SIGINT or SIGTERM.
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/core/SignalWatch.h"
#include "Platform/desk/AXUIElement.h"
#include "Platform/desk/CGDisplay.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/files/Paths.h"
#include "Platform/system/Environment.h"
#include "Platform/system/Processes.h"
#include "Platform/ui/SimulatedDesk.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/agenttile/PasteFolder.h"
#include "Vorn/comms/CommsWatcher.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/console/ConsoleFeed.h"
#include "Vorn/console/DeskConsoleSource.h"
#include "Vorn/control/InterimDeskControl.h"
#include "Vorn/control/SocketServer.h"
#include "Vorn/desk/LayoutExporter.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/PerfStill.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/agents/RemoteServer.h"
#include "Vorn/shell/Log.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/PrivateAX.h"
#include "Vorn/windows/ScreenFacts.h"
#include "Vorn/windows/WindowManager.h"

int main() {
    using namespace vorn;
    Processes::ignoreBrokenPipes();
    RunLoop& loop = RunLoop::main();
    SignalWatch stopSignals({SIGINT, SIGTERM}, [&loop](int) { loop.stop(); }, loop);

    // The simulated desk: the file named by VORN_DESK, else the embedded default desk.
    SimulatedDesk::Options options;
    if (auto path = Environment::value("VORN_DESK")) options.deskFile = *path;
    options.driverSocket = Paths::join(Paths::appSupport(), "desk.sock");
    options.shotDir = Paths::join(Paths::caches(), "desk");
    auto desk = SimulatedDesk::start(loop, options);
    for (const auto& note : desk->notes()) Log::warn(note);
    if (!desk->summary().empty()) Log::info(desk->summary());
    bool privateCall = PrivateAX::getWindow() != nullptr;
    Log::info("Vorn trial starting (pid " + std::to_string(Processes::currentID()) + ", _AXUIElementGetWindow " +
              (privateCall ? "ok" : "MISSING") + ")");

    AppConfig& config = AppConfig::shared();
    config.displays = [] { return ScreenFacts::current(); };
    // Every reload may change the motion level; the governor logs and wakes only on a change.
    config.onChange = [](const VornConfig& changed) { PerfStill::setLevel(changed.motion); };
    MotionPreference::setSource([] { return NSWorkspace::shared().accessibilityDisplayShouldReduceMotion(); });
    config.bootstrap();
    Theme::absorb(config.effective());
    PerfStill::start(config.effective().motion);
    // The desk: displays with their chrome, the regular applications' windows found and tiled.
    auto windowManager = WindowManager::make(loop);
    windowManager->start();

    // The console chrome: one console per display. Until the window manager creates them with its
    // displays and feeds them, an interim feed reads the desk's window list.
    ConsoleWindow::widgetsOff = config.effective().widgetsOff;
    DeskConsoleSource consoleSource;
    auto consoles = std::make_unique<ConsoleFeed>(consoleSource);
    if (auto served = desk->serveDriver(); !served) Log::warn(served.error());
    PasteFolder::startPruning(loop);

    // The control socket, answering for the desk until the window manager takes it over.
    SocketServer control(loop);
    LayoutExporter layoutExport(loop, LayoutExporter::defaultPath(), {});
    InterimDeskControl deskControl(control, layoutExport);
    control.start(deskControl);

    // ---- Notification comms (interim): the one watcher, switched by "comms.enabled" in the user
    // defaults, created and started here until the window manager owns it in its field `comms` and
    // starts it from its start() with its change and filing handlers.
    auto comms = CommsWatcher::make(UserDefaults::standard());
    comms->start();

    // ---- Remote sessions: the remote-session server starts 2 s after launch unless "remote.serve" is off.
    if (RemoteServer::servesByDefault())
        loop.after(2.0, [] {
            if (auto started = RemoteServer::shared().start(); !started.ok) Log::info("remote: not serving — " + started.message);
        });

    loop.run();
    control.stopSubscribers();
    control.detach();
    consoles.reset();
    windowManager.reset();
    // The actors' queue threads end with them; a hung application is given a moment, not forever.
    AXActor::waitForEndingQueues(1.0);
    desk->stop();
    Log::info("Vorn stopping");
    return 0;
}
