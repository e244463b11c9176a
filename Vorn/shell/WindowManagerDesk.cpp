#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/shell/WindowManagerDesk.h"

#include "Platform/desk/CGDisplay.h"
#include "Platform/desk/NSWorkspace.h"

#include "Vorn/cloudflare/CloudflareClient.h"

#include "Vorn/desk/DeskServices.h"
#include "Vorn/windows/ReleaseForQuit.h"

#include <algorithm>

#include "Vorn/desk/DeskLooks.h"
#include "Vorn/desk/VideoTile.h"
#include "Vorn/tiles/DeskServiceParts.h"
#include "Vorn/tiles/DeskTiles.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/weather/DeskWeather.h"

#include "Platform/desk/NSScreen.h"
#include "Platform/ui/CalendarFolder.h"
#include "Vorn/comms/CommsWatcher.h"
#include "Vorn/comms/DeskComms.h"
#include "Vorn/console/DeskConsoleWindows.h"
#include "Vorn/console/DeskConsoles.h"
#include "Vorn/console/MachineReadings.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/theme/DeckPlan.h"
#include "Vorn/console/AudioSpectrum.h"
#include "Vorn/cards/DeskInfoCards.h"
#include "Vorn/cards/InfoCards.h"
#include "Vorn/control/DoctorProbes.h"
#include "Vorn/agentdesk/LinkDesk.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/control/ControlSocket.h"
#include "Vorn/desk/StateStore.h"
#include "Vorn/desk/TileProfiles.h"
#include "Vorn/instruments/MetricsSampler.h"
#include "Vorn/instruments/SMCFans.h"
#include "Vorn/ring/DeskNavigation.h"
#include "Vorn/shell/DeskAssembly.h"
#include "Vorn/shell/ShellUserActions.h"
#include "Vorn/ring/RingNav.h"
#include "Vorn/theme/RailsWindow.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/cloudflare/CloudflarePanel.h"
#include "Vorn/tollo/TolloPanel.h"
#include "Vorn/agents/LiveAgents.h"
#include "Vorn/windows/DeskCommands.h"
#include "Vorn/windows/DeskDormancy.h"
#include "Vorn/windows/DeskHealth.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/MouseFocus.h"
#include "Vorn/windows/MoveFocusedTile.h"
#include "Vorn/windows/SummonFloats.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

namespace {

// The calendar card reads the user's calendar files when the configuration names their folder.
void useCalendarFolder(const VornConfig& config) {
    CalendarFolder::shared().use(config.calendarFolder.empty() ? std::nullopt
                                                               : std::optional<std::string>(config.calendarFolder));
}

}  // namespace

WindowManagerDesk::WindowManagerDesk(RunLoop& loop)
    : loop_(loop), wm_(DeskAssembly::make(loop)), tiles_(wm_->deskTiles), looks_(wm_->looks) {}

WindowManagerDesk::~WindowManagerDesk() {
    // Nothing tells the sampler of a readout any more once it is gone.
    displaySleep_.clear();
    if (metrics_) deskServiceParts(*wm_).readings->shownChanged = nullptr;
    metrics_.reset();
    consoles_.reset();
    weather_.reset();
    // Commands from now on answer that no manager runs; the manager's events go nowhere.
    wm_->events.reset();
    wm_->barTap->rails.reset();
    wm_->mouseFocus->consoleListRect = nullptr;
    if (control_) control_->detach();
    // The own tiles and the looks go with the manager they were made with.
    tiles_.reset();
    looks_.reset();
    wm_.reset();
    // The actors' queue threads end with them; a hung application is given a moment, not forever.
    AXActor::waitForEndingQueues(1.0);
}

