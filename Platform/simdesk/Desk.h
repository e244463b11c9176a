#pragma once
// The simulated window server and its applications: the desk that the window manager sees through
// Accessibility, the window list, event taps, hot keys and workspace notifications. One desk is
// installed per process (Desk::current()); the Mac-named functions of the other headers in this
// folder act on it. Tests build a desk in code and install it; the program loads a desk file.
//
// Any thread may call the desk. State changes notify Accessibility observers (on the run loop their
// sources were added to) and post workspace, screen and distributed notifications (main loop).
// Scripted delays (a window that appears late, one that moves by itself) run on the main loop's
// clock, so tests drive them by advancing a manual clock.
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/core/SerialQueue.h"
#include "Platform/desk/AXUIElement.h"
#include "Platform/desk/CGEvent.h"
#include "Platform/desk/DeskModel.h"
#include "Platform/desk/SystemCapabilities.h"
#include "Platform/desk/WindowBackend.h"
#include "Platform/desk/WindowEventHub.h"
#include "Platform/desk/WindowOrder.h"
#include "Platform/desk/WindowSystem.h"
#include "Platform/notifications/NotificationCenter.h"
#include "Platform/simdesk/DeskHotKeys.h"

namespace vorn {

struct AXObserver;
struct EventTap;
namespace DeskRenderer {
struct Painters;
}
struct DeskEvent;
struct DeskWindowTable;
class DeskNotificationCenter;
class DeskAccessibility;
class DeskInput;

class Desk : public WindowSystem, public WindowBackend, public SystemCapabilities, public std::enable_shared_from_this<Desk> {
public:
    explicit Desk(RunLoop& main = RunLoop::main());
    ~Desk() override;
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    // The installed desk; an empty desk on the main loop when none was installed. Installing a desk
    // installs it as the window system too.
    static std::shared_ptr<Desk> current();
    static void install(std::shared_ptr<Desk> desk);

    RunLoop& mainLoop() { return main_; }
    double now() const { return main_.now(); }
    pid_t selfPid() const { return selfPid_; }

    // The workspace and distributed centres are the desk's; screen-parameter changes are posted to
    // the application's default centre (NotificationCenter::defaultCenter()), as the system does.
    NotificationCenter& workspaceCenter() override { return workspaceCenter_; }
    NotificationCenter& distributedCenter() override { return distributedCenter_; }

    // ---- Capabilities and grants.
    void setTrusted(bool trusted);
    bool trusted() const override { return trusted_; }
    void setGrantOnPrompt(bool grant) { grantOnPrompt_ = grant; }
    int promptCount() const { return promptCount_; }
    bool checkTrust(bool prompt) override;
    void setPrivateWindowCall(bool enabled) { privateWindowCall_ = enabled; }
    // The Developer Tools privacy grant as the consent preflight reports it: by default the check
    // cannot be made (the private framework is absent); a desk may say granted or missing.
    void setDeveloperTools(DeveloperTools state) { developerTools_ = state; }
    DeveloperTools developerTools() const override { return developerTools_; }
    bool privateWindowCall() const override { return privateWindowCall_; }
    // How long an active event tap may take before the desk disables it (seconds, real time).
    void setTapTimeout(double seconds) { tapTimeout_ = seconds; }
    double tapTimeout() const { return tapTimeout_; }
    // False makes the window server refuse the window list (CGWindowListCopyWindowInfo gives none).
    void setWindowListAvailable(bool available) { windowListAvailable_ = available; }
    bool windowListAvailable() const override { return windowListAvailable_; }
    // The Reduce Motion accessibility setting; readers ask it whenever they would animate.
    void setReduceMotion(bool on) { reduceMotion_ = on; }
    // The Screen & System Audio Recording grant (system-audio capture); granted unless a desk says not.
    void setScreenCaptureGranted(bool granted) { screenCapture_ = granted; }
    bool screenCaptureGranted() const override { return screenCapture_; }
    // The microphone's authorisation for audio capture, and what the desk answers when asked for it
    // (granted unless a desk says not). Not yet decided until a desk says otherwise.
    void setMicrophone(Microphone state) { microphone_ = state; }
    Microphone microphone() const override { return microphone_; }
    bool requestMicrophone() override;
    void setMicrophoneGrantOnRequest(bool grant) { microphoneGrant_ = grant; }
    bool microphoneGrantOnRequest() const { return microphoneGrant_; }
    int microphoneRequests() const { return microphoneRequests_; }
    void countMicrophoneRequest() { ++microphoneRequests_; }
    bool reduceMotion() const override { return reduceMotion_; }
    // The system's thermal state, 0 nominal … 3 critical (see ThermalState.h).
    void setThermalState(int state) { thermalState_ = state; }
    int thermalState() const override { return thermalState_; }
    // The private window-server framework with the windows' corner radii (SkyLight): absent when
    // switched off; one step of its window query may be made to refuse.
    void setSkyLight(bool available) { skyLight_ = available; }
    bool skyLight() const override { return skyLight_; }
    void setSkyLightRefusal(SkyLightRefusal refusal) { skyLightRefusal_ = refusal; }
    SkyLightRefusal skyLightRefusal() const override { return skyLightRefusal_; }
    void setDefaultMessagingTimeout(double seconds) override { defaultTimeout_ = seconds; }
    double defaultMessagingTimeout() const { return defaultTimeout_; }

