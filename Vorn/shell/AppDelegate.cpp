/*
 * Takes the application from launch to quit. Launch loads the configuration, fills the static
 * console settings and puts up the status item, then either starts the desk or polls for the
 * Accessibility grant until it can. `start` makes the desk and connects it to configuration
 * changes, hotkeys, the menu and delayed jobs; until then `wm` is null, so code that can run
 * earlier tests it. Callbacks given to the loop, the desk and the configuration hold the delegate
 * weakly, as they may run after it is gone. At quit the desk is saved before its windows are
 * released.
 */
#include "Vorn/shell/AppDelegate.h"

#include <signal.h>

#include <nlohmann/json.hpp>

#include "Platform/desk/NSScreen.h"
#include "Platform/ui/Alert.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/system/InstanceRegistry.h"
#include "Platform/system/Processes.h"
#include "Vorn/agenttile/PasteFolder.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/ContrastAuditLog.h"
#include "Vorn/theme/PerfStill.h"
#include "Vorn/shell/AgentSupportFlow.h"
#include "Vorn/shell/UpdateFlow.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/PrivateAX.h"

namespace vorn {

// The constructor is private, so make_shared cannot reach it. The delegate has to live in a
// shared_ptr: without one weak_from_this gives an empty pointer, and the timers and delayed jobs
// would do nothing.
std::shared_ptr<AppDelegate> AppDelegate::make(ShellServices services, RunLoop& loop) {
    return std::shared_ptr<AppDelegate>(new AppDelegate(std::move(services), loop));
}

// AgentSupportFlow keeps a reference to the services, so it gets the member `services_`; the
// parameter is moved from by then and ends with the constructor. The hooks capture plain `this`
// because weak_from_this is still empty during construction.
AppDelegate::AppDelegate(ShellServices services, RunLoop& loop)
    : services_(std::move(services)),
      loop_(loop),
      background_(std::make_unique<SerialQueue>("vorn.shell.utility", loop)) {
    // The delegate owns the flows: their hooks never outlive the delegate.
    agentSupport = std::make_shared<AgentSupportFlow>(services_, loop_, [this] { rebuildMenu(); });
    UpdateFlow::Hooks hooks;
    hooks.menuChanged = [this] { rebuildMenu(); };
    // Before `start` has made the desk there is no console to show the text, and it is dropped.
    hooks.flash = [this](const std::string& text) {
        if (wm) wm->flashConsoles(text);
    };
    updates = std::make_shared<UpdateFlow>(services_, *background_, std::move(hooks));
}

AppDelegate::~AppDelegate() {
    // The timer callbacks already cope with a missing delegate; cancelling keeps the loop from
    // firing them for nothing from here on.
    if (trustTimer) loop_.cancel(*trustTimer);
    if (pasteCacheTimer) loop_.cancel(*pasteCacheTimer);
    // The queues finish what they hold; their results find the delegate gone.
    agentSupport.reset();
    background_.reset();
}

AppConfig& AppDelegate::config() { return services_.config ? *services_.config : AppConfig::shared(); }

void AppDelegate::afterDelay(double seconds, std::function<void(AppDelegate&)> job) {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    loop_.after(seconds, [weak, job = std::move(job)] {
        if (auto self = weak.lock()) job(*self);
    });
}

// ---- Launch.

void AppDelegate::applicationDidFinishLaunching() {
    // 1. Pasted files: now and every 24 hours while the delegate exists.
    prunePastes();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    pasteCacheTimer = loop_.every(pruneInterval, [weak] {
        if (auto self = weak.lock()) self->prunePastes();
    });
    // 2. Single instance.
    terminateEarlierInstances();
    // 3. The start line.
    bool privateCall = PrivateAX::getWindow() != nullptr;
    Log::info("Vorn trial starting (pid " + std::to_string(Processes::currentID()) + ", _AXUIElementGetWindow " +
              (privateCall ? "ok" : "MISSING") + ")");
    // 4. Configuration, and what the chrome needs of it before any window exists.
    config().bootstrap();
    const VornConfig& effective = config().effective();
    Theme::absorb(effective);
    ConsoleWindow::widgetsOff = effective.widgetsOff;
    // Comes from the user defaults, not the configuration, and is off until a value is stored.
    ConsoleWindow::commsOn = UserDefaults::standard().boolFor("comms.enabled", false);
    webPanelCatalog = WebPanelCatalog::fromConfig(effective.panels);
    if (!effective.videos.empty() && services_.setVideoIDs) services_.setVideoIDs(effective.videos);
    ConsoleWindow::spectrumOn = effective.audioSpectrum;
    if (services_.applySpectrum) services_.applySpectrum(effective.audioSpectrum);
    // 5. The status item.
    setupStatusItem();
    if (services_.serveDriver) services_.serveDriver();
    // 6. The Accessibility gate.
    if (services_.isTrusted && services_.isTrusted(true)) {
        start();
        return;
    }
    // 7. Waiting for the grant.
    Log::info("waiting for the Accessibility grant (System Settings \u203a Privacy & Security \u203a Accessibility)");
    if (services_.activate) services_.activate();
    Alert alert;
    alert.messageText = "Vorn needs Accessibility";
    alert.informativeText =
        "A Developer ID build is a different app to macOS than the one signed for this Mac in development \u2014 the "
        "old grant does not carry over. Enable Vorn under Privacy & Security \u203a Accessibility. Vorn will start as "
        "soon as the grant is on.";
    alert.addButton("Open Settings");
    alert.addButton("Wait");
    if (alert.runModal() == ModalResponseValue::alertFirstButtonReturn && services_.openURL)
        services_.openURL("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
    // Made only after the alert is answered, whichever button was pressed; the grant is then
    // looked up every 1.5 seconds. The timer is cancelled and cleared before `start`, so it does
    // not fire again and the destructor has nothing left to cancel.
    trustTimer = loop_.every(trustInterval, [weak] {
        auto self = weak.lock();
        if (!self || !self->services_.isTrusted || !self->services_.isTrusted(false)) return;
        if (self->trustTimer) self->loop_.cancel(*self->trustTimer);
        self->trustTimer.reset();
        self->start();
    });
}

void AppDelegate::terminateEarlierInstances() {
    const auto& identity = Application::shared().identity();
    std::string bundle = identity.bundleIdentifier.value_or(fallbackBundleIdentifier);
    instances_ = std::make_unique<InstanceRegistry>();
    for (const auto& earlier : instances_->registerSelf(bundle)) {
        // Without this test a listed entry for the running process would make it send SIGTERM to
        // itself.
        if (earlier.pid == Processes::currentID()) continue;
        Log::info("single-instance: terminating older Vorn pid " + std::to_string(earlier.pid));
        Processes::sendSignal(earlier.pid, SIGTERM);
    }
}

void AppDelegate::prunePastes() {
    // PasteFolder::prune logs nothing itself; the count is logged from the queue.
    background_->async([] {
        // The job captures nothing of the delegate, so it can still finish while the destructor
        // lets the queue run out. `pruneKeep` is 604,800 seconds, 7 x 86,400, the same 7 days the
        // log text spells out: change both together.
        auto removed = PasteFolder::prune(PasteFolder::path(), std::chrono::seconds(static_cast<long>(pruneKeep)),
                                          std::chrono::system_clock::now());
        if (removed > 0) Log::info("pastes: removed " + std::to_string(removed) + " older than 7 days");
    });
}

// ---- Start of the desk.

void AppDelegate::start() {
    // A desk that exists ends the call, so the hooks below are connected once. When `makeDesk` is
    // not set or gives null, `wm` stays null and nothing below runs.
    if (wm) return;
    if (!services_.makeDesk) return;
    wm = services_.makeDesk();
    if (!wm) return;
    wm->start();
    wm->armWake();
    if (services_.reevaluateSoftVolume) services_.reevaluateSoftVolume();
    PerfStill::start(config().effective().motion);
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // `config()` can be the shared configuration, which may outlive the delegate, hence the weak
    // pointer. The motion level is static and is set even when the delegate is gone.
    config().onChange = [weak](const VornConfig& config) {
        PerfStill::setLevel(config.motion);
        if (auto self = weak.lock()) self->onConfigChange(config);
    };
    // The order of the calls is not the order of the runs: remote serving comes after 2 seconds,
    // agent support after 3 and the update check after 15.
    afterDelay(updateDelay, [](AppDelegate& self) { self.updates->check(false); });
    afterDelay(repairDelay, [](AppDelegate& self) { self.agentSupport->onLaunch(); });
    // Made with the configuration's bindings: the chords are registered (and counted in the log) once.
    if (services_.makeHotkeys)
        hotkeys = services_.makeHotkeys(
            [weak](Hotkeys::Action action) {
                if (auto self = weak.lock()) self->perform(action);
            },
            config().effective().bindings);
    wm->armRing();
    auto performer = [weak](Hotkeys::Action action) {
        if (auto self = weak.lock()) self->perform(action);
    };
    wm->setPerformAction(performer);
    wm->setCommsMenuChanged([weak] {
        if (auto self = weak.lock()) self->rebuildMenu();
    });
    wm->setDoctorAgents([weak] {
        auto self = weak.lock();
        return self ? self->agentSupport->doctorRow() : nlohmann::json::object();
    });
    wm->setLookChanged([weak] {
        if (auto self = weak.lock()) {
            self->drawStatusMark();
            self->rebuildMenu();
        }
    });
    if (services_.setLeaderPerform) services_.setLeaderPerform(performer);
    wm->onWorkspaceShown([weak](int shown) {
        auto self = weak.lock();
        if (!self) return;
        // The number is kept in every look, but a workspace switch redraws the mark only in the
        // plain one.
        self->shownWorkspace = shown;
        if (Theme::plain) self->drawStatusMark();
    });
    rebuildMenu();
    // Serving is on unless the stored value turns it off. A failure is only logged, and the desk
    // runs on without it.
    if (UserDefaults::standard().boolFor("remote.serve", true)) {
        afterDelay(remoteDelay, [](AppDelegate& self) {
            if (!self.services_.startRemote) return;
            auto served = self.services_.startRemote();
            if (!served) Log::warn("remote: not serving \u2014 " + served.error());
        });
    }
    Log::info("started " + std::to_string(wm->screenCount()) + " display(s); display face = " + Theme::display(12).fontName());
    ContrastAudit::logFindings(Theme::palette());
}

void AppDelegate::onConfigChange(const VornConfig& config) {
    if (wm) wm->apply(config);
    // Has to come before `rebuildMenu`, which lists the panels from this catalog.
    webPanelCatalog = WebPanelCatalog::fromConfig(config.panels);
    if (hotkeys) hotkeys->apply(config.bindings);
    rebuildMenu();
}

// ---- Shutdown.

void AppDelegate::applicationWillTerminate() {
    // `wm` is null when the application quits while still waiting for the grant; the instance
    // entry is removed all the same. State is written before `releaseWindowsForQuit`, so what is
    // saved does not depend on the release.
    if (wm) {
        wm->persist();
        wm->writeStateNow();
        wm->stopSubscribers();
        wm->releaseWindowsForQuit();
    }
    if (instances_) instances_->unregisterSelf();
    Log::info("Vorn stopping");
}

}  // namespace vorn