void WindowManagerDesk::start() {
    // The find panel behind the desk commands' showFind().
    wm_->commands->finder = wm_->navigation;
    std::weak_ptr<WindowManager> weak = wm_;
    wm_->persistence->statePath = StateStore::url();
    // The agent side with the agent tile (DERODADODE) in it.
    DeskAgents& agents = deskAgents(*wm_);
    if (!agents.holders->agentDesk) agents.holders->agentDesk = std::make_shared<LinkDesk>(agents.weak_from_this());
    // The control socket's voice preview lights the agent tile's mic pill while the tile is open.
    looks_->voicePreview = [weak](double level) {
        auto wm = weak.lock();
        auto desk = wm ? std::dynamic_pointer_cast<LinkDesk>(deskAgents(*wm).holders->agentDesk) : nullptr;
        if (desk && desk->link) desk->link->previewVoice(level);
    };
    // The action ring's agent slice: the live agents of the blocked-agent watch, and the jump to one.
    wm_->navigation->ringAgents = [weak] {
        auto wm = weak.lock();
        return wm ? deskAgents(*wm).live->ringAgents() : std::vector<RingLooks::Agent>{};
    };
    wm_->navigation->openAgent = [weak](int pid) {
        if (auto wm = weak.lock()) deskAgents(*wm).live->openAgent(pid);
    };
    wm_->start();
    weather_ = std::make_shared<DeskWeather>(loop_, wm_);
    weather_->start(AppConfig::shared().effective());
    useCalendarFolder(AppConfig::shared().effective());
    // A ZIP code saved from the setup card reconfigures the weather.
    std::weak_ptr<DeskWeather> weatherPart = weather_;
    deskServiceParts(*wm_).deskInfoCards->configureWeather = [weatherPart](const std::string& zip, const std::string& units) {
        if (auto part = weatherPart.lock()) part->configure(zip, units);
    };
    // The consoles' desk-input face, their interim click route and the rail clicks, the control
    // socket with the desk files, and the comms watcher.
    consoles_ = std::make_shared<DeskConsoles>(wm_);
    consoles_->start();
    control_ = ControlSocket::start(wm_, wm_->userActions);
    deskServiceParts(*wm_).deskComms->start();
    // The machine's instruments: a sample a second into every console's CPU, memory and temperature
    // readouts and the deck plan.
    metrics_ = std::make_unique<Metrics::Sampler>(loop_);
    auto latest = std::make_shared<std::optional<Metrics::Sample>>();
    metrics_->onSample = [weak, latest](const Metrics::Sample& sample) {
        *latest = sample;
        auto wm = weak.lock();
        if (!wm) return;
        for (auto& [key, display] : wm->displays) {
            display->console().updateMetrics(sample);
            // A deck plan on show follows every sample, as the bar does, not only the chrome's redraws.
            if (!display->rails().deckPlan().root()->hidden) deskConsoleWindows(*wm).pushDeckPlanData(*display);
        }
        deskServiceParts(*wm).deskInfoCards->tick();
    };
    MachineReadings& readings = *deskServiceParts(*wm_).readings;
    readings.latestMetrics = [latest] { return *latest; };
    // The deck plan's fan readout: the first fan the hardware monitors report.
    readings.fanRPM = []() -> std::optional<double> {
        static const SMCFans fans;
        auto speeds = fans.read();
        if (speeds.empty()) return std::nullopt;
        return speeds.front().rpm;
    };
    // Read only what shows: each console's readouts on screen, a deck plan, or the Wi-Fi, CPU or
    // memory card.
    metrics_->wanted = [weak] {
        Metrics::Sampler::Parts parts{false, false, false, false, false, false};
        auto wm = weak.lock();
        // A display asleep, or a desk at rest (the screen saver or the lock over it), shows nothing:
        // no readout is worth a reading then.
        if (!wm || wm->dormant || CGDisplayIsAsleep(CGMainDisplayID())) return parts;
        bool plans = false;
        for (auto& [key, display] : wm->displays) {
            const ConsoleWindow::ShownReadouts shown = display->console().shownReadouts();
            parts.cpu = parts.cpu || shown.cpu;
            parts.memory = parts.memory || shown.memory;
            parts.wifi = parts.wifi || shown.wifi;
            parts.disk = parts.disk || shown.disk;
            parts.temperature = parts.temperature || shown.temperature;
            plans = plans || !display->rails().deckPlan().root()->hidden;
        }
        const std::string card = deskServiceParts(*wm).deskInfoCards->cards ? deskServiceParts(*wm).deskInfoCards->cards->showing() : std::string();
        parts.cpu = parts.cpu || plans || card == "cpu";
        parts.memory = parts.memory || plans || card == "mem";
        parts.wifi = parts.wifi || card == "wifi";
        parts.throughput = card == "wifi";
        parts.disk = parts.disk || plans;
        parts.temperature = parts.temperature || plans;
        return parts;
    };
    // What shows them comes and goes: a console off screen (or on a sleeping display, or on a desk at
    // rest) stops its clock and data beat, the rails' accents stand still while the desk rests, and
    // the sampler looks again, running no timer while no readout shows it.
    Metrics::Sampler* sampler = metrics_.get();
    auto lookAgain = [weak, sampler] {
        if (auto wm = weak.lock()) {
            const bool asleep = wm->dormant || CGDisplayIsAsleep(CGMainDisplayID());
            for (auto& [key, display] : wm->displays) {
                display->console().setOffScreen(asleep || !display->console().isVisible());
                display->rails().setResting(asleep);
            }
        }
        sampler->readoutsChanged();
    };
    readings.shownChanged = lookAgain;
    wm_->dormancy->restChanged = lookAgain;
    NotificationCenter& workspace = NSWorkspace::shared().notificationCenter();
    for (const char* name : {NSWorkspaceScreensDidSleepNotification, NSWorkspaceScreensDidWakeNotification})
        displaySleep_.push_back(workspace.observe(name, [lookAgain](const Notification&) { lookAgain(); }));
    metrics_->start();
    lookAgain();
}