    // ---- Displays, in screen-list order; the first carries the menu bar and is the primary.
    std::vector<DeskDisplay> displays() const override;
    std::vector<WindowSystemDisplay> displaysWithVisibleFrames() const override;
    std::optional<uint64_t> displaysGeneration() const override;
    // Each of these posts NSApplicationDidChangeScreenParametersNotification. A display that goes, or
    // shrinks away from its windows, hands them to a remaining display (AXWindowMoved for each),
    // and the pointer stays on a display.
    void setDisplays(std::vector<DeskDisplay> displays);
    uint32_t addDisplay(DeskDisplay display);  // a display number is assigned when it has none
    bool removeDisplay(uint32_t id);
    bool setDisplayFrame(uint32_t id, CGRect frame);
    bool moveDisplay(uint32_t id, size_t index);  // reorders the screen list
    // Sets the display's desktop picture (a readable picture file); the refusal says why not: no such
    // display, a display that refuses it, or a file that is not there.
    Result<void, std::string> setDesktopPicture(uint32_t id, const std::string& path) override;
    // The frame less the menu bar and, on the primary display, the Dock (unless given explicitly).
    CGRect visibleFrame(const DeskDisplay& display) const;
    void setMenuBarHeight(double height);
    double menuBarHeight() const;
    void setDockPreferences(DockPreferences dock);
    DockPreferences dockPreferences() const override;
    // Sleep posts NSWorkspaceScreensDidSleepNotification / DidWake and marks every display asleep.
    void setDisplaysAsleep(bool asleep);
    // The system's own windows in the window list: a desktop picture per display (the Dock's), a menu
    // bar per display (the window server's), the Dock strip on the primary display and a Notification
    // Center window, each at its real level, kept in step with the displays. Off unless switched on.
    void setSystemWindows(bool enabled);
    bool systemWindows() const;
    // Posts "com.apple.screenIsLocked" / "com.apple.screenIsUnlocked" (distributed).
    void setScreenLocked(bool locked);
    bool screenLocked() const override;
    // Posts "com.apple.screensaver.didstart" / "didstop" (distributed).
    void setScreensaverRunning(bool running);

