/*
 * Keeps the application's windows, tracks which are key, hovered or dragged in, and routes events
 * to them. An event passes through the matching monitors first; then keys go to the key window and
 * mouse events to the window that holds the drag or lies under the pointer. The window list is
 * kept front to back and, like the other window pointers here, does not own its windows, so
 * windowDestroyed must clear each of them. Activation and deactivation hand the key window and
 * hidden panels over to each other. Modal sessions run the same loop from inside one of its turns,
 * and termination waits until the outermost has ended.
 */
#include "Platform/ui/Application.h"

#include <unistd.h>

#include <algorithm>

#include "Platform/core/RunLoop.h"
#include "Platform/core/ThreadCheck.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/Window.h"
#include "Platform/ui/LocalWindowServer.h"
#include "Platform/ui/WindowServerLink.h"

namespace vorn {

namespace {
// Holds the pointer rather than the object, so that resetShared can put a new application in its
// place. References taken from shared() before that are then dangling.
std::unique_ptr<Application>& instance() {
    static std::unique_ptr<Application> app;
    return app;
}
}  // namespace

Application::Application() : link_(std::make_shared<LocalWindowServer>()) {
    identity_.pid = ::getpid();
    identity_.version = std::string("0");  // a move: assigning the literal trips a false -Wrestrict in GCC 12
}

Application& Application::shared() {
    auto& app = instance();
    if (!app) app.reset(new Application());
    return *app;
}

void Application::resetShared() {
    // A menu still tracked belongs to the application that goes: it closes with it.
    Menu::closeTracked();
    instance().reset(new Application());
}

bool Application::setActivationPolicy(ActivationPolicyKind policy) {
    VORN_ASSERT_MAIN_THREAD("Application::setActivationPolicy");
    policy_ = policy;
    return true;
}

// The window server is told even when the application is already active; becomeActive then returns
// early, so the delegate hears of a real change only.
void Application::activate(bool) {
    VORN_ASSERT_MAIN_THREAD("Application::activate");
    if (policy_ == ActivationPolicyKind::prohibited) return;
    link_->activateSelf();
    becomeActive();
}

void Application::becomeActive() {
    if (active_ || policy_ == ActivationPolicyKind::prohibited) return;
    active_ = true;
    // Taken out of the member first, so the loop is not disturbed if ordering a window changes the
    // member. The clear() after it gives the moved-from vector a known state.
    auto panels = std::move(hiddenOnDeactivate_);
    hiddenOnDeactivate_.clear();
    for (Window* w : panels)
        if (!w->isClosed() && !w->isVisible()) w->orderFront();
    Window* key = resignedKey_;
    resignedKey_ = nullptr;
    // The former key window comes back only if it is still visible and no other window became key
    // meanwhile.
    if (key && key->isVisible() && !keyWindow_) setKeyWindow(key);
    if (delegate) delegate->applicationDidBecomeActive();
}

void Application::deactivate() {
    VORN_ASSERT_MAIN_THREAD("Application::deactivate");
    if (!active_) return;
    active_ = false;
    // Saved before the key window is cleared, for becomeActive to restore. The member is cleared
    // directly, not through setKeyWindow, so the window server link gets no call.
    resignedKey_ = keyWindow_;
    if (keyWindow_) {
        Window* key = keyWindow_;
        keyWindow_ = nullptr;
        key->resignedKey();
    }
    // windows() returns a copy, so windowOrdered can rearrange windows_ while this loop runs.
    for (Window* w : windows()) {
        auto* panel = dynamic_cast<Panel*>(w);
        if (w->hidesOnDeactivate && w->isVisible() && panel) {
            w->orderOut();
            hiddenOnDeactivate_.push_back(w);
        }
    }
    if (delegate) delegate->applicationDidResignActive();
}

void Application::screensChanged() {
    for (Window* w : windows()) w->screensChanged();
}

void Application::run(RunLoop& loop) {
    loop_ = &loop;
    running_ = true;
    // Posted before the loop starts, so the delegate is called from inside it, where modal
    // sessions can already run.
    loop.post([this] {
        if (delegate) delegate->applicationDidFinishLaunching();
    });
    loop.run();
    running_ = false;
    loop_ = nullptr;
}

// Runs the loop from inside one of its own turns until `ended` holds, and returns whether it did.
// Sessions may nest; modalDepth_ counts them so that terminate() knows to wait.
bool Application::runModalSession(const std::function<bool()>& ended) {
    VORN_ASSERT_MAIN_THREAD("Application::runModalSession");
    // A termination still pending refuses new sessions too, so code that shows one alert after
    // another cannot hold it up.
    if (!running_ || !loop_ || terminated_ || terminatePending_) return false;
    ++modalDepth_;
    while (!ended() && !terminatePending_ && !loop_->stopRequested())
        loop_->runOnce(loop_->clock().isManual() ? 0.25 : 3600);
    --modalDepth_;
    // Asked again because the answer and a termination can come in the same turn: the loop stops
    // for the termination, yet the answer counts.
    const bool answered = ended();
    // A termination asked for meanwhile runs once what showed the modal session has finished.
    if (modalDepth_ == 0 && terminatePending_) loop_->post([] { Application::shared().terminate(); });
    return answered;
}

void Application::terminate() {
    VORN_ASSERT_MAIN_THREAD("Application::terminate");
    if (terminated_) return;
    if (modalDepth_ > 0) {
        // A modal session (an alert waiting for its answer) ends unanswered first, so that no code
        // after it runs on an application that has already gone through its termination.
        terminatePending_ = true;
        return;
    }
    // Cleared before the delegate is asked, so that after a refusal the application carries on and
    // modal sessions work again.
    terminatePending_ = false;
    if (delegate && delegate->applicationShouldTerminate() == TerminateReply::terminateCancel) return;
    if (delegate) delegate->applicationWillTerminate();
    terminated_ = true;
    if (loop_) loop_->stop();
}

void Application::setWindowServer(std::shared_ptr<WindowServerLink> link) {
    // A null link is ignored, so the local server set up by the constructor, or the last link
    // given, stays in use.
    if (link) link_ = std::move(link);
}

std::vector<Window*> Application::windows() const { return windows_; }

// windows_ is already front to back, and the stable sort keeps that order among windows of one
// level.
std::vector<Window*> Application::orderedVisibleWindows() const {
    std::vector<Window*> list;
    for (Window* w : windows_)
        if (w->isVisible()) list.push_back(w);
    // Higher levels are in front; within a level, the order of ordering.
    std::stable_sort(list.begin(), list.end(), [](Window* a, Window* b) { return a->level() > b->level(); });
    return list;
}

Window* Application::windowWithNumber(uint32_t number) const {
    for (Window* w : windows_)
        if (w->windowNumber() == number) return w;
    return nullptr;
}

void Application::windowCreated(Window* window) {
    VORN_ASSERT_MAIN_THREAD("Window::Window");
    // A new window starts at the back of the list; windowOrdered moves it when it is shown.
    windows_.push_back(window);
}

// Forgets the window everywhere without calling it back. A new member that holds a Window* must be
// cleared here as well.
void Application::windowDestroyed(Window* window) {
    VORN_ASSERT_MAIN_THREAD("Window::~Window");
    std::erase(windows_, window);
    if (keyWindow_ == window) keyWindow_ = nullptr;
    if (mainWindow_ == window) mainWindow_ = nullptr;
    if (dragWindow_ == window) dragWindow_ = nullptr;
    if (hoverWindow_ == window) hoverWindow_ = nullptr;
    if (resignedKey_ == window) resignedKey_ = nullptr;
    std::erase(hiddenOnDeactivate_, window);
}

// Any order other than front puts the window last in the list. One that is no longer visible also
// loses the drag and the hover, so later mouse events are not sent to it on their account.
void Application::windowOrdered(Window* window, WindowOrder order) {
    std::erase(windows_, window);
    if (order == WindowOrder::front) windows_.insert(windows_.begin(), window);
    else windows_.push_back(window);
    if (!window->isVisible()) {
        if (dragWindow_ == window) dragWindow_ = nullptr;
        if (hoverWindow_ == window) hoverWindow_ = nullptr;
    }
}

void Application::setKeyWindow(Window* window) {
    if (keyWindow_ == window) return;
    Window* old = keyWindow_;
    // Changed before either window is told, so both callbacks see the new key window; a nested
    // call for the same window returns at once. Number 0 tells the link that there is none.
    keyWindow_ = window;
    link_->setKeyWindow(window ? window->windowNumber() : 0);
    if (old) old->resignedKey();
    if (window) window->becameKey();
}

void Application::setMainWindow(Window* window) { mainWindow_ = window; }

uint64_t Application::addGlobalMonitor(EventMask mask, GlobalMonitor handler) {
    VORN_ASSERT_MAIN_THREAD("Application::addGlobalMonitor");
    // Global and local monitors share one counter, so a token names one monitor of either kind.
    uint64_t token = nextMonitor_++;
    monitors_[token] = Monitor{true, mask, std::move(handler), nullptr};
    return token;
}

uint64_t Application::addLocalMonitor(EventMask mask, LocalMonitor handler) {
    VORN_ASSERT_MAIN_THREAD("Application::addLocalMonitor");
    uint64_t token = nextMonitor_++;
    monitors_[token] = Monitor{false, mask, nullptr, std::move(handler)};
    return token;
}

void Application::removeMonitor(uint64_t token) { monitors_.erase(token); }

// Calls the global monitors with an event that belongs to another application; they can watch it
// but not change it.
void Application::observeForeignEvent(const Event& e) {
    // A monitor removed by an earlier handler of the same event is not called.
    std::vector<uint64_t> tokens;
    for (auto& [token, m] : monitors_)
        if (m.global && (m.mask & eventMask(e.type))) tokens.push_back(token);
    for (uint64_t token : tokens) {
        auto it = monitors_.find(token);
        if (it == monitors_.end()) continue;
        // Copied because a handler may remove its own monitor, which would destroy the stored
        // function while it runs.
        auto handler = it->second.globalHandler;
        handler(e);
    }
    // The pointer is over another application's window now.
    if (e.isMouse() && hoverWindow_) {
        Window* w = hoverWindow_;
        hoverWindow_ = nullptr;
        w->pointerLeft();
    }
}

Window* Application::windowForMouse(const Event& e) const {
    bool drag = e.type == EventType::leftMouseDragged || e.type == EventType::leftMouseUp ||
                e.type == EventType::rightMouseDragged || e.type == EventType::rightMouseUp ||
                e.type == EventType::otherMouseDragged || e.type == EventType::otherMouseUp;
    // Drags and releases stay with the window that took the press, even when the pointer has left
    // it.
    if (drag && dragWindow_) return dragWindow_;
    if (e.windowNumber) {
        Window* w = windowWithNumber(e.windowNumber);
        // A window number settles the target: if that window is unknown, hidden or ignores the
        // mouse, the event goes nowhere instead of to a window at the same place.
        return w && w->isVisible() && !w->ignoresMouseEvents() ? w : nullptr;
    }
    for (Window* w : orderedVisibleWindows()) {
        if (!w->deskFrame().contains(e.deskLocation)) continue;
        if (w->ignoresMouseEvents()) continue;  // clicks fall through to what lies below
        return w;
    }
    return nullptr;
}

// Returns true when a monitor swallowed the event or a window received it, false when there was no
// window for it.
bool Application::sendEvent(Event e) {
    VORN_ASSERT_MAIN_THREAD("Application::sendEvent");
    std::vector<uint64_t> tokens;
    for (auto& [token, m] : monitors_)
        if (!m.global && (m.mask & eventMask(e.type))) tokens.push_back(token);
    for (uint64_t token : tokens) {
        auto it = monitors_.find(token);
        if (it == monitors_.end()) continue;
        auto handler = it->second.localHandler;
        auto result = handler(e);
        if (!result) return true;  // swallowed
        // The next monitor sees the event as this one returned it. Which monitors are called was
        // settled by the type it had on arrival.
        e = *result;
    }
    if (e.isKey()) {
        if (!keyWindow_) return false;
        keyWindow_->sendEvent(e);
        return true;
    }
    Window* target = windowForMouse(e);
    // The old window is told that the pointer left before the new target gets the event, also when
    // there is no target.
    if (hoverWindow_ && hoverWindow_ != target && (e.type == EventType::mouseMoved || e.type == EventType::leftMouseDragged)) {
        Window* old = hoverWindow_;
        hoverWindow_ = nullptr;
        old->pointerLeft();
    }
    if (!target) return false;
    // A press makes its window the drag target, which windowForMouse then prefers until a button
    // is released.
    if (e.type == EventType::leftMouseDown || e.type == EventType::rightMouseDown || e.type == EventType::otherMouseDown)
        dragWindow_ = target;
    if (e.type == EventType::mouseMoved || e.type == EventType::leftMouseDragged) hoverWindow_ = target;
    bool up = e.type == EventType::leftMouseUp || e.type == EventType::rightMouseUp || e.type == EventType::otherMouseUp;
    target->sendEvent(e);
    // Cleared after delivery, so the window still holds the drag while it handles the release.
    // `target` is not used past sendEvent, as handling the event may destroy the window.
    if (up) dragWindow_ = nullptr;
    return true;
}

}  // namespace vorn