void WindowManagerDesk::persist() { wm_->persist(); }

void WindowManagerDesk::toggleLink() { deskAgents(*wm_).holders->agentSide().toggleLink(std::nullopt); }

bool WindowManagerDesk::linkOpen() const { return deskAgents(*wm_).holders->agentSide().linkOpen(); }

void WindowManagerDesk::toggleBridge() { deskAgents(*wm_).holders->agentSide().toggleBridge(); }

bool WindowManagerDesk::bridgeOpen() const { return deskAgents(*wm_).holders->agentSide().bridgeOpen(); }

void WindowManagerDesk::closePanel(uint32_t id) { wm_->closePanel(id); }

void WindowManagerDesk::toggleCloudflare() { deskServiceParts(*wm_).cloudflarePanel->toggle(); }

void WindowManagerDesk::toggleTollo() { deskServiceParts(*wm_).tolloPanel->toggle(); }

void WindowManagerDesk::presentAsk() { tiles_->ask().open(); }

void WindowManagerDesk::armWake() { tiles_->ask().armWake(); }

bool WindowManagerDesk::cloudflareOpen() const { return deskServiceParts(*wm_).cloudflarePanel->isOpen(); }

bool WindowManagerDesk::cloudflareTokenPresent() const {
    return deskServiceParts(*wm_).cloudflarePanel->client && deskServiceParts(*wm_).cloudflarePanel->client->tokenPresent();
}

bool WindowManagerDesk::tolloOpen() const { return deskServiceParts(*wm_).tolloPanel->isOpen(); }

void WindowManagerDesk::setDoctorAgents(std::function<nlohmann::json()> agents) {
    deskServiceParts(*wm_).doctorProbes->agents = std::move(agents);
}

void WindowManagerDesk::stopSubscribers() {
    if (control_) control_->stopSubscribers();
}

int WindowManagerDesk::screenCount() const { return static_cast<int>(NSScreen::screens().size()); }

