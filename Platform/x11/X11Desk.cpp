// The window manager core of the X11 desk: becoming the manager, the event pump, adopting and
// letting go of clients, stacking, focus, the root's EWMH properties and the clients' own requests.
#include "Platform/x11/X11Desk.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "Platform/desk/AXObserver.h"
#include "Platform/desk/AccessibilityNotes.h"
#include "Platform/desk/EventTap.h"
#include "Platform/desk/NSDistributedNotificationCenter.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/x11/ConfigurePolicy.h"
#include "Platform/log/SystemLog.h"

namespace vorn {

using x11::ClientPlacement;
using x11::ConfigureRequest;
using x11::IcccmState;

namespace {

const std::vector<std::string> kAtoms = {
    "WM_S0", "MANAGER", "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE",
    "WM_CLASS", "WM_NAME", "WM_NORMAL_HINTS", "WM_TRANSIENT_FOR", "UTF8_STRING", "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK", "_NET_WM_NAME", "_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING",
    "_NET_ACTIVE_WINDOW", "_NET_WORKAREA", "_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS", "_NET_WM_STATE",
    "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_MODAL", "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_DEMANDS_ATTENTION", "_NET_CLOSE_WINDOW", "_NET_MOVERESIZE_WINDOW", "_NET_WM_PING",
    "_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_STRUT", "_NET_WM_STRUT_PARTIAL", "_NET_NUMBER_OF_DESKTOPS",
    "_NET_CURRENT_DESKTOP", "_NET_WM_WINDOW_OPACITY", "_NET_WM_DESKTOP", "_NET_DESKTOP_NAMES", "_NET_DESKTOP_VIEWPORT",
    "_NET_SHOWING_DESKTOP",
    "_NET_WM_STATE_FOCUSED", "_NET_WM_MOVERESIZE", "_NET_WM_VISIBLE_NAME",
};

// A client's map, unmap, configure and destroy notices come through the root's SubstructureNotify,
// once each; its own properties are watched on it, and the focus leaving it for another program's
// keyboard grab (secure input).
constexpr uint32_t kClientEvents = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE;
constexpr uint32_t kRootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                                 XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE |
                                 XCB_EVENT_MASK_FOCUS_CHANGE;

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

X11Desk::X11Desk(RunLoop& main, std::unique_ptr<x11::X11Connection> connection)
    : main_(main), x_(std::move(connection)), workspaceCenter_(&main, NotificationCenter::Delivery::queued),
      distributedCenter_(&main, NotificationCenter::Delivery::queued),
      icons_(*x_, x11::DesktopIcons::Places::fromEnvironment()),
      settings_(*x_, {[this](const std::string& theme) { icons_.setTheme(theme); }, [this] { followResources(); }}),
      screenSaver_(*x_,
                   [this](bool on) {
                       distributedCenter_.post(on ? kScreensaverDidStart : kScreensaverDidStop);
                       displaySleep_.saverChanged(on);
                   }),
      displaySleep_(main, *x_,
                    [this](bool asleep) {
                        workspaceCenter_.post(asleep ? NSWorkspaceScreensDidSleepNotification
                                                     : NSWorkspaceScreensDidWakeNotification);
                    }),
      secureInput_(main, {[this] {
                              std::lock_guard lock(inputMutex_);
                              return !chordKeysDown_.empty();
                          },
                          [this] { return own_.ownsInput && own_.ownsInput(true); },
                          [this](bool elsewhere) {
                              if (elsewhere) disableTapsForSecureInput();
                          }}),
      picture_(*x_), monitors_(*x_),
      pointerDrag_(main, {[this](xcb_window_t window) -> std::optional<x11::X11PointerDrag::Window> {
                              std::lock_guard lock(mutex_);
                              Client* c = clientLocked(window);
                              if (!c) return std::nullopt;
                              return x11::X11PointerDrag::Window{c->frame, c->hints, c->state.fullScreen};
                          },
                          [this](xcb_window_t window, CGRect frame) {
                              Outbox out;
                              {
                                  std::lock_guard lock(mutex_);
                                  Client* c = clientLocked(window);
                                  if (!c) return false;
                                  configureLocked(*c, frame, out);
                              }
                              send(out);
                              return true;
                          }}) {}

X11Desk::~X11Desk() { stop(); }

Result<std::shared_ptr<X11Desk>, std::string> X11Desk::start(RunLoop& main, const Options& options) {
    auto connection = x11::X11Connection::open(options.display);
    if (!connection) return unexpected(connection.error());
    std::shared_ptr<X11Desk> desk(new X11Desk(main, std::move(*connection)));
    desk->pingInterval_ = options.pingInterval;
    desk->x_->intern(kAtoms);
    if (auto became = desk->becomeManager(options.replace); !became) return unexpected(became.error());
    // How many pixels a point takes: the resolution the display's programs are told (xrdb's Xft.dpi).
    desk->pixels_.scale = desk->settings_.resourceScale();
    desk->keySymbols_ = xcb_key_symbols_alloc(desk->x_->raw());
    desk->listenToRawInput();
    // The active taps' grabs live on a connection of their own (see X11TapRouter); without it such taps
    // hear nothing, and everything else works.
    X11Desk* raw = desk.get();
    x11::X11TapRouter::Hooks hooks;
    hooks.taps = [raw] { return raw->validTaps(); };
    hooks.pressPassed = [raw](xcb_window_t child, CGPoint) { raw->pressedOn(child); };
    hooks.pixels = desk->pixels_;
    std::weak_ptr<X11Desk> held = desk;
    hooks.keyboardRefused = [held, &main] {
        main.post([held] {
            if (auto d = held.lock()) d->secureInput_.ask(0);
        });
    };
    if (auto router = x11::X11TapRouter::start(desk->x_->displayName(), std::move(hooks))) desk->tapRouter_ = std::move(*router);
    desk->area_.screen = CGSize{double(desk->x_->screen()->width_in_pixels), double(desk->x_->screen()->height_in_pixels)};
    desk->refreshDisplays(false);
    desk->secureInput_.start(desk->tapRouter_.get(), desk);
    desk->pointerDrag_.start(desk->tapRouter_.get(), desk);
    // The session's lock and the machine's sleep become the notices the Mac's session gives. The
    // machine's sleep takes its displays with it: both notices, in the order a Mac sends them (going
    // down: the machine's first; coming up: the machine's first too).
    x11::X11Login::Notices notices;
    notices.locked = [held](bool locked) {
        if (auto d = held.lock(); d && !d->stopped_) d->distributedCenter_.post(locked ? kScreenIsLocked : kScreenIsUnlocked);
    };
    notices.sleeping = [held](bool asleep) {
        auto d = held.lock();
        if (!d || d->stopped_) return;
        d->workspaceCenter_.post(asleep ? "NSWorkspaceWillSleepNotification" : "NSWorkspaceDidWakeNotification");
        d->displaySleep_.set(x11::X11DisplaySleep::Source::system, asleep);
    };
    desk->login_.follow(std::move(notices));
    desk->displaySleep_.watchPower(desk);
    desk->adoptExisting();
    std::weak_ptr<X11Desk> weak = desk;
    desk->reader_ = std::thread([raw, weak] { raw->readEvents(weak); });
    // On the loop's whole-second grid, so the pings share their wake-up with the other slow timers.
    if (options.pingInterval > 0)
        desk->pingTimer_ = main.everyAligned(options.pingInterval, [weak] {
            if (auto d = weak.lock()) d->pingClients();
        });
    desk->x_->flush();
    return desk;
}

Result<void, std::string> X11Desk::becomeManager(bool replace) {
    xcb_connection_t* c = x_->raw();
    xcb_window_t root = x_->root();
    const std::string busy = "another window manager is running on " + x_->displayName();

    // The check window names the manager (EWMH) and owns the manager selection (ICCCM).
    checkWindow_ = xcb_generate_id(c);
    uint32_t overrideRedirect = 1;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, checkWindow_, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    // Mapped, so that it can hold the keyboard when no client is shown (clearFocus).
    xcb_map_window(c, checkWindow_);
    xcb_atom_t selection = x_->atom("WM_S0");
    auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    xcb_window_t previous = owner ? owner->owner : XCB_NONE;
    std::free(owner);
    if (previous != XCB_NONE && !replace) return unexpected(busy + " (vorn --desk x11 --replace takes it over)");
    if (previous != XCB_NONE) {
        uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, previous, XCB_CW_EVENT_MASK, &mask);
    }
    xcb_set_selection_owner(c, checkWindow_, selection, XCB_CURRENT_TIME);
    if (previous != XCB_NONE) {
        // The manager asked to step aside destroys its selection window; it gets a few seconds.
        double deadline = monotonicSeconds() + 5;
        bool gone = false;
        xcb_flush(c);
        while (!gone && monotonicSeconds() < deadline) {
            xcb_generic_event_t* e = xcb_poll_for_event(c);
            if (!e) {
                struct timespec pause {0, 10'000'000};
                nanosleep(&pause, nullptr);
                continue;
            }
            if ((e->response_type & 0x7f) == XCB_DESTROY_NOTIFY &&
                reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window == previous)
                gone = true;
            std::free(e);
        }
        if (!gone) return unexpected(busy + " and it did not step aside");
    }
    uint32_t events = kRootEvents;
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &events));
    if (error) {
        std::free(error);
        return unexpected(busy);
    }
    x_->sendMessage(root, x_->atom("MANAGER"), {XCB_CURRENT_TIME, selection, checkWindow_, 0, 0}, true);

    x_->setWords(checkWindow_, x_->atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, {checkWindow_});
    x_->setText(checkWindow_, x_->atom("_NET_WM_NAME"), "vorn");
    x_->setWords(root, x_->atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, {checkWindow_});
    std::vector<uint32_t> supported;
    for (const char* name : {"_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK", "_NET_WM_NAME", "_NET_CLIENT_LIST",
                             "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW", "_NET_WORKAREA", "_NET_FRAME_EXTENTS",
                             "_NET_REQUEST_FRAME_EXTENTS", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN",
                             "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_MODAL", "_NET_WM_STATE_DEMANDS_ATTENTION",
                             "_NET_WM_STATE_FOCUSED", "_NET_WM_STATE_ABOVE", "_NET_CLOSE_WINDOW",
                             "_NET_MOVERESIZE_WINDOW", "_NET_WM_MOVERESIZE", "_NET_WM_PING", "_NET_WM_WINDOW_TYPE",
                             "_NET_WM_STRUT", "_NET_WM_STRUT_PARTIAL", "_NET_NUMBER_OF_DESKTOPS",
                             "_NET_CURRENT_DESKTOP", "_NET_WM_DESKTOP", "_NET_DESKTOP_NAMES", "_NET_DESKTOP_VIEWPORT",
                             "_NET_SHOWING_DESKTOP", "_NET_WM_VISIBLE_NAME"})
        supported.push_back(x_->atom(name));
    // The window types it tells apart (x11::WindowKind).
    for (const char* type : x11::WindowKind::knownTypes()) supported.push_back(x_->atom(type));
    x_->setWords(root, x_->atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, supported);
    x_->setWords(root, x_->atom("_NET_NUMBER_OF_DESKTOPS"), XCB_ATOM_CARDINAL, {1});
    x_->setWords(root, x_->atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, {0});
    x_->setWords(root, x_->atom("_NET_SHOWING_DESKTOP"), XCB_ATOM_CARDINAL, {0});

    settings_.watch();
    screenSaver_.watch();

    monitors_.watch();
    x_->flush();
    return {};
}