    // ---- Applications.
    // Adds a running application (a pid is assigned when it has none) and posts the launch notification.
    pid_t launch(DeskApplication app);
    bool terminate(pid_t pid) override;  // closes its windows and posts the termination notification
    bool activate(pid_t pid) override;   // makes it frontmost and raises its focused window
    bool hide(pid_t pid) override;
    bool unhide(pid_t pid) override;
    std::optional<DeskApplication> application(pid_t pid) const override;
    std::vector<DeskApplication> applications() const override;  // running ones, in launch order
    std::vector<NSRunningApplicationRef> runningApplications() const override;
    NSRunningApplicationRef runningApplication(pid_t pid) const override;
    NSRunningApplicationRef frontmostApplication() const override;
    std::optional<pid_t> frontmost() const;
    bool setBehaviour(pid_t pid, double latency, bool hung);
    // How the application treats frames written to those of its windows that have no script of their own.
    bool setApplicationScript(pid_t pid, WindowScript script);
    std::optional<pid_t> pidForName(const std::string& nameOrBundle) const;

    // An Accessibility notification of an application about itself (the Dock's "AXExposeShowAllWindows",
    // "AXExposeShowFrontWindows", "AXExposeShowDesktop", "AXExposeExit"); false when it is not running.
    bool notifyApplication(pid_t pid, const std::string& notification);
    // The user switches to another Space: NSWorkspaceActiveSpaceDidChangeNotification.
    void switchSpace();

    // ---- Windows of other applications.
    uint32_t allocateWindowNumber();
    // Opens a window of a running application in front of the others. A number is assigned when
    // it has none. Posts AXWindowCreated; a delayed appearance shows it later.
    std::optional<uint32_t> openWindow(DeskWindow window);
    bool closeWindow(uint32_t number);  // posts AXUIElementDestroyed
    // The application moves or resizes its own window (no hand on it).
    bool setFrameByApplication(uint32_t number, CGRect frame);
    bool setMinimized(uint32_t number, bool minimized);
    bool setFullScreen(uint32_t number, bool fullScreen);
    bool raiseWindow(uint32_t number);                 // to the front of the desk's order
    bool focusWindow(uint32_t number);                 // activates its application and focuses it
    bool setSheets(uint32_t number, int sheets);
    // The application retitles its window: posts AXTitleChanged.
    bool setTitle(uint32_t number, const std::string& title);
    // How the window treats frames written to it (refusals, a cell grid, drift, late writes).
    bool setWindowScript(uint32_t number, WindowScript script);
    bool setCornerRadius(uint32_t number, double radius);
    // A new tab in the tab group of `number`: a new window takes its place and frame; the old one
    // becomes an inactive tab (off screen, not in AXWindows).
    std::optional<uint32_t> addTab(uint32_t number, const std::string& title);
    bool selectTab(uint32_t number);
    std::optional<DeskWindow> window(uint32_t number) const override;
    std::vector<WindowListEntry> windowList() const override;
    void windowList(std::vector<WindowListEntry>& into) const override;
    std::optional<CGRect> focusedWindowFrame() const override;
    std::vector<DeskWindow> windows() const;  // every window, front to back in the desk's order
    // The window a click at a desk point lands on (the highest layer, then the front), if any.
    std::optional<uint32_t> topWindowAt(CGPoint point) const;

    // ---- This application's own windows: they share the number space and sit in the window list
    // with this process as owner. They are not reached through Accessibility.
    uint32_t registerOwnWindow(DeskWindow window);  // number assigned when 0; placed in front
    bool updateOwnWindow(const DeskWindow& window);  // bounds, title, layer, alpha, shown, click-through
    bool orderOwnWindow(uint32_t number, WindowOrder order);  // front of or behind every window
    bool unregisterOwnWindow(uint32_t number);
    // Receives the events the window server routes to this application's own windows, on the main
    // loop. The application kit's local monitors see them there.
    void setOwnEventSink(std::function<void(const DeskEvent&)> sink);
    // Receives the events the window server routes to other applications (key events only with the
    // Accessibility grant), on the main loop: what the application kit's global monitors hear.
    void setForeignEventSink(std::function<void(const DeskEvent&)> sink);