void WindowManagerDesk::applyLayout(bool animated) { wm_->applyLayout(animated); }

void WindowManagerDesk::flashConsoles(const std::string& text) { wm_->consoleWindows->flash(text); }

void WindowManagerDesk::refreshAllLists() { wm_->consoleWindows->refreshAllLists(); }

void WindowManagerDesk::cycleWorkspace(int by) { wm_->workspaces->cycler.step(by); }

bool WindowManagerDesk::mouseFocusOn() const { return wm_->mouseFocus->mouseFocusOn; }

void WindowManagerDesk::setMouseFocusOn(bool on) { wm_->mouseFocus->mouseFocusOn = on; }

void WindowManagerDesk::setCommsMenuChanged(std::function<void()> changed) { deskServiceParts(*wm_).deskComms->menuChanged = std::move(changed); }

std::optional<uint32_t> WindowManagerDesk::focused() const { return wm_->focused; }

void WindowManagerDesk::apply(const VornConfig& config) {
    wm_->apply(config);
    if (weather_) weather_->apply(config);
    useCalendarFolder(config);
    // A reload that flips the spectrum switch starts or stops the capture and redraws the seams.
    if (config.audioSpectrum != ConsoleWindow::spectrumOn) {
        ConsoleWindow::spectrumOn = config.audioSpectrum;
        AudioSpectrum::shared().apply(config.audioSpectrum);
        for (auto& [key, display] : wm_->displays) display->console().retheme();
    }
    // The video tile: a configured rotation reaches the next tile, a changed volume the running one.
    if (!config.videos.empty()) VideoTile::setVideoIDs(config.videos);
    if (const auto& video = tiles_->video; video && video->volume != std::clamp<int64_t>(config.tvVolume, 0, 100))
        video->setVolume(config.tvVolume);
}

void WindowManagerDesk::armRing() { wm_->navigation->ring().armZire(); }

void WindowManagerDesk::setPerformAction(std::function<void(Hotkeys::Action)> perform) {
    // The manager's user actions are the shell's own, made with the desk's parts.
    if (auto actions = std::dynamic_pointer_cast<ShellUserActions>(wm_->userActions)) actions->dispatch = std::move(perform);
}

void WindowManagerDesk::showFind() { wm_->commands->showFind(); }

void WindowManagerDesk::ringPress() { wm_->navigation->ring().press(); }

void WindowManagerDesk::toggleLayout() { wm_->toggleLayout(); }

void WindowManagerDesk::toggleGaps() { wm_->toggleGaps(); }

void WindowManagerDesk::toggleChrome() { wm_->toggleChrome(); }

void WindowManagerDesk::focus(int offset) { wm_->focus(offset); }

void WindowManagerDesk::reconcile() { wm_->health->reconcile(); }

void WindowManagerDesk::toggleExemptFocused() { wm_->toggleExemptFocused(); }

void WindowManagerDesk::summonFloats() { vorn::summonFloats(wm_->windows); }

void WindowManagerDesk::moveWindow(uint32_t id, int index) { wm_->workspaces->moveWindow(id, index); }

void WindowManagerDesk::saveTileProfile(const std::string& name) { (void)wm_->tileProfiles->saveTileProfile(name); }

void WindowManagerDesk::recallTileProfile(const std::string& name) { wm_->tileProfiles->recallTileProfile(name); }

void WindowManagerDesk::deleteTileProfile(const std::string& name) { wm_->tileProfiles->deleteTileProfile(name); }

void WindowManagerDesk::writeStateNow() { wm_->persistence->writeStateNow(); }

int WindowManagerDesk::releaseWindowsForQuit() { return vorn::releaseWindowsForQuit(*wm_); }

bool WindowManagerDesk::applyShape(const std::string& spec, const std::string& display, bool persistToConfig) {
    auto it = wm_->displays.find(display);
    if (it == wm_->displays.end()) return false;
    return wm_->commands->applyShape(spec, *it->second, persistToConfig);
}