void X11Desk::stop() {
    if (stopped_) return;
    stopped_ = true;
    login_.stop();
    picture_.drop();
    stopReader();
    if (pingTimer_) main_.cancel(pingTimer_);
    pingTimer_ = 0;
    secureInput_.stop();
    displaySleep_.stop();
    tapRouter_.reset();  // its grabs go with its connection
    {
        std::lock_guard lock(mutex_);
        // Clients left iconified would be lost to the next manager: they are mapped again.
        for (auto& [w, c] : clients_) {
            if (mappedLocked(c)) continue;
            xcb_map_window(x_->raw(), w);
            c.state.hidden = false;
            c.minimized = false;
            c.offDesktop = false;
            writeStateLocked(c);
        }
        desktops_.forgetShowing();
    }
    {
        std::lock_guard lock(hotKeysMutex_);
        for (auto& [ref, hk] : hotKeys_)
            for (auto code : hk.xcodes) xcb_ungrab_key(x_->raw(), code, x_->root(), XCB_MOD_MASK_ANY);
        hotKeys_.clear();
    }
    // The root's redirect goes before the check window, so a successor waiting for that window to go
    // finds the root free.
    uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(x_->raw(), x_->root(), XCB_CW_EVENT_MASK, &none);
    x_->remove(x_->root(), x_->atom("_NET_SUPPORTING_WM_CHECK"));
    x_->remove(x_->root(), x_->atom("_NET_ACTIVE_WINDOW"));
    if (checkWindow_) xcb_destroy_window(x_->raw(), checkWindow_);
    checkWindow_ = 0;
    // One round trip: a server that sees the connection close may drop requests it has not read yet,
    // and the clients mapped again must not stay hidden.
    std::free(xcb_get_input_focus_reply(x_->raw(), xcb_get_input_focus(x_->raw()), nullptr));
    if (keySymbols_) xcb_key_symbols_free(keySymbols_);
    keySymbols_ = nullptr;
}

void X11Desk::adoptExisting() {
    xcb_connection_t* c = x_->raw();
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, x_->root()), nullptr);
    if (!tree) return;
    std::vector<xcb_window_t> children(xcb_query_tree_children(tree), xcb_query_tree_children(tree) + tree->children_len);
    std::free(tree);
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    std::vector<xcb_get_property_cookie_t> states;
    for (auto w : children) {
        cookies.push_back(xcb_get_window_attributes(c, w));
        states.push_back(x_->askProperty(w, x_->atom("WM_STATE"), 2));
    }
    // The windows shown, and those a manager before this one minimised: a manager that ended without
    // mapping them again (killed) leaves them unmapped, and on X nothing else would ever show them.
    std::vector<std::pair<xcb_window_t, bool>> adopt;
    for (size_t i = 0; i < children.size(); ++i) {
        auto* a = xcb_get_window_attributes_reply(c, cookies[i], nullptr);
        auto state = x_->answer(states[i]);
        if (!a) continue;
        const auto words = state && state->type == x_->atom("WM_STATE") ? state->words() : std::vector<uint32_t>{};
        const bool iconic = !words.empty() && words[0] == uint32_t(IcccmState::iconic);
        if (!a->override_redirect && children[i] != checkWindow_) {
            if (a->map_state == XCB_MAP_STATE_VIEWABLE) adopt.emplace_back(children[i], false);
            else if (a->map_state == XCB_MAP_STATE_UNMAPPED && iconic) adopt.emplace_back(children[i], true);
        }
        std::free(a);
    }
    for (auto [w, iconic] : adopt) manage(w, iconic);
}

