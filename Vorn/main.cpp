// The vorn program: the application as a menu-bar accessory on its desk, run until it terminates.
// SIGINT and SIGTERM go through the application's termination, so the shutdown sequence runs.
#include <signal.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Platform/audio/ScriptedVolumeAudio.h"
#include "Platform/core/RunLoop.h"
#include "Platform/core/SignalWatch.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/files/Paths.h"
#include "Platform/files/ReadOnlyFile.h"
#include "Platform/log/SystemLog.h"
#include "Platform/system/Environment.h"
#include "Platform/system/LargeCodePages.h"
#include "Platform/system/PictureMemory.h"
#include "Platform/system/Processes.h"
#include "Platform/ui/Application.h"
#include "Platform/session/DeskSession.h"
#include "Platform/ui/URLOpener.h"
#include "Vorn/VornVersion.h"
#include "Vorn/config/AppConfig.h"
#include "Platform/web/WebEngine.h"
#include "Vorn/desk/WebPanel.h"
#include "Vorn/instruments/SoftVolume.h"
#include "Vorn/shell/AppDelegate.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/windows/ScreenFacts.h"
#include "VornCore/shell/LaunchOptions.h"

int main(int argc, char** argv) {
    using namespace vorn;
    auto launch = parseLaunchOptions(std::vector<std::string>(argv + 1, argv + argc), Environment::value("VORN_DESK_BACKEND"));
    if (!launch) {
        std::fprintf(stderr, "%s\n", launch.error().c_str());
        return 2;
    }
    // A person who started vorn on a desktop learns at once which desk runs and how to get the other.
    if (auto greeting = deskGreeting(launch->desk, Environment::value("DISPLAY"))) {
        std::printf("%s\n", greeting->c_str());
        std::fflush(stdout);
    }
    Processes::ignoreBrokenPipes();
    // Before anything runs much: the code the desk runs at rest, on few pages (see LargeCodePages).
    const std::string codePages = LargeCodePages::adopt();
    // And before the first picture: freed pictures go back to the system (see PictureMemory).
    const std::string pictureMemory = PictureMemory::keepLargeBlocksApart();
    // What the platform layer finds wrong (unreadable settings) goes to vorn.log too.
    SystemLog::setProblemWriter(&Log::warn);
    RunLoop& loop = RunLoop::main();
    // First, before any thread exists: threads started later inherit the blocked signals, so SIGINT
    // and SIGTERM always reach this watch (and through it the normal termination).
    Application& app = Application::shared();
    SignalWatch stopSignals({SIGINT, SIGTERM}, [&app](int) { app.terminate(); }, loop);

    // The simulated desk: the file named by VORN_DESK, else the embedded default desk; or the X display
    // with --desk x11, which never falls back to the simulated desk. The driver is served by the launch
    // sequence, after the configuration is read and the status item is up.
    DeskSession::Options options;
    options.backend = launch->desk == DeskBackend::x11 ? DeskSession::Backend::x11 : DeskSession::Backend::simulated;
    options.replace = launch->replace;
    if (auto path = Environment::value("VORN_DESK"); path && options.backend == DeskSession::Backend::simulated)
        options.deskFile = *path;
    options.driverSocket = Paths::join(Paths::appSupport(), "desk.sock");
    options.shotDir = Paths::join(Paths::caches(), "desk");
    auto started = DeskSession::start(loop, options);
    if (!started) {
        std::fprintf(stderr, "%s\n", started.error().c_str());
        return 2;
    }
    auto desk = std::move(*started);
    Log::info(codePages);
    Log::info(pictureMemory);
    for (const auto& note : desk->notes()) Log::warn(note);
    if (!desk->summary().empty()) Log::info(desk->summary());
    // A desk file that lists audio outputs plays them to the software volume instead of the sound server.
    if (!options.deskFile.empty()) {
        if (auto text = ReadOnlyFile::readRegular(options.deskFile, 1 << 20)) {
            auto outputs = ScriptedVolumeAudio::fromDeskFile(*text);
            if (!outputs) Log::warn(outputs.error());
            else if (*outputs) VolumeAudioSystem::setShared(*outputs);
        }
    }

    // Every URL the application opens is in its log, with what became of it.
    URLOpener::setLog([](const std::string& line) { Log::info(line); });
    WebPanel::useSites();
    // Web panels and the video tile show their pages through the web engine.
    WebEngine::setEnabled(true);
    AppConfig& config = AppConfig::shared();
    config.displays = [] { return ScreenFacts::current(); };
    MotionPreference::setSource([] { return NSWorkspace::shared().accessibilityDisplayShouldReduceMotion(); });

    app.setIdentity({Processes::currentID(), std::string(kBundleIdentifier), kAppVersion, "Vorn"});
    ShellServices services = ShellServices::standard(loop);
    if (launch->desk == DeskBackend::x11) {
        services.commandKeyName = "Super";
        services.setCommandKeyName(services.commandKeyName);
    }
    services.serveDriver = [&desk] {
        if (auto served = desk->serveDriver(); !served) Log::warn(served.error());
    };
    auto delegate = AppDelegate::make(std::move(services), loop);
    app.delegate = delegate.get();
    app.setActivationPolicy(ActivationPolicyKind::accessory);
    // What start-up freed goes back to the system once the desk has settled (see PictureMemory), and
    // what later bursts of work free, every ten minutes.
    PictureMemory::giveBackAfterStartAndEvery(loop, 20, 600, [](const std::string& line) { Log::info(line); });
    app.run(loop);

    app.delegate = nullptr;
    delegate.reset();
    // The engines write their profiles (cookies, storage) out as they close.
    WebEngine::stopAll();
    SoftVolume::shutdown();
    desk->stop();
    // The X display went away under the desk (the log says so): an X client ends with a failure then.
    return desk->lost().empty() ? 0 : 1;
}