    // ---- Input.
    CGPoint mouseLocation() const override;
    // Injects an event as the hardware would. The device state changes at once; routing (taps,
    // hot keys, monitors and windows) happens on the window server's event thread.
    void post(const CGEventRef& event) override;
    // Secure input (a password field) makes the window server disable every active tap and tell it
    // with kCGEventTapDisabledByUserInput.
    void disableTapsForUserInput();
    // Blocks until every event posted so far went through the taps and hot keys (not for the
    // thread of a loop that runs a tap or a handler).
    void waitEventsRouted();
    // Main loop only. Runs `then` on the main loop once every event posted so far went through the taps
    // and reached this application's sinks (or nobody): at once when none is on its way. Jobs run in
    // the order given. What injects input and then reads what it did (the desk driver) reads the
    // outcome, not the state before the input arrived.
    void whenEventsDelivered(std::function<void()> then);
    bool buttonState(CGMouseButton button) const override;
    bool keyState(CGKeyCode key) const override;
    CGEventFlags flagsState() const override;
    double secondsSinceLastEvent(CGEventType type) const override;
    void addTap(const std::shared_ptr<EventTap>& tap, bool head) override;

    // Chords that another application holds (registration fails with eventHotKeyExistsErr), and
    // injected registration failures with their status.
    void holdForeignHotKey(uint32_t keyCode, uint32_t modifiers) { hotKeys_->holdForeign(keyCode, modifiers); }
    void failHotKey(uint32_t keyCode, uint32_t modifiers, int32_t status) { hotKeys_->fail(keyCode, modifiers, status); }
    uintptr_t installHandler(EventHandlerUPP handler, std::vector<EventTypeSpec> types, void* userData) override {
        return hotKeys_->installHandler(handler, std::move(types), userData);
    }
    bool removeHandler(uintptr_t ref) override { return hotKeys_->removeHandler(ref); }
    OSStatus registerHotKey(uint32_t keyCode, uint32_t modifiers, EventHotKeyID id, uintptr_t* ref) override {
        return hotKeys_->registerHotKey(keyCode, modifiers, id, ref);
    }
    bool unregisterHotKey(uintptr_t ref) override { return hotKeys_->unregisterHotKey(ref); }

    // What draws the parts of a display picture that belong to this application (its windows, its
    // status items, its open menus); see DeskRenderer. nullptr: none.
    void setPainters(std::shared_ptr<const DeskRenderer::Painters> painters);
    std::shared_ptr<const DeskRenderer::Painters> painters() const;

    // ---- Notification Center: its banners, newest first, and its full list.
    // It shows a window above the Dock's level while a banner shows or the list is open, with an
    // Accessibility tree of the banners under its application element; performing a banner's close
    // action ("Clear All" for a stack) takes the banner away. Posting launches the application
    // "Notification Center" when it is not running.
    std::string postBanner(DeskBanner banner);  // answers the banner's identifier
    std::vector<DeskBanner> banners() const;
    bool closeBanner(const std::string& id);
    void setNotificationListOpen(bool open);
    bool notificationListOpen() const;

    // Accessibility messages now waiting for a slow or hung application (tests advance the clock then).
    int waitingMessages() const;

    // ---- Accessibility's notes reach observers from here; its messages are answered over the
    // typed interface below (AccessibilitySurface), each waiting for the application's latency.
    void addObserver(const std::shared_ptr<AXObserver>& observer) override;