// Events are read on a thread of their own: xcb_wait_for_event wakes for events another thread's
// round trip took off the socket too, which a watch on the socket never would (they are read already),
// and which would sit unhandled until the next byte came. The main loop handles them in order.
void X11Desk::readEvents(std::weak_ptr<X11Desk> weak) {
    pthread_setname_np(pthread_self(), "vorn.x11.events");
    while (xcb_generic_event_t* e = xcb_wait_for_event(x_->raw())) {
        if (readerStopping_) {
            std::free(e);
            break;
        }
        switch (e->response_type & 0x7f) {
            case XCB_GE_GENERIC:  // raw input: the pointer may have moved
            case XCB_MOTION_NOTIFY:
            case XCB_BUTTON_PRESS:
            case XCB_BUTTON_RELEASE:
            case XCB_ENTER_NOTIFY:
            case XCB_LEAVE_NOTIFY: pointerMoved_ = true; break;
            default: break;
        }
        bool post;
        {
            std::lock_guard lock(eventsMutex_);
            if ((e->response_type & 0x7f) == XCB_DESTROY_NOTIFY)
                ++destroysWaiting_[reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window];
            events_.push_back(e);
            post = !pumpPosted_;
            pumpPosted_ = true;
        }
        if (post) main_.post([weak] {
            if (auto d = weak.lock()) d->pump();
        });
    }
    if (readerStopping_) return;
    // The connection broke: every X client ends then, and so does the desk.
    std::string why = x11::X11Connection::errorText(xcb_connection_has_error(x_->raw()));
    main_.post([weak, why] {
        auto d = weak.lock();
        if (!d || d->stopped_) return;
        SystemLog::problem("lost the X display " + d->x_->displayName() + ": " + why);
        if (d->lost_) d->lost_(why);
    });
}

void X11Desk::stopReader() {
    if (!reader_.joinable()) return;
    readerStopping_ = true;
    // An event sent to a window with no mask goes to the window's creator: ours wakes the reader.
    if (!x_->broken() && checkWindow_) {
        xcb_client_message_event_t wake{};
        wake.response_type = XCB_CLIENT_MESSAGE;
        wake.format = 32;
        wake.window = checkWindow_;
        wake.type = x_->atom("MANAGER");
        xcb_send_event(x_->raw(), 0, checkWindow_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&wake));
        x_->flush();
    }
    reader_.join();
    std::lock_guard lock(eventsMutex_);
    for (auto* e : events_) std::free(e);
    events_.clear();
    for (auto* e : pending_) std::free(e);
    pending_.clear();
    destroysWaiting_.clear();
}

namespace {

// The window an event is about, for the events a later DestroyNotify makes moot; none for others.
xcb_window_t subjectOf(const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7f) {
        case XCB_MAP_REQUEST: return reinterpret_cast<const xcb_map_request_event_t*>(event)->window;
        case XCB_MAP_NOTIFY: return reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
        case XCB_UNMAP_NOTIFY: return reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window;
        case XCB_CONFIGURE_REQUEST: return reinterpret_cast<const xcb_configure_request_event_t*>(event)->window;
        case XCB_CONFIGURE_NOTIFY: return reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
        case XCB_PROPERTY_NOTIFY: return reinterpret_cast<const xcb_property_notify_event_t*>(event)->window;
        case XCB_CREATE_NOTIFY: return reinterpret_cast<const xcb_create_notify_event_t*>(event)->window;
        default: return XCB_NONE;
    }
}

// How long one turn of the pump handles events before the loop serves its other sources (the
// driver, timers, the hot keys) and the pump goes on in the next turn.
constexpr double kPumpTurnSeconds = 0.008;

}  // namespace

// Events wait in order. What a window did before a DestroyNotify that is already waiting is moot
// (a flood maps, unmaps and destroys windows faster than any manager adopts them): only the
// destruction is handled, so a window that came and went in one batch is never adopted at all.
void X11Desk::pump() {
    if (stopped_) return;
    {
        std::lock_guard lock(eventsMutex_);
        pending_.insert(pending_.end(), events_.begin(), events_.end());
        events_.clear();
        pumpPosted_ = false;
    }
    {
        std::lock_guard lock(mutex_);
        batching_ = true;
    }
    const double until = monotonicSeconds() + kPumpTurnSeconds;
    while (!pending_.empty() && !stopped_) {
        xcb_generic_event_t* e = pending_.front();
        pending_.pop_front();
        bool moot = false;
        if ((e->response_type & 0x7f) == XCB_DESTROY_NOTIFY) {
            std::lock_guard lock(eventsMutex_);
            auto it = destroysWaiting_.find(reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window);
            if (it != destroysWaiting_.end() && --it->second <= 0) destroysWaiting_.erase(it);
        } else if (const xcb_window_t subject = subjectOf(e)) {
            std::lock_guard lock(eventsMutex_);
            moot = destroysWaiting_.count(subject) > 0;
        }
        if (!moot) handle(e);
        std::free(e);
        if (monotonicSeconds() >= until) break;
    }
    {
        std::lock_guard lock(mutex_);
        batching_ = false;
        if (restackWanted_) restackLocked();
    }
    x_->flush();
    if (pending_.empty() || stopped_) return;
    {
        std::lock_guard lock(eventsMutex_);
        if (pumpPosted_) return;
        pumpPosted_ = true;
    }
    main_.post([weak = weak_from_this()] {
        if (auto d = weak.lock()) d->pump();
    });
}

void X11Desk::setOwnWindowHooks(OwnWindowHooks hooks) { own_ = std::move(hooks); }

void X11Desk::setOwnWindows(std::vector<WindowListEntry> frontToBack) {
    std::lock_guard lock(mutex_);
    ownWindows_ = std::move(frontToBack);
}

void X11Desk::setOwnStrut(xcb_window_t window, std::optional<x11::Strut> strut) {
    {
        std::lock_guard lock(mutex_);
        if (strut) area_.struts[window] = *strut;
        else if (!area_.struts.erase(window)) return;
    }
    scheduleDisplayRefresh();
}