void WindowManagerDesk::switchWorkspace(int index) { wm_->workspaces->switchWorkspace(index); }

void WindowManagerDesk::moveFocused(int direction) { moveFocusedTile(*wm_, direction); }

void WindowManagerDesk::menuStateChanged() {
    wm_->workspaces->follow.menuOpen = vornMenuOpen;
    wm_->workspaces->follow.quietTill(followQuietUntil);
}

void WindowManagerDesk::onWorkspaceShown(std::function<void(int shown)> handler) {
    wm_->workspaces->switcher.shownChanged = std::move(handler);
}

std::optional<std::string> WindowManagerDesk::displayOf(uint32_t id) const {
    auto it = wm_->windows.find(id);
    if (it == wm_->windows.end()) return std::nullopt;
    return it->second.display;
}

std::vector<TargetDisplay::Candidate> WindowManagerDesk::displays() const {
    std::vector<TargetDisplay::Candidate> out;
    for (const auto& key : wm_->displayOrder) {
        auto it = wm_->displays.find(key);
        if (it == wm_->displays.end()) continue;
        const CGRect& b = it->second->bounds;
        out.push_back({key, Rect{b.origin.x, b.origin.y, b.size.width, b.size.height}});
    }
    return out;
}

std::optional<std::string> WindowManagerDesk::mainDisplay() const {
    if (wm_->displayOrder.empty()) return std::nullopt;
    return wm_->displayOrder.front();
}

double WindowManagerDesk::primaryHeight() const { return wm_->primaryHeight; }

std::optional<Rect> WindowManagerDesk::cogRect(const std::string& display) const {
    auto it = wm_->displays.find(display);
    if (it == wm_->displays.end()) return std::nullopt;
    ConsoleWindow& console = it->second->console();
    const CGRect& cog = console.s.cogRect;
    return Rect{cog.minX() + console.origin().x, cog.minY() + console.origin().y, cog.width(), cog.height()};
}

void WindowManagerDesk::toggleFeedback(const Rect& near) {
    wm_->services->startCards();
    deskServiceParts(*wm_).deskInfoCards->cards->feedbackCard.toggle(near, std::nullopt);
}

void WindowManagerDesk::setLayoutKind(LayoutKind kind) { wm_->setLayoutKind(kind); }

CommsWatcher* WindowManagerDesk::comms() { return deskServiceParts(*wm_).deskComms->watcher.get(); }

// ---- Desk commands.

void WindowManagerDesk::swap(int offset) { wm_->commands->swap(offset); }

void WindowManagerDesk::resize(double by) { wm_->commands->resize(by); }

void WindowManagerDesk::toggleSplit() { wm_->commands->toggleSplit(); }

void WindowManagerDesk::nextTheme() { wm_->commands->nextTheme(); }

void WindowManagerDesk::setCentre(uint32_t id) { wm_->commands->setCentre(id, std::nullopt); }

void WindowManagerDesk::openLayoutPicker() { wm_->commands->openLayoutPicker(nullptr, std::nullopt); }

std::optional<LayoutModel> WindowManagerDesk::layoutModel(const std::string& display) {
    auto found = wm_->displays.find(display);
    if (found == wm_->displays.end()) return std::nullopt;
    DeskLayoutModel model = wm_->commands->layoutModel(*found->second);
    LayoutModel out;
    out.kind = model.kind;
    for (const auto& shape : model.shapes) out.shapes.push_back(shape.spec());
    out.presets = model.presets;
    out.current = model.current;
    return out;
}

void WindowManagerDesk::applyDwindlePreset(const std::string& preset, const std::string& display) {
    auto found = wm_->displays.find(display);
    auto chosen = fromRaw<DwindlePreset>(preset);
    if (found == wm_->displays.end() || !chosen) return;
    wm_->commands->applyDwindlePreset(*chosen, *found->second);
}

}  // namespace vorn
