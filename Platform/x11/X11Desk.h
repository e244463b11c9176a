#pragma once
// The window system of a real X11 display, with this process as its window manager: non-reparenting,
// holding SubstructureRedirect on the root and the WM_S0 selection. It adopts the clients that map
// (never override-redirect ones), places them only through Accessibility writes fitted to their size
// hints, refuses a tiled client's own resize, keeps the EWMH properties of the root, focuses through
// SetInputFocus and WM_TAKE_FOCUS, pings clients that answer pings ("hung" when they stop), reads
// displays from RandR monitors, grabs hot keys and posts events through XTEST.
//
// Any thread may call it: the client table is behind one mutex, requests go out at once, and X events
// are read on a thread of their own and handled on the main loop, where observer notes and workspace
// notices start.
//
// It keeps the client table and the entry points of the seam; the rest are parts it owns, each taking
// only what it uses: the monitors and where windows may go (X11Monitors, X11ScreenArea), the clients'
// layers (X11Layers), EWMH desktops and Show Desktop (X11Desktops), urgency and the focused mark
// (X11Attention), a client's own title-bar drag (X11PointerDrag), the desktop's settings, icons and
// picture (X11Settings, X11Icons, X11DesktopPicture), the screen saver, the displays' sleep and the
// login session (X11ScreenSaver, X11DisplaySleep, X11Login), and secure input (X11SecureInput).
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/AXNotifier.h"
#include "Platform/desk/SystemCapabilities.h"
#include "Platform/desk/WindowBackend.h"
#include "Platform/desk/WindowEventHub.h"
#include "Platform/desk/WindowSystem.h"
#include "Platform/x11/MonitorLayout.h"
#include "Platform/x11/PixelScale.h"
#include "Platform/x11/SizeHints.h"
#include "Platform/x11/WindowKind.h"
#include "Platform/x11/X11Attention.h"
#include "Platform/x11/X11Client.h"
#include "Platform/x11/X11Connection.h"
#include "Platform/x11/X11DesktopPicture.h"
#include "Platform/x11/X11Desktops.h"
#include "Platform/x11/X11DisplaySleep.h"
#include "Platform/x11/X11Icons.h"
#include "Platform/x11/X11Layers.h"
#include "Platform/x11/X11Login.h"
#include "Platform/x11/X11Monitors.h"
#include "Platform/x11/X11PointerDrag.h"
#include "Platform/x11/X11ScreenArea.h"
#include "Platform/x11/X11ScreenSaver.h"
#include "Platform/x11/X11SecureInput.h"
#include "Platform/x11/X11Settings.h"
#include "Platform/x11/X11TapRouter.h"
#include "Platform/x11/XIGestures.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/notifications/NotificationCenter.h"

typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace vorn {

class X11Desk : public WindowSystem, public WindowBackend, public SystemCapabilities, public std::enable_shared_from_this<X11Desk> {
public:
    struct Options {
        std::string display;  // empty: $DISPLAY
        bool replace = false;  // take the display from the window manager holding it
        double pingInterval = 1.0;  // seconds between pings; a client that misses two is hung
    };
    // Connects and becomes the window manager, adopting the windows already mapped. Refuses with the
    // line to show: no display, or another window manager holding it (without `replace`).
    static Result<std::shared_ptr<X11Desk>, std::string> start(RunLoop& main, const Options& options);
    ~X11Desk() override;

    // Lets go of the display: iconified clients are mapped again, the rest stay where they are.
    void stop();
    // Called on the main loop when another window manager takes the display over.
    void setReplacedHandler(std::function<void()> handler) { replaced_ = std::move(handler); }
    // Called on the main loop, once, when the connection to the display is lost (the server ended or
    // closed it), with why; nothing reaches the display after that.
    void setLostHandler(std::function<void(const std::string& why)> handler) { lost_ = std::move(handler); }
    // Called on the main loop when a client was asked to close a window and kept it past the close
    // time-out, with the window and its title: the user may then end the client (endClient).
    void setCloseIgnoredHandler(std::function<void(uint32_t window, const std::string& title)> handler) {
        closeIgnored_ = std::move(handler);
    }
    // Ends the client that shows `window` (XKillClient: the server closes its connection), as other
    // window managers do with a program that does not close; false when no client shows it.
    bool endClient(uint32_t window);
    // How long a client may keep a window it was asked to close before the user is offered to end it.
    static constexpr double kCloseTimeout = 5.0;

    x11::X11Connection& connection() { return *x_; }
    // Pixels per point, from the display's font resolution (Xft.dpi; 96 is one pixel a point). What
    // the desk gives and takes (frames, the pointer, events) is in points; X has pixels.
    double backingScale() const { return pixels_.scale; }
    const x11::PixelScale& pixelScale() const { return pixels_; }
    // The whole screen (or one display's part of it) as it is now, own windows included.
    Bitmap capture(CGRect area) const;
    // Client windows, in stacking order from the top; for the driver's state.
    struct ClientInfo {
        uint32_t window;
        pid_t pid;
        std::string app;
        std::string title;
        CGRect frame;
        bool minimized;
        bool fullScreen;
        bool hung;
    };
    std::vector<ClientInfo> clients() const;
    // Every key and button of every client, on the main loop, for the kit's global monitors (what the
    // Mac gives this application of other applications' input). Keys swallowed under a tap's keyboard
    // grab are not among them.
    void setForeignEventSink(std::function<void(const CGEventRef&)> sink);
    // The program's own windows, which the window server link of the kit makes on this connection: their
    // X events go to `events` first (on the main loop), which answers whether it took the event;
    // `restacked` runs on the main loop after the clients were restacked, so the own windows take
    // their levels again; `ownsInput` answers whether keys (true) or the pointer (false) are on an own
    // window now, whose input is then not another program's for the global monitors.
    struct OwnWindowHooks {
        std::function<bool(const xcb_generic_event_t*)> events;
        std::function<void()> restacked;
        std::function<bool(bool keys)> ownsInput;
        // The display's resolution changed (Xft.dpi): every own window is placed and drawn anew.
        std::function<void()> rescaled;
        // A touchpad gesture begun over an own window: its gesture events and, for a swipe, its phased
        // scrolling, each as the kit's event for the window under the pointer.
        std::function<void(const CGEventRef&)> touchpad;
    };
    void setOwnWindowHooks(OwnWindowHooks hooks);
    // The program's own windows, front to back, as the window list shows them with the clients (by
    // layer, then in front of the clients of the same layer), as the Mac lists an application's windows.
    void setOwnWindows(std::vector<WindowListEntry> frontToBack);
    // One of the program's own windows took the keyboard (a click into it, or the program gave it the
    // keys): the program is the frontmost application from now on, as the Mac makes an application
    // whose window becomes key, until a client takes the keys again.
    void ownWindowTookKeys();
    // An own dock reserving an edge of its display (none: it no longer does).
    void setOwnStrut(xcb_window_t window, std::optional<x11::Strut> strut);
    // The clients stacked above the program's own windows, each list bottom to top: `dialogs`, the
    // transient and modal windows, go above the tiles, panels and bars and below the pop-up menus
    // and alerts; `fullScreen`, the full-screen clients each followed by the windows it owns, go
    // above every own window.
    using RaisedClients = x11::X11Layers::Raised;
    RaisedClients raisedClients() const {
        std::lock_guard lock(mutex_);
        return x11::X11Layers::raised(order_, clients_);
    }
    // Whether another program holds the keyboard grab now (a screen locker, a password prompt): X's
    // secure input, during which hot keys and key taps hear nothing (X11SecureInput).
    bool secureInput() const { return secureInput_.elsewhere(); }
    // How long an active tap may take over an event before it is disabled and the event goes on.
    void setTapTimeout(double seconds);
    // What the active taps hold grabbed now (nothing without a router).
    x11::X11TapRouter::Grabs tapGrabs() const { return tapRouter_ ? tapRouter_->grabs() : x11::X11TapRouter::Grabs{}; }

    // ---- WindowSystem.
    NotificationCenter& workspaceCenter() override { return workspaceCenter_; }
    NotificationCenter& distributedCenter() override { return distributedCenter_; }
    bool trusted() const override { return true; }
    bool checkTrust(bool) override { return true; }
    bool privateWindowCall() const override { return true; }
    bool windowListAvailable() const override { return true; }
    bool reduceMotion() const override { return settings_.reduceMotion(); }
    bool screenCaptureGranted() const override { return true; }
    DeveloperTools developerTools() const override { return DeveloperTools::unavailable; }
    Microphone microphone() const override { return Microphone::authorized; }
    bool requestMicrophone() override { return true; }
    int thermalState() const override;
    bool skyLight() const override { return false; }
    SkyLightRefusal skyLightRefusal() const override { return SkyLightRefusal::none; }
    void setDefaultMessagingTimeout(double) override {}
    DockPreferences dockPreferences() const override;
    bool screenLocked() const override { return login_.locked(); }

    std::vector<DeskDisplay> displays() const override;
    std::vector<WindowSystemDisplay> displaysWithVisibleFrames() const override;
    Result<void, std::string> setDesktopPicture(uint32_t id, const std::string& path) override;

    std::optional<DeskApplication> application(pid_t pid) const override;
    std::vector<DeskApplication> applications() const override;
    std::optional<Image> applicationIcon(pid_t pid, int pixels) const override;
    std::vector<NSRunningApplicationRef> runningApplications() const override;
    NSRunningApplicationRef runningApplication(pid_t pid) const override;
    NSRunningApplicationRef frontmostApplication() const override;
    bool activate(pid_t pid) override;
    bool hide(pid_t pid) override;
    bool unhide(pid_t pid) override;
    bool terminate(pid_t pid) override;

    std::vector<WindowListEntry> windowList() const override;
    std::optional<DeskWindow> window(uint32_t number) const override;
    std::optional<CGRect> focusedWindowFrame() const override;

    void addObserver(const std::shared_ptr<AXObserver>& observer) override { notifier_.add(observer); }

    CGPoint mouseLocation() const override;
    void post(const CGEventRef& event) override;
    bool buttonState(CGMouseButton button) const override;
    bool keyState(CGKeyCode key) const override;
    CGEventFlags flagsState() const override;
    double secondsSinceLastEvent(CGEventType type) const override;
    void addTap(const std::shared_ptr<EventTap>& tap, bool head) override;
    void tapChanged(const std::shared_ptr<EventTap>& tap) override;

    uintptr_t installHandler(EventHandlerUPP handler, std::vector<EventTypeSpec> types, void* userData) override;
    bool removeHandler(uintptr_t ref) override;
    OSStatus registerHotKey(uint32_t keyCode, uint32_t modifiers, EventHotKeyID id, uintptr_t* ref) override;
    bool unregisterHotKey(uintptr_t ref) override;

    // ---- WindowBackend: the client table as it is, never a round trip (X11DeskBackend.cpp).
    bool answersFromMemory() const override { return true; }
    std::vector<ClientWindow> clientWindows() const override;
    std::optional<ClientWindow> clientWindow(uint32_t id) const override;
    bool setClientFrame(uint32_t id, CGRect frame) override;
    bool closeClient(uint32_t id) override;
    bool minimiseClient(uint32_t id, bool minimised) override;
    bool raiseClient(uint32_t id) override;
    bool focusClient(uint32_t id) override;
    bool clearFocus() override;
    // What Accessibility's elements read and write (X11DeskBackend.cpp).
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
    // The workspaces as EWMH desktops (X11Desktops).
    bool hidesDesktops() const override { return true; }
    void publishDesktops(const DesktopPlan& plan) override;
    // As _NET_WM_VISIBLE_NAME.
    void setShownName(uint32_t id, const std::optional<std::string>& name) override;

private:
    using Client = x11::X11Client;
    struct App {
        pid_t pid = 0;
        std::string name;
        bool hidden = false;
        std::optional<uint32_t> focusedWindow;
        std::optional<uint32_t> mainWindow;
    };
    struct Outbox {
        std::vector<WindowEvent> events;  // in the order they happened
        std::vector<Notification> workspace;
        bool clientList = false;
        std::optional<bool> showingDesktop;  // Show Desktop came on or went off
    };

    X11Desk(RunLoop& main, std::unique_ptr<x11::X11Connection> connection);
    Result<void, std::string> becomeManager(bool replace);
    void adoptExisting();
    void pump();
    void readEvents(std::weak_ptr<X11Desk> weak);
    void stopReader();
    void handle(xcb_generic_event_t* event);
    // `iconic`: a window a manager before this one minimised (its WM_STATE says Iconic): it is adopted
    // minimised and stays unmapped.
    void manage(xcb_window_t window, bool iconic = false);
    void unmanageLocked(xcb_window_t window, Outbox& out);
    void send(Outbox& out);
    ClientWindow describeLocked(const Client& c) const;
    void publishClientListLocked();
    void restackLocked();
    void focusLocked(xcb_window_t window, Outbox& out);
    // Whether this program is the frontmost application (one of its own windows has the keys).
    bool selfFrontmostLocked() const { return frontmost_ == getpid(); }
    void configureLocked(Client& c, CGRect frame, Outbox& out);
    void minimizeLocked(Client& c, bool minimized, Outbox& out);
    void fullScreenLocked(Client& c, bool fullScreen, Outbox& out);
    void closeLocked(Client& c);
    // Show Desktop (_NET_SHOWING_DESKTOP, X11Desktops): while it is on, every client is off the
    // screen (unmapped, Iconic), and a client taking the focus ends it.
    void showDesktopLocked(bool on, Outbox& out) {
        if (desktops_.show(on, clients_)) out.showingDesktop = on;
    }
    // Whether a client stands on the screen: not minimised, of a desktop shown, no Show Desktop.
    bool mappedLocked(const Client& c) const { return desktops_.mapped(c); }
    void writeStateLocked(const Client& c);
    void refreshTitle(xcb_window_t window);
    void refreshHints(xcb_window_t window);
    // Urgency (X11Attention): a client asks for the user through its WM_HINTS urgency or
    // _NET_WM_STATE_DEMANDS_ATTENTION; the ask ends when the client takes it back or its window is
    // focused, and other programs read it in _NET_WM_STATE.
    void refreshUrgency(xcb_window_t window);
    void attentionLocked(Client& c, bool wanted, Outbox& out) {
        if (attention_.ask(c, wanted)) out.events.push_back({WindowEvent::Kind::attention, c.window, c.pid});
    }
    // The window with the keys carries _NET_WM_STATE_FOCUSED; none: no client has them.
    void keysAtLocked(xcb_window_t window) { attention_.keysAt(window, clients_); }
    void clientMessage(const xcb_client_message_event_t& e);
    void configureRequest(const xcb_configure_request_event_t& e);
    void pingClients();
    void refreshDisplays(bool notify);
    void scheduleDisplayRefresh();
    void keyPress(const xcb_key_press_event_t& e);
    void keyRelease(const xcb_key_release_event_t& e);
    void fakeKey(CGKeyCode key, bool down);
    bool listenToRawInput();
    void rawInput(const xcb_ge_generic_event_t& event);
    void heardInput(const xcb_ge_generic_event_t& event);
    // A touchpad's pinch or swipe (XInput 2.4), as the desk's gesture events (X11DeskInput.cpp).
    void gestureInput(const xcb_ge_generic_event_t& event);
    void postNow(const CGEventRef& event);
    // Another program took the keyboard: every active tap is disabled and told, as the Mac's window
    // server does; a tap enables itself again, and hears keys once the keyboard is free.
    void disableTapsForSecureInput();
    std::vector<std::shared_ptr<EventTap>> validTaps();
    void pressedOn(xcb_window_t child);
    NSRunningApplicationRef runningLocked(pid_t pid) const;
    Client* clientLocked(uint32_t window);
    // Runs `change` on a client under the lock, then sends what it collected; false when it is gone.
    bool withClient(uint32_t id, const std::function<void(Client&, Outbox&)>& change);
    std::vector<uint32_t> appWindowsLocked(pid_t pid) const;
    pid_t pidOf(xcb_window_t window, const std::optional<x11::Property>& netPid);

    RunLoop& main_;
    std::unique_ptr<x11::X11Connection> x_;
    std::thread reader_;  // reads the connection's events for the main loop
    std::atomic<bool> readerStopping_{false};
    std::mutex eventsMutex_;
    std::deque<xcb_generic_event_t*> events_;
    bool pumpPosted_ = false;
    std::deque<xcb_generic_event_t*> pending_;  // taken from events_, not handled yet (main loop only)
    // For each window, how many of its DestroyNotifies wait in events_ or pending_ (under eventsMutex_):
    // what it did before them is moot.
    std::unordered_map<xcb_window_t, int> destroysWaiting_;
    // While the pump handles a batch, restacks wait for its end, to be done once (under mutex_).
    bool batching_ = false;
    bool restackWanted_ = false;
    uint64_t pingTimer_ = 0;
    double pingInterval_ = 1.0;
    xcb_window_t checkWindow_ = 0;
    std::function<void()> replaced_;
    std::function<void(const std::string&)> lost_;
    std::function<void(uint32_t, const std::string&)> closeIgnored_;
    OwnWindowHooks own_;  // main loop only
    NotificationCenter workspaceCenter_;
    NotificationCenter distributedCenter_;
    AXNotifier notifier_;
    uint8_t xinputOpcode_ = 0;  // 0: no raw input, so listen-only taps hear nothing
    x11::GestureTranslator gestures_;  // main loop only
    bool gestureOnOwn_ = false;        // the running gesture began over an own window
    bool displayRefreshPosted_ = false;
    bool stopped_ = false;
    x11::PixelScale pixels_;  // read once at start
    // The desktop's settings (XSETTINGS, the root's resources) and the icons they theme.
    x11::X11Icons icons_;
    x11::X11Settings settings_;
    // Rescales to the display's resolution as it is now (the root's resources were set again).
    void followResources();
    x11::X11ScreenSaver screenSaver_;
    // The login session's lock and the machine's sleep, from logind.
    x11::X11Login login_;
    // What has the displays asleep now: the machine's sleep, their own power saving.
    x11::X11DisplaySleep displaySleep_;
    // Another program's keyboard grab (secure input).
    x11::X11SecureInput secureInput_;
    x11::X11DesktopPicture picture_;
    x11::X11Monitors monitors_;
    // A client's own title-bar drag, followed while the tap router holds the pointer.
    x11::X11PointerDrag pointerDrag_;
    // The thermal state last read from the thermal zones, and when (the run loop's clock).
    mutable std::mutex thermalMutex_;
    mutable std::optional<double> thermalReadAt_;
    mutable int thermal_ = 0;

    WindowEventHub windowEvents_{main_};  // the typed events of the notes sent

    mutable std::mutex mutex_;  // guards the state below
    std::map<xcb_window_t, Client> clients_;
    std::vector<xcb_window_t> order_;  // managed clients, front to back
    std::map<pid_t, App> apps_;
    std::vector<pid_t> launchOrder_;
    std::optional<pid_t> frontmost_;
    x11::X11ScreenArea area_;  // the monitors and the docks' struts
    std::vector<WindowListEntry> ownWindows_;    // the program's own, front to back
    pid_t nextSyntheticPid_ = 1 << 22;  // for clients that tell no pid
    // The workspaces as EWMH desktops, and Show Desktop.
    x11::X11Desktops desktops_{*x_, [this](const Client& c) { writeStateLocked(c); }};
    x11::X11Attention attention_{[this](const Client& c) { writeStateLocked(c); }};

    // Hot keys and their handlers.
    struct HotKey {
        uint32_t keyCode;
        uint32_t modifiers;
        EventHotKeyID id;
        std::vector<xcb_keycode_t> xcodes;
        uint16_t xmods;
    };
    struct Handler {
        EventHandlerUPP handler;
        std::vector<EventTypeSpec> types;
        void* userData;
    };
    std::mutex hotKeysMutex_;
    std::map<uintptr_t, HotKey> hotKeys_;
    std::map<uintptr_t, Handler> handlers_;
    uintptr_t nextRef_ = 1;
    std::mutex tapsMutex_;
    std::vector<std::weak_ptr<EventTap>> taps_;
    std::unique_ptr<x11::X11TapRouter> tapRouter_;  // the active taps' grabs
    std::mutex sinkMutex_;
    std::function<void(const CGEventRef&)> foreignSink_;

    // The keyboard and posted events.
    xcb_key_symbols_t* keySymbols_ = nullptr;
    std::mutex inputMutex_;
    // Where the pointer was last seen, in pixels. Asking the server for every driver answer or hover
    // would queue the main thread behind whatever floods the server: the pointer is asked again only
    // after the reader saw it move or press (or the desk moved it), and the last answer stands till then.
    mutable std::mutex pointerMutex_;
    mutable CGPoint pointer_{};
    mutable std::atomic<bool> pointerMoved_{true};
    std::set<xcb_keycode_t> chordKeysDown_;  // a hot key's keys while its grab is active
    std::vector<CGEventRef> heldPosts_;      // key events posted meanwhile, sent on the chord's release
    std::set<CGKeyCode> postedDown_;
    std::set<CGKeyCode> modifiersDown_;  // from raw input, for the flags of what taps and monitors hear
    // When input of each kind last came: posted by the desk, or heard from the server's raw input.
    std::map<CGEventType, double> lastEventAt_;
};

}  // namespace vorn