void X11Desk::handle(xcb_generic_event_t* event) {
    uint8_t type = event->response_type & 0x7f;
    if (type == 0) return;  // an error: a window that went away between a request and its answer
    secureInput_.hint(event);
    if (own_.events && own_.events(event)) return;
    settings_.handle(event);
    if (screenSaver_.handle(event)) return;
    if (type == XCB_GE_GENERIC && xinputOpcode_ &&
        reinterpret_cast<xcb_ge_generic_event_t*>(event)->extension == xinputOpcode_) {
        auto& generic = *reinterpret_cast<xcb_ge_generic_event_t*>(event);
        if (generic.event_type >= XCB_INPUT_GESTURE_PINCH_BEGIN && generic.event_type <= XCB_INPUT_GESTURE_SWIPE_END)
            return gestureInput(generic);
        return rawInput(generic);
    }
    if (monitors_.changed(event)) return scheduleDisplayRefresh();
    switch (type) {
        case XCB_MAP_REQUEST: {
            auto* e = reinterpret_cast<xcb_map_request_event_t*>(event);
            bool known;
            {
                std::lock_guard lock(mutex_);
                known = clients_.count(e->window) > 0;
            }
            if (!known) manage(e->window);
            else {
                Outbox out;
                {
                    std::lock_guard lock(mutex_);
                    if (Client* c = clientLocked(e->window); c && c->minimized) minimizeLocked(*c, false, out);
                }
                send(out);
            }
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
            if (e->event != x_->root()) break;
            Outbox out;
            {
                std::lock_guard lock(mutex_);
                Client* c = clientLocked(e->window);
                if (!c) break;
                if (c->expectedUnmaps > 0) --c->expectedUnmaps;
                else unmanageLocked(e->window, out);  // the client withdrew its window
            }
            send(out);
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            Outbox out;
            {
                std::lock_guard lock(mutex_);
                if (area_.struts.erase(e->window)) scheduleDisplayRefresh();
                if (clientLocked(e->window)) unmanageLocked(e->window, out);
            }
            send(out);
            break;
        }
        case XCB_CONFIGURE_REQUEST:
            configureRequest(*reinterpret_cast<xcb_configure_request_event_t*>(event));
            break;
        case XCB_CONFIGURE_NOTIFY: {
            auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (e->window == x_->root()) {
                scheduleDisplayRefresh();
                break;
            }
            Outbox out;
            {
                std::lock_guard lock(mutex_);
                Client* c = clientLocked(e->window);
                if (!c || (event->response_type & 0x80)) break;
                // A notify made before this manager's latest write of the frame (a restack's, still
                // queued when an Accessibility write came from another thread or a client's request was
                // granted) shows a frame that write replaced; the write's own notify follows.
                if (!x11::notifyIsCurrent(event->full_sequence, c->frameRequest)) break;
                CGRect now(e->x, e->y, e->width, e->height);
                if (now != c->frame) {
                    if (now.origin != c->frame.origin) out.events.push_back({WindowEvent::Kind::moved, c->window, c->pid});
                    if (now.size != c->frame.size) out.events.push_back({WindowEvent::Kind::resized, c->window, c->pid});
                    c->frame = now;
                }
            }
            send(out);
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (e->atom == x_->atom("_NET_WM_NAME") || e->atom == XCB_ATOM_WM_NAME) refreshTitle(e->window);
            else if (e->atom == XCB_ATOM_WM_NORMAL_HINTS) refreshHints(e->window);
            else if (e->atom == XCB_ATOM_WM_HINTS) refreshUrgency(e->window);
            else if (e->atom == x_->atom("_NET_WM_STRUT_PARTIAL") || e->atom == x_->atom("_NET_WM_STRUT")) {
                std::lock_guard lock(mutex_);
                if (area_.struts.count(e->window)) {
                    auto partial = x_->property(e->window, x_->atom("_NET_WM_STRUT_PARTIAL"));
                    auto whole = partial ? partial : x_->property(e->window, x_->atom("_NET_WM_STRUT"));
                    auto words = whole ? whole->words() : std::vector<uint32_t>{};
                    area_.struts[e->window] = x11::Strut::fromWords(words.data(), words.size());
                    scheduleDisplayRefresh();
                }
            }
            break;
        }
        case XCB_CLIENT_MESSAGE:
            clientMessage(*reinterpret_cast<xcb_client_message_event_t*>(event));
            break;
        case XCB_SELECTION_CLEAR: {
            auto* e = reinterpret_cast<xcb_selection_clear_event_t*>(event);
            if (e->selection == x_->atom("WM_S0") && replaced_) {
                auto replaced = replaced_;
                main_.post([replaced] { replaced(); });
            }
            break;
        }
        case XCB_KEY_PRESS: keyPress(*reinterpret_cast<xcb_key_press_event_t*>(event)); break;
        case XCB_KEY_RELEASE: keyRelease(*reinterpret_cast<xcb_key_release_event_t*>(event)); break;
        default: break;
    }
}

// The server knows the pid of a local client; a window's _NET_WM_PID is only what the client says,
// and any client may name any process (this one, or another program's, to join its application and
// have hide and terminate reach it). So the server's answer is the pid, and a client it cannot name (a
// remote one, or a server without X-Resource) gets a pid of its own that reaches no process.
pid_t X11Desk::pidOf(xcb_window_t window, const std::optional<x11::Property>& netPid) {
    xcb_connection_t* c = x_->raw();
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    auto* reply = xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr);
    pid_t pid = 0;
    if (reply) {
        for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem; xcb_res_client_id_value_next(&it)) {
            if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)) continue;
            if (xcb_res_client_id_value_value_length(it.data) >= 1) pid = pid_t(*xcb_res_client_id_value_value(it.data));
        }
        std::free(reply);
    }
    const auto claimed = netPid ? netPid->words() : std::vector<uint32_t>{};
    if (pid > 0) {
        if (!claimed.empty() && claimed[0] != uint32_t(pid))
            SystemLog::warning("window " + std::to_string(window) + " says it is process " + std::to_string(claimed[0]) +
                               "; the X server says " + std::to_string(pid) + ", which counts");
        return pid;
    }
    // A client the server cannot name: one made-up pid per client connection (the id's high bits name
    // the client).
    std::lock_guard lock(mutex_);
    uint32_t clientBase = window & 0xffe00000u;
    for (auto& [w, known] : clients_)
        if ((w & 0xffe00000u) == clientBase && known.pid >= (1 << 22)) return known.pid;
    return nextSyntheticPid_++;
}

