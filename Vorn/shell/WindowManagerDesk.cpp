#include "Vorn/shell/WindowManagerDesk.h"

#include "Platform/desk/NSScreen.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/comms/CommsWatcher.h"
#include "Vorn/console/ConsoleFeed.h"
#include "Vorn/console/DeskConsoleSource.h"
#include "Vorn/control/InterimDeskControl.h"
#include "Vorn/control/SocketEventPublisher.h"
#include "Vorn/control/SocketServer.h"
#include "Vorn/desk/LayoutExporter.h"
#include "Vorn/instruments/MetricsSampler.h"
#include "Vorn/ring/RingNav.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

WindowManagerDesk::WindowManagerDesk(RunLoop& loop) : loop_(loop), wm_(WindowManager::make(loop)) {}

WindowManagerDesk::~WindowManagerDesk() {
    metrics_.reset();
    wm_->events.reset();
    if (control_) control_->detach();
    deskControl_.reset();
    control_.reset();
    consoles_.reset();
    comms_.reset();
    wm_.reset();
    // The actors' queue threads end with them; a hung application is given a moment, not forever.
    AXActor::waitForEndingQueues(1.0);
}

void WindowManagerDesk::start() {
    // The find panel behind the window manager's own showFind().
    std::weak_ptr<WindowManager> weak = wm_;
    wm_->toggleFinder = [weak](const CGRect& anchor) {
        if (auto wm = weak.lock()) wm->toggleFindPanel(anchor);
    };
    wm_->start();
    // The console chrome: one console per display, fed from the desk's window list until the window
    // manager creates them with its displays and feeds them.
    consoleSource_ = std::make_unique<DeskConsoleSource>();
    consoles_ = std::make_unique<ConsoleFeed>(*consoleSource_);
    // The machine's instruments: a sample a second into every console's CPU, memory and temperature.
    metrics_ = std::make_unique<Metrics::Sampler>(loop_);
    metrics_->onSample = [this](const Metrics::Sample& sample) {
        if (!consoles_) return;
        for (const auto& console : consoles_->consoles()) console->updateMetrics(sample);
    };
    metrics_->start();
    // The control socket, answering for the desk until the window manager takes it over.
    control_ = std::make_unique<SocketServer>(loop_);
    layoutExport_ = std::make_unique<LayoutExporter>(loop_, LayoutExporter::defaultPath(), LayoutExporter::Source{});
    deskControl_ = std::make_unique<InterimDeskControl>(*control_, *layoutExport_);
    control_->start(*deskControl_);
    // The window manager's focus and windows events go to the socket's subscribers.
    wm_->events = std::make_shared<SocketEventPublisher>(*control_);
    // Notification comms, switched by "comms.enabled", until the window manager owns its watcher.
    comms_ = CommsWatcher::make(UserDefaults::standard(), loop_);
    comms_->start();
}

void WindowManagerDesk::persist() { wm_->persist(); }

void WindowManagerDesk::stopSubscribers() {
    if (control_) control_->stopSubscribers();
}

int WindowManagerDesk::screenCount() const { return static_cast<int>(NSScreen::screens().size()); }

void WindowManagerDesk::applyLayout(bool animated) { wm_->applyLayout(animated); }

void WindowManagerDesk::flashConsoles(const std::string& text) {
    if (!consoles_) return;
    for (const auto& console : consoles_->consoles()) console->flash(text, 2.2);
}

std::optional<uint32_t> WindowManagerDesk::focused() const { return wm_->focused; }

void WindowManagerDesk::apply(const VornConfig& config) {
    ShellDesk::apply(config);
    std::weak_ptr<WindowManager> weak = wm_;
    loop_.post([weak] {
        if (auto wm = weak.lock()) wm->ring().armZire();
    });
}

void WindowManagerDesk::armRing() { wm_->ring().armZire(); }

void WindowManagerDesk::setPerformAction(std::function<void(Hotkeys::Action)> perform) {
    wm_->performAction = std::move(perform);
}

void WindowManagerDesk::showFind() {
    // Until the desk commands' showFind() hangs it under the console's application-name slot: a
    // 560 pt strip across the top of the active display's tiling area, in screen coordinates.
    CGRect anchor(0, 0, 560, 0);
    if (DisplayState* display = wm_->activeDisplay()) {
        Rect area = display->tilingArea();
        anchor = CGRect(area.x + (area.w - 560) / 2, wm_->primaryHeight - area.y, 560, 0);
    }
    wm_->toggleFindPanel(anchor);
}

void WindowManagerDesk::ringPress() { wm_->ring().press(); }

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

void WindowManagerDesk::setLayoutKind(LayoutKind kind) { wm_->setLayoutKind(kind); }

CommsWatcher* WindowManagerDesk::comms() { return comms_.get(); }

}  // namespace vorn
