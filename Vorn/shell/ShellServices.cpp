/*
 * Fills the set of callables and shared objects through which the application delegate reaches the
 * desk, hot keys, updates, voice, audio and the platform. Most entries are lambdas that go to
 * their shared object when called, while the updater, installer, agent helper and login agent are
 * made at once. The desk and the hot-key registry are given as factories, so neither exists until
 * the caller asks for it. The run loop is captured by reference and has to outlive the returned
 * set and its copies.
 */
#include "Vorn/shell/ShellServices.h"

#include <unistd.h>

#include "Platform/desk/AXUIElement.h"
#include "Platform/desk/MouseLocation.h"
#include "Platform/desk/TCCPreflight.h"
#include "Platform/net/URLSession.h"
#include "Platform/system/LaunchAgentService.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/URLOpener.h"
#include "Vorn/agents/RemoteServer.h"
#include "Vorn/console/AudioSpectrum.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/theme/PerfStill.h"
#include "Vorn/VornVersion.h"
#include "Vorn/desk/TileProfileStore.h"
#include "Vorn/desk/VideoTile.h"
#include "Vorn/input/Hotkeys.h"
#include "Vorn/input/KeyUX.h"
#include "Vorn/instruments/SoftVolume.h"
#include "Vorn/base/Log.h"
#include "Vorn/shell/WindowManagerDesk.h"
#include "Vorn/desk/SnapSwitch.h"
#include "Vorn/voice/WakeListener.h"
#include "VornCore/shell/AgentSupport.h"

namespace vorn {

namespace {

// The shell's registry over desk input's: chords registered as global hot keys, labelled by them.
class DeskHotkeys final : public HotkeyRegistry {
public:
    DeskHotkeys(Handler handler, const std::map<std::string, std::string>& bindings)
        : registry_(std::move(handler), bindings) {}
    void apply(const std::map<std::string, std::string>& bindings) override { registry_.apply(bindings); }
    // An action without a registered chord gives none, not an empty string, which lets
    // panelsMenu() keep its plain title.
    std::optional<std::string> chordText(Hotkeys::Action action) const override {
        auto chord = registry_.chords().find(action);
        if (chord == registry_.chords().end()) return std::nullopt;
        return chord->second.display;
    }
    std::optional<std::uint32_t> hyperMods() const override { return registry_.hyperMods(); }

private:
    Hotkeys::Registry registry_;
};

}  // namespace

namespace {

// readlink adds no terminating zero, so the string is built from the returned byte count. A failed
// or empty read falls back to the bare program name.
std::string programPath() {
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string("vorn");
}

}  // namespace

ShellServices ShellServices::standard(RunLoop& loop) {
    ShellServices s;
    s.isTrusted = [](bool prompt) { return AXIsProcessTrustedWithOptions(prompt); };
    // Keeps three answers apart: a preflight result of 0 is granted, any other number is missing,
    // and no result stays unknown instead of counting as a refusal.
    s.developerTools = []() -> std::optional<bool> {
        auto answer = TCCPreflight::accessPreflight(AgentSupport::developerToolService);
        if (!answer) return std::nullopt;
        return *answer == 0;
    };
    s.makeDesk = [&loop]() -> std::unique_ptr<ShellDesk> { return std::make_unique<WindowManagerDesk>(loop); };
    s.makeHotkeys = [](HotkeyRegistry::Handler handler,
                       const std::map<std::string, std::string>& bindings) -> std::unique_ptr<HotkeyRegistry> {
        return std::make_unique<DeskHotkeys>(std::move(handler), bindings);
    };
    s.updater = UpdateChecker::make();
    s.installer = Installer::make();
    s.updateSite = UpdateChecker::site();
    s.agentHelper = std::make_shared<AgentHelper>();
    s.keepAlive = std::make_shared<LaunchAgentService>("com.telvane.vorn.plist", programPath(), loop);
    s.keepAlive->refresh();
    s.session = &URLSession::shared();
    s.feedbackEndpoint = kFeedbackEndpoint;
    s.reevaluateSoftVolume = [] { SoftVolume::shared().reevaluate(); };
    s.refreshWake = [] { WakeListener::shared().refresh(); };
    // The leader key and the key reference card, for as long as the services are kept.
    auto keyUX = std::make_shared<KeyUX>(loop);
    // These four lambdas share one KeyUX, so the callback stored by setLeaderPerform lands on the
    // same object that leader() runs on.
    s.leader = [keyUX] { keyUX->leader(); };
    s.toggleCheatSheet = [keyUX] { keyUX->toggleCheatSheet(); };
    s.setLeaderPerform = [keyUX](HotkeyRegistry::Handler perform) { keyUX->perform = std::move(perform); };
    s.setCommandKeyName = [keyUX](std::string name) { keyUX->commandKeyName = std::move(name); };
    // Turns the server's ok flag and message into a Result: the message becomes the error, and an
    // empty value means it started.
    s.startRemote = []() -> Result<void, std::string> {
        auto started = RemoteServer::shared().start();
        if (!started.ok) return unexpected(started.message);
        return {};
    };
    s.applySpectrum = [](bool on) { AudioSpectrum::shared().apply(on); };
    s.spectrumState = [] { return AudioSpectrum::shared().state(); };
    // Unlike the lines around it, this changes process-wide state rather than the returned set.
    // The second flag needs both the user's switch and a running stream.
    PerfStill::setSpectrumFlags({[] { return AudioSpectrum::shared().hearing(); },
                                 [] { return ConsoleWindow::spectrumOn && AudioSpectrum::shared().streaming(); }});
    s.setVideoIDs = [](const std::vector<std::string>& ids) { VideoTile::setVideoIDs(ids); };
    s.setSnap = [](bool on) { return Snap::set(on); };
    s.tileProfiles = [] { return TileProfileStore::list(); };
    s.mouseLocation = [] { return NSEventMouseLocation(); };
    s.openURL = [](const std::string& url) { return URLOpener::open(url); };
    s.activate = [] { Application::shared().activate(true); };
    s.terminate = [] { Application::shared().terminate(); };
    // The config, commandKeyName, cloudflareTokenPresent and serveDriver fields keep their
    // defaults here, so a caller that needs them sets them on the returned value.
    return s;
}

}  // namespace vorn