void X11Desk::manage(xcb_window_t window, bool iconic) {
    xcb_connection_t* c = x_->raw();
    auto attrs = xcb_get_window_attributes(c, window);
    auto geometry = xcb_get_geometry(c, window);
    auto wmClass = x_->askProperty(window, XCB_ATOM_WM_CLASS, 256);
    auto netName = x_->askProperty(window, x_->atom("_NET_WM_NAME"), 1024);
    auto name = x_->askProperty(window, XCB_ATOM_WM_NAME, 1024);
    auto hints = x_->askProperty(window, XCB_ATOM_WM_NORMAL_HINTS, 32);
    auto types = x_->askProperty(window, x_->atom("_NET_WM_WINDOW_TYPE"), 32);
    auto transient = x_->askProperty(window, XCB_ATOM_WM_TRANSIENT_FOR, 1);
    auto state = x_->askProperty(window, x_->atom("_NET_WM_STATE"), 32);
    auto protocols = x_->askProperty(window, x_->atom("WM_PROTOCOLS"), 32);
    auto netPid = x_->askProperty(window, x_->atom("_NET_WM_PID"), 1);
    auto strutPartial = x_->askProperty(window, x_->atom("_NET_WM_STRUT_PARTIAL"), 12);
    auto strut = x_->askProperty(window, x_->atom("_NET_WM_STRUT"), 4);
    auto wmHints = x_->askProperty(window, XCB_ATOM_WM_HINTS, 9);

    auto* a = xcb_get_window_attributes_reply(c, attrs, nullptr);
    auto* g = xcb_get_geometry_reply(c, geometry, nullptr);
    auto classProp = x_->answer(wmClass);
    auto netNameProp = x_->answer(netName);
    auto nameProp = x_->answer(name);
    auto hintsProp = x_->answer(hints);
    auto typesProp = x_->answer(types);
    auto transientProp = x_->answer(transient);
    auto stateProp = x_->answer(state);
    auto protocolsProp = x_->answer(protocols);
    auto pidProp = x_->answer(netPid);
    auto strutPartialProp = x_->answer(strutPartial);
    auto strutProp = x_->answer(strut);
    auto wmHintsProp = x_->answer(wmHints);
    bool overrideRedirect = !a || a->override_redirect;
    std::free(a);
    if (overrideRedirect || !g) {
        std::free(g);
        return;  // gone already, or a pop-up that manages itself
    }

    Client client;
    client.window = window;
    client.frame = CGRect(g->x, g->y, g->width, g->height);
    client.frameRequest = geometry.sequence;
    std::free(g);
    auto hintWords = hintsProp ? hintsProp->words() : std::vector<uint32_t>{};
    client.hints = x11::SizeHints::fromWords(hintWords.data(), hintWords.size());
    std::vector<std::string> typeNames;
    if (typesProp)
        for (auto atom : typesProp->words()) typeNames.push_back(x_->atomName(atom));
    auto transientWords = transientProp ? transientProp->words() : std::vector<uint32_t>{};
    client.transientFor = transientWords.empty() ? 0 : transientWords[0];
    client.kind = x11::WindowKind::classify(typeNames, client.transientFor != 0);
    std::vector<std::string> stateNames;
    if (stateProp)
        for (auto atom : stateProp->words()) stateNames.push_back(x_->atomName(atom));
    client.state = x11::NetWmState::fromNames(stateNames);
    client.urgent = x11::X11Attention::urgentHint(wmHintsProp);
    client.state.demandsAttention |= client.urgent;
    // Iconic without _NET_WM_STATE_HIDDEN: it was on a desktop not shown, not minimised. It is shown
    // again, and the window manager puts it back on its workspace.
    if (iconic && !client.state.hidden) iconic = false;
    if (protocolsProp)
        for (auto atom : protocolsProp->words()) {
            client.takeFocus |= atom == x_->atom("WM_TAKE_FOCUS");
            client.deleteWindow |= atom == x_->atom("WM_DELETE_WINDOW");
            client.ping |= atom == x_->atom("_NET_WM_PING");
        }
    client.title = netNameProp && !netNameProp->bytes.empty() ? netNameProp->bytes : nameProp ? nameProp->bytes : "";
    std::string appName;
    if (classProp) {
        auto parts = classProp->strings();
        appName = parts.size() >= 2 ? parts[1] : parts.empty() ? "" : parts[0];
    }

    if (!client.kind.managed) {
        // Docks and desktops place themselves; a dock's struts narrow the visible frames.
        if (client.kind.dock) {
            auto& s = strutPartialProp ? strutPartialProp : strutProp;
            auto words = s ? s->words() : std::vector<uint32_t>{};
            uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
            std::lock_guard lock(mutex_);
            area_.struts[window] = x11::Strut::fromWords(words.data(), words.size());
            scheduleDisplayRefresh();
        }
        xcb_map_window(c, window);
        return;
    }
    client.pid = pidOf(window, pidProp);

    uint32_t mask = kClientEvents;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    uint32_t noBorder = 0;
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_BORDER_WIDTH, &noBorder);
    x_->setWords(window, x_->atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, {0, 0, 0, 0});

    Outbox out;
    {
        std::lock_guard lock(mutex_);
        if (clients_.count(window)) return;
        // A dialog opens centred on the window it belongs to; every float opens whole inside the
        // visible frame of its display (a dialog larger than its parent's place would run off it).
        if (client.kind.floats && !client.state.fullScreen) {
            CGRect want = client.frame;
            if (Client* parent = client.transientFor ? clientLocked(client.transientFor) : nullptr)
                want.origin = {std::round(parent->frame.midX() - want.width() / 2),
                               std::round(parent->frame.midY() - want.height() / 2)};
            want = area_.onScreen(want);
            if (want.origin != client.frame.origin) {
                client.frame.origin = want.origin;
                uint32_t xy[2] = {uint32_t(int32_t(client.frame.minX())), uint32_t(int32_t(client.frame.minY()))};
                client.frameRequest = xcb_configure_window(c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, xy).sequence;
            }
        }
        bool launched = !apps_.count(client.pid);
        if (launched) {
            App app;
            app.pid = client.pid;
            app.name = appName;
            apps_[client.pid] = app;
            launchOrder_.push_back(client.pid);
        }
        Client& stored = clients_[window] = client;
        order_.insert(order_.begin(), window);
        if (launched) out.workspace.push_back(Notification(NSWorkspaceDidLaunchApplicationNotification, nullptr, runningLocked(client.pid)));
        out.events.push_back({WindowEvent::Kind::appeared, window, client.pid});
        // A window made larger than its display (or asking so in its hints) is cut to it.
        if (!stored.state.fullScreen) configureLocked(stored, stored.frame, out);
        if (iconic) {
            // Adopted as the manager before left it: minimised, unmapped, without the focus.
            stored.minimized = true;
            stored.state.hidden = true;
            out.events.push_back({WindowEvent::Kind::minimised, window, client.pid});
        } else {
            xcb_map_window(c, window);
        }
        writeStateLocked(stored);
        if (stored.state.fullScreen) {
            stored.state.fullScreen = false;
            fullScreenLocked(stored, true, out);
        }
        restackLocked();
        if (!iconic) focusLocked(window, out);
        out.clientList = true;
    }
    send(out);
}

void X11Desk::unmanageLocked(xcb_window_t window, Outbox& out) {
    auto it = clients_.find(window);
    if (it == clients_.end()) return;
    Client gone = it->second;
    clients_.erase(it);
    order_.erase(std::remove(order_.begin(), order_.end(), window), order_.end());
    attention_.forget(window);
    // A withdrawn window (still there) is told it is withdrawn.
    x_->setWords(window, x_->atom("WM_STATE"), x_->atom("WM_STATE"), {uint32_t(IcccmState::withdrawn), 0});
    out.events.push_back({WindowEvent::Kind::gone, window, gone.pid});
    out.clientList = true;
    auto app = apps_.find(gone.pid);
    if (app != apps_.end()) {
        if (app->second.focusedWindow == window) app->second.focusedWindow.reset();
        if (app->second.mainWindow == window) app->second.mainWindow.reset();
    }
    if (appWindowsLocked(gone.pid).empty() && app != apps_.end()) {
        // The application's last window: X knows no process apart from its windows.
        auto running = std::make_shared<NSRunningApplication>(*runningLocked(gone.pid));
        running->isTerminated = true;
        apps_.erase(app);
        launchOrder_.erase(std::remove(launchOrder_.begin(), launchOrder_.end(), gone.pid), launchOrder_.end());
        out.workspace.push_back(Notification(NSWorkspaceDidTerminateApplicationNotification, nullptr, running));
        if (frontmost_ == gone.pid) frontmost_.reset();
    }
    // The focus goes to the next window in the stacking order, unless the program's own window has it.
    if (!selfFrontmostLocked() && (!frontmost_ || !apps_.count(*frontmost_) || !apps_[*frontmost_].focusedWindow)) {
        for (auto w : order_)
            if (!clients_.at(w).minimized) {
                focusLocked(w, out);
                break;
            }
    }
}