    // ---- WindowBackend: the other applications' windows in plain values,
    // written as the applications take writes (their scripts, size bounds and refusals), with no
    // messaging latency or hang. The desk says it does not answer from memory, so a window manager
    // keeps meeting its windows through Accessibility and its timing, unless a test says otherwise.
    void setAnswersFromMemory(bool answers) { answersFromMemory_ = answers; }
    bool answersFromMemory() const override { return answersFromMemory_; }
    std::vector<ClientWindow> clientWindows() const override;
    std::optional<ClientWindow> clientWindow(uint32_t id) const override;
    bool setClientFrame(uint32_t id, CGRect frame) override;
    bool closeClient(uint32_t id) override;
    bool minimiseClient(uint32_t id, bool minimised) override;
    bool raiseClient(uint32_t id) override;
    bool focusClient(uint32_t id) override;
    bool clearFocus() override { return false; }  // an application is always frontmost here
    // What Accessibility's elements read and write (see DeskAccessibility).
    AXError messageApplication(pid_t pid, double timeout) override;
    std::optional<ClientWindow> accessibleWindow(uint32_t id) const override;
    std::optional<ClientWindow> accessibleWindowAt(CGPoint point, std::optional<pid_t> pid) const override;
    std::optional<ClientNode> clientNode(uint32_t window, const ClientNodePath& node) const override;
    std::optional<ClientApplication> clientApplication(pid_t pid) const override;
    std::optional<pid_t> frontmostClientApplication() const override;
    bool moveClient(uint32_t id, CGPoint origin) override;
    bool resizeClient(uint32_t id, CGSize size) override;
    bool setClientFullScreen(uint32_t id, bool fullScreen) override;
    bool zoomClient(uint32_t id) override;
    bool makeMainClient(uint32_t id) override;
    bool focusWithinApplication(uint32_t id) override;
    bool activateApplication(pid_t pid) override;
    bool setApplicationHidden(pid_t pid, bool hidden) override;
    bool setEnhancedUserInterface(pid_t pid, bool on) override;
    bool performNodeAction(uint32_t window, const ClientNodePath& node, const std::string& action) override;
    std::vector<WindowSystemDisplay> backendDisplays() const override { return displaysWithVisibleFrames(); }
    void postInput(const CGEventRef& event) override { post(event); }
    uint64_t subscribe(std::function<void(const WindowEvent&)> handler) override;
    void unsubscribe(uint64_t subscription) override;

private:
    RunLoop& main_;
    pid_t selfPid_;
    NotificationCenter workspaceCenter_;
    NotificationCenter distributedCenter_;
    std::atomic<bool> trusted_{true};
    std::atomic<bool> grantOnPrompt_{true};
    std::atomic<int> promptCount_{0};
    std::atomic<bool> privateWindowCall_{true};
    std::atomic<DeveloperTools> developerTools_{DeveloperTools::unavailable};
    std::atomic<double> tapTimeout_{1.0};
    std::atomic<bool> windowListAvailable_{true};
    std::atomic<bool> reduceMotion_{false};
    std::atomic<bool> screenCapture_{true};
    std::atomic<Microphone> microphone_{Microphone::notDetermined};
    std::atomic<bool> microphoneGrant_{true};
    std::atomic<int> microphoneRequests_{0};
    std::atomic<int> thermalState_{0};
    std::atomic<bool> skyLight_{true};
    std::atomic<SkyLightRefusal> skyLightRefusal_{SkyLightRefusal::none};
    std::atomic<double> defaultTimeout_{kAXDefaultMessagingTimeout};
    std::atomic<bool> answersFromMemory_{false};
    WindowEventHub events_{main_};
    std::shared_ptr<DeskHotKeys> hotKeys_ = std::make_shared<DeskHotKeys>(main_);
    // The desk's parts: the table of displays, applications and windows that the others share, and
    // what answers notifications, Accessibility and input over it.
    std::unique_ptr<DeskWindowTable> table_;
    std::unique_ptr<DeskNotificationCenter> notifications_;
    std::unique_ptr<DeskAccessibility> accessibility_;
    std::unique_ptr<DeskInput> input_;
    mutable std::mutex paintersMutex_;
    std::shared_ptr<const DeskRenderer::Painters> painters_;
};

}  // namespace vorn