void X11Desk::send(Outbox& out) {
    if (out.clientList) {
        std::lock_guard lock(mutex_);
        publishClientListLocked();
    }
    x_->flush();
    // The window manager hears the events; Accessibility observers, the notes that tell them.
    std::vector<AXNotifier::Note> notes;
    for (const auto& event : out.events)
        for (auto& note : AccessibilityNotes::of(event)) notes.push_back(std::move(note));
    if (out.showingDesktop)
        out.events.push_back(WindowEvent{WindowEvent::Kind::showingDesktop, 0, 0, *out.showingDesktop ? 1 : 0});
    windowEvents_.publish(std::move(out.events));
    for (const auto& note : notes) notifier_.post(note);
    // Workspace notices reach their observers on the main loop, as the system posts them.
    for (auto& note : out.workspace) workspaceCenter_.post(note);
    out = Outbox{};
}

void X11Desk::publishClientListLocked() {
    std::vector<uint32_t> mapping(order_.rbegin(), order_.rend());  // the stacking list runs bottom to top
    std::vector<uint32_t> byAge;
    for (auto& [w, c] : clients_) byAge.push_back(w);
    x_->setWords(x_->root(), x_->atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, byAge);
    x_->setWords(x_->root(), x_->atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, mapping);
}

void X11Desk::restackLocked() {
    restackWanted_ = batching_;
    if (batching_) return;
    std::stable_sort(order_.begin(), order_.end(), [&](xcb_window_t a, xcb_window_t b) {
        return x11::X11Layers::level(clients_.at(a), clients_) > x11::X11Layers::level(clients_.at(b), clients_);
    });
    // Bottom to top, each above the one before; own windows of higher levels restack themselves.
    xcb_window_t below = XCB_NONE;
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        if (below == XCB_NONE) {
            uint32_t mode = XCB_STACK_MODE_BELOW;
            xcb_configure_window(x_->raw(), *it, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        } else {
            uint32_t values[2] = {below, XCB_STACK_MODE_ABOVE};
            xcb_configure_window(x_->raw(), *it, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        }
        below = *it;
    }
    publishClientListLocked();
    main_.post([weak = weak_from_this()] {
        auto d = weak.lock();
        if (d && d->own_.restacked) d->own_.restacked();
    });
}

void X11Desk::focusLocked(xcb_window_t window, Outbox& out) {
    Client* c = clientLocked(window);
    if (!c) return;
    // A client taking the focus (activated, opened, brought back) ends Show Desktop, as pagers expect.
    if (desktops_.showing()) showDesktopLocked(false, out);
    auto& app = apps_[c->pid];
    if (c->takeFocus)
        x_->sendMessage(window, x_->atom("WM_PROTOCOLS"), {x_->atom("WM_TAKE_FOCUS"), XCB_CURRENT_TIME});
    xcb_set_input_focus(x_->raw(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    x_->setWords(x_->root(), x_->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, {window});
    keysAtLocked(window);
    attentionLocked(*c, false, out);
    bool changedWindow = app.focusedWindow != window;
    app.focusedWindow = window;
    app.mainWindow = window;
    if (changedWindow) {
        out.events.push_back({WindowEvent::Kind::focused, window, c->pid});
    }
    if (frontmost_ != c->pid) {
        frontmost_ = c->pid;
        out.events.push_back({WindowEvent::Kind::activated, 0, c->pid});
        out.workspace.push_back(Notification(NSWorkspaceDidActivateApplicationNotification, nullptr, runningLocked(c->pid)));
    }
}

void X11Desk::configureLocked(Client& c, CGRect frame, Outbox& out) {
    frame = CGRect(std::round(frame.minX()), std::round(frame.minY()), std::round(frame.width()), std::round(frame.height()));
    if (!c.state.fullScreen) frame = area_.bounded(frame);
    if (frame == c.frame) return;
    uint32_t values[4] = {uint32_t(int32_t(frame.minX())), uint32_t(int32_t(frame.minY())),
                          uint32_t(std::max(1.0, frame.width())), uint32_t(std::max(1.0, frame.height()))};
    c.frameRequest = xcb_configure_window(x_->raw(), c.window,
                                          XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                              XCB_CONFIG_WINDOW_HEIGHT,
                                          values)
                         .sequence;
    if (frame.size != c.frame.size) out.events.push_back({WindowEvent::Kind::resized, c.window, c.pid});
    if (frame.origin != c.frame.origin) out.events.push_back({WindowEvent::Kind::moved, c.window, c.pid});
    c.frame = frame;
}

void X11Desk::minimizeLocked(Client& c, bool minimized, Outbox& out) {
    if (c.minimized == minimized) return;
    c.minimized = minimized;
    c.state.hidden = minimized;
    // A client of a desktop not shown, or under Show Desktop, is unmapped already, and stays so.
    if (minimized && !c.offDesktop && !desktops_.showing()) {
        ++c.expectedUnmaps;
        xcb_unmap_window(x_->raw(), c.window);
    } else if (mappedLocked(c)) {
        xcb_map_window(x_->raw(), c.window);
    }
    writeStateLocked(c);
    out.events.push_back({minimized ? WindowEvent::Kind::minimised : WindowEvent::Kind::restored, c.window, c.pid});
    if (!minimized) focusLocked(c.window, out);
}

void X11Desk::fullScreenLocked(Client& c, bool fullScreen, Outbox& out) {
    if (c.state.fullScreen == fullScreen) return;
    c.state.fullScreen = fullScreen;
    if (fullScreen) {
        c.frameBeforeFullScreen = c.frame;
        configureLocked(c, area_.monitorFrame(c.frame), out);
    } else if (c.frameBeforeFullScreen) {
        configureLocked(c, *c.frameBeforeFullScreen, out);
        c.frameBeforeFullScreen.reset();
    }
    writeStateLocked(c);
    restackLocked();
}

void X11Desk::closeLocked(Client& c) {
    if (c.deleteWindow) {
        x_->sendMessage(c.window, x_->atom("WM_PROTOCOLS"), {x_->atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME});
        if (c.closeAskedAt == 0) c.closeAskedAt = monotonicSeconds();
    } else {
        xcb_kill_client(x_->raw(), c.window);
    }
}

bool X11Desk::endClient(uint32_t window) {
    {
        std::lock_guard lock(mutex_);
        if (!clientLocked(window)) return false;
    }
    xcb_kill_client(x_->raw(), window);
    x_->flush();
    return true;
}

void X11Desk::writeStateLocked(const Client& c) {
    IcccmState s = mappedLocked(c) ? IcccmState::normal : IcccmState::iconic;
    x_->setWords(c.window, x_->atom("WM_STATE"), x_->atom("WM_STATE"), {uint32_t(s), XCB_NONE});
    std::vector<uint32_t> atoms;
    for (auto& name : c.state.names()) atoms.push_back(x_->atom(name));
    x_->setWords(c.window, x_->atom("_NET_WM_STATE"), XCB_ATOM_ATOM, atoms);
}

void X11Desk::refreshTitle(xcb_window_t window) {
    {
        std::lock_guard lock(mutex_);
        if (!clients_.count(window)) return;
    }
    auto net = x_->askProperty(window, x_->atom("_NET_WM_NAME"), 1024);
    auto plain = x_->askProperty(window, XCB_ATOM_WM_NAME, 1024);
    auto netProp = x_->answer(net);
    auto plainProp = x_->answer(plain);
    std::string title = netProp && !netProp->bytes.empty() ? netProp->bytes : plainProp ? plainProp->bytes : "";
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        Client* c = clientLocked(window);
        // Clients often set both names: one note for one change of the title a person sees.
        if (!c || c->title == title) return;
        c->title = title;
        out.events.push_back({WindowEvent::Kind::retitled, window, c->pid});
    }
    send(out);
}

void X11Desk::refreshHints(xcb_window_t window) {
    auto prop = x_->property(window, XCB_ATOM_WM_NORMAL_HINTS, 32);
    auto words = prop ? prop->words() : std::vector<uint32_t>{};
    std::lock_guard lock(mutex_);
    if (Client* c = clientLocked(window)) c->hints = x11::SizeHints::fromWords(words.data(), words.size());
}

void X11Desk::configureRequest(const xcb_configure_request_event_t& e) {
    ConfigureRequest request;
    if (e.value_mask & XCB_CONFIG_WINDOW_X) request.x = e.x;
    if (e.value_mask & XCB_CONFIG_WINDOW_Y) request.y = e.y;
    if (e.value_mask & XCB_CONFIG_WINDOW_WIDTH) request.width = e.width;
    if (e.value_mask & XCB_CONFIG_WINDOW_HEIGHT) request.height = e.height;
    Outbox out;
    std::unique_lock lock(mutex_);
    Client* c = clientLocked(e.window);
    ClientPlacement placement;
    CGRect current(e.x, e.y, e.width, e.height);
    x11::SizeHints hints;
    if (c) {
        placement = {true, c->placed, c->kind.floats, c->state.fullScreen};
        current = c->frame;
        hints = c->hints;
    }
    auto decision = x11::decideConfigure(placement, current, request, hints);
    if (!c) {
        // Not ours (yet): the request goes through as asked, stacking included.
        uint32_t values[7];
        int n = 0;
        uint16_t mask = 0;
        auto put = [&](uint16_t bit, uint32_t v) {
            if (e.value_mask & bit) {
                mask |= bit;
                values[n++] = v;
            }
        };
        put(XCB_CONFIG_WINDOW_X, uint32_t(int32_t(e.x)));
        put(XCB_CONFIG_WINDOW_Y, uint32_t(int32_t(e.y)));
        put(XCB_CONFIG_WINDOW_WIDTH, e.width);
        put(XCB_CONFIG_WINDOW_HEIGHT, e.height);
        put(XCB_CONFIG_WINDOW_BORDER_WIDTH, e.border_width);
        put(XCB_CONFIG_WINDOW_SIBLING, e.sibling);
        put(XCB_CONFIG_WINDOW_STACK_MODE, e.stack_mode);
        xcb_configure_window(x_->raw(), e.window, mask, values);
        return;
    }
    if (decision.grant) {
        configureLocked(*c, decision.frame, out);
    } else {
        // The client is told where its window stays (ICCCM): a synthetic ConfigureNotify.
        xcb_configure_notify_event_t n;
        std::memset(&n, 0, sizeof n);
        n.response_type = XCB_CONFIGURE_NOTIFY;
        n.event = e.window;
        n.window = e.window;
        n.x = int16_t(c->frame.minX());
        n.y = int16_t(c->frame.minY());
        n.width = uint16_t(c->frame.width());
        n.height = uint16_t(c->frame.height());
        xcb_send_event(x_->raw(), 0, e.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&n));
    }
    lock.unlock();
    send(out);
}

void X11Desk::clientMessage(const xcb_client_message_event_t& e) {
    if (desktops_.message(
            e,
            [this](xcb_window_t window) -> std::optional<pid_t> {
                std::lock_guard lock(mutex_);
                Client* c = clientLocked(window);
                return c ? std::optional<pid_t>(c->pid) : std::nullopt;
            },
            [this](const WindowEvent& event) { windowEvents_.publish({event}); }))
        return;
    if (e.type == x_->atom("_NET_SHOWING_DESKTOP")) {
        Outbox out;
        {
            std::lock_guard lock(mutex_);
            showDesktopLocked(e.data.data32[0] != 0, out);
        }
        send(out);
        return;
    }
    if (e.type == x_->atom("_NET_WM_MOVERESIZE")) return pointerDrag_.message(e);
    const uint32_t* d = e.data.data32;
    Outbox out;
    std::unique_lock lock(mutex_);
    if (e.type == x_->atom("WM_PROTOCOLS") && d[0] == x_->atom("_NET_WM_PING") && e.window == x_->root()) {
        // A ping's answer comes back to the root with the client's window in data[2].
        if (Client* c = clientLocked(d[2])) {
            c->pingSentAt = 0;
            c->hung = false;
        }
        return;
    }
    if (e.type == x_->atom("_NET_REQUEST_FRAME_EXTENTS")) {
        x_->setWords(e.window, x_->atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, {0, 0, 0, 0});
        return;
    }
    Client* c = clientLocked(e.window);
    if (!c) return;
    if (e.type == x_->atom("_NET_ACTIVE_WINDOW")) {
        if (c->minimized) minimizeLocked(*c, false, out);
        order_.erase(std::remove(order_.begin(), order_.end(), c->window), order_.end());
        order_.insert(order_.begin(), c->window);
        restackLocked();
        focusLocked(c->window, out);
    } else if (e.type == x_->atom("_NET_WM_STATE")) {
        // data: action (0 remove, 1 add, 2 toggle), first property, second property.
        for (uint32_t atom : {d[1], d[2]}) {
            if (atom == XCB_NONE) continue;
            auto want = [&](bool now) { return d[0] == 2 ? !now : d[0] == 1; };
            if (atom == x_->atom("_NET_WM_STATE_FULLSCREEN")) fullScreenLocked(*c, want(c->state.fullScreen), out);
            else if (atom == x_->atom("_NET_WM_STATE_HIDDEN")) minimizeLocked(*c, want(c->minimized), out);
            else if (atom == x_->atom("_NET_WM_STATE_DEMANDS_ATTENTION"))
                attentionLocked(*c, want(c->state.demandsAttention), out);
            else if (atom == x_->atom("_NET_WM_STATE_ABOVE") && c->state.above != want(c->state.above)) {
                c->state.above = !c->state.above;
                writeStateLocked(*c);
                restackLocked();
            }
        }
    } else if (e.type == x_->atom("_NET_CLOSE_WINDOW")) {
        closeLocked(*c);
    } else if (e.type == x_->atom("WM_CHANGE_STATE") && d[0] == uint32_t(IcccmState::iconic)) {
        minimizeLocked(*c, true, out);
    } else if (e.type == x_->atom("_NET_MOVERESIZE_WINDOW")) {
        // data: gravity and flags (bits 8–11: x, y, width, height present), then the values.
        ConfigureRequest request;
        uint32_t flags = d[0];
        if (flags & (1 << 8)) request.x = int32_t(d[1]);
        if (flags & (1 << 9)) request.y = int32_t(d[2]);
        if (flags & (1 << 10)) request.width = d[3];
        if (flags & (1 << 11)) request.height = d[4];
        ClientPlacement placement{true, c->placed, c->kind.floats, c->state.fullScreen};
        auto decision = x11::decideConfigure(placement, c->frame, request, c->hints);
        if (decision.grant) configureLocked(*c, decision.frame, out);
    }
    lock.unlock();
    send(out);
}

void X11Desk::pingClients() {
    double now = monotonicSeconds();
    std::vector<std::pair<uint32_t, std::string>> ignoredCloses;
    {
        std::lock_guard lock(mutex_);
        for (auto& [w, c] : clients_) {
            // Asked to close and still here: the user is offered to end it, once per close asked.
            if (c.closeAskedAt > 0 && now - c.closeAskedAt >= kCloseTimeout) {
                c.closeAskedAt = 0;
                ignoredCloses.emplace_back(w, c.title);
            }
            if (!c.ping) continue;
            // Unanswered for two rounds: the client has stopped reading its events.
            if (c.pingSentAt > 0 && now - c.pingSentAt >= 2 * pingInterval_ - 0.05) {
                c.hung = true;
                continue;  // one ping at a time; its late answer clears the mark
            }
            if (c.pingSentAt == 0) {
                c.pingSentAt = now;
                x_->sendMessage(w, x_->atom("WM_PROTOCOLS"), {x_->atom("_NET_WM_PING"), XCB_CURRENT_TIME, w});
            }
        }
    }
    x_->flush();
    if (closeIgnored_)
        for (auto& [window, title] : ignoredCloses) closeIgnored_(window, title);
}

X11Desk::Client* X11Desk::clientLocked(uint32_t window) {
    auto it = clients_.find(window);
    return it == clients_.end() ? nullptr : &it->second;
}

std::vector<uint32_t> X11Desk::appWindowsLocked(pid_t pid) const {
    std::vector<uint32_t> out;
    for (auto w : order_)
        if (clients_.at(w).pid == pid) out.push_back(w);
    return out;
}

NSRunningApplicationRef X11Desk::runningLocked(pid_t pid) const {
    auto it = apps_.find(pid);
    if (it == apps_.end()) {
        // The program itself is no client's application, but comes forward when its own window has the keys.
        if (pid != getpid()) return nullptr;
        auto self = std::make_shared<NSRunningApplication>();
        self->processIdentifier = pid;
        self->isActive = frontmost_ == pid;
        return self;
    }
    auto r = std::make_shared<NSRunningApplication>();
    r->processIdentifier = pid;
    if (!it->second.name.empty()) {
        r->bundleIdentifier = it->second.name;
        r->localizedName = it->second.name;
    }
    r->isHidden = it->second.hidden;
    r->isActive = frontmost_ == pid;
    return r;
}

std::vector<X11Desk::ClientInfo> X11Desk::clients() const {
    std::lock_guard lock(mutex_);
    std::vector<ClientInfo> out;
    for (auto w : order_) {
        const Client& c = clients_.at(w);
        auto app = apps_.find(c.pid);
        out.push_back({w, c.pid, app == apps_.end() ? "" : app->second.name, c.title, pixels_.points(c.frame), c.minimized,
                       c.state.fullScreen, c.hung});
    }
    return out;
}

// One of the program's own windows took the keys: the program comes forward (see the header).
void X11Desk::ownWindowTookKeys() {
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        if (stopped_ || selfFrontmostLocked()) return;
        frontmost_ = getpid();
        keysAtLocked(0);
        // Activation notices name the application that came forward; the program is not among the
        // clients, so its own record is made here.
        auto self = std::make_shared<NSRunningApplication>();
        self->processIdentifier = getpid();
        self->isActive = true;
        out.workspace.push_back(Notification(NSWorkspaceDidActivateApplicationNotification, nullptr, self));
    }
    send(out);
}

// The displays' changes (which come as the root's ConfigureNotify and as RandR notices, often several
// for one change) are coalesced to one screen-parameters notice per turn of the main loop.
void X11Desk::refreshDisplays(bool notify) {
    std::vector<x11::Monitor> found = monitors_.read();
    {
        std::lock_guard lock(mutex_);
        area_.monitors = std::move(found);
        // The work area of the primary display, for other programs that place their windows.
        const CGRect shown = area_.visibleFrame(area_.monitors.front());
        x_->setWords(x_->root(), x_->atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL,
                     {uint32_t(shown.minX()), uint32_t(shown.minY()), uint32_t(shown.width()), uint32_t(shown.height())});
    }
    x_->flush();
    if (notify) {
        windowEvents_.publish({}, true);
        NotificationCenter::defaultCenter().post(NSApplicationDidChangeScreenParametersNotification);
    }
}

void X11Desk::scheduleDisplayRefresh() {
    if (displayRefreshPosted_) return;
    displayRefreshPosted_ = true;
    std::weak_ptr<X11Desk> weak = weak_from_this();
    main_.post([weak] {
        auto d = weak.lock();
        if (!d) return;
        d->displayRefreshPosted_ = false;
        d->refreshDisplays(true);
    });
}

void X11Desk::followResources() {
    const double scale = settings_.resourceScale();
    {
        std::lock_guard lock(mutex_);
        if (scale == pixels_.scale) return;
        pixels_.scale = scale;
    }
    SystemLog::info("the display's resolution changed: " + std::to_string(scale) + " pixels a point");
    if (tapRouter_) tapRouter_->setPixels(pixels_);
    // The pointer's place and the displays are in points: both are read again.
    pointerMoved_ = true;
    if (own_.rescaled) own_.rescaled();
    scheduleDisplayRefresh();
}

// A client's urgency, read again when its WM_HINTS change.
void X11Desk::refreshUrgency(xcb_window_t window) {
    {
        std::lock_guard lock(mutex_);
        if (!clients_.count(window)) return;
    }
    const bool urgent = x11::X11Attention::urgentHint(x_->property(window, XCB_ATOM_WM_HINTS, 9));
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        Client* c = clientLocked(window);
        if (!c) return;
        // Read when the notice is handled, the hints may have changed again since: each write that
        // carries the flag asks, and a write without it takes back what the flag asked.
        const bool was = c->urgent;
        c->urgent = urgent;
        if (urgent || was) attentionLocked(*c, urgent, out);
    }
    send(out);
}

}  // namespace vorn
