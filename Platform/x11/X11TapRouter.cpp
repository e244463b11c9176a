#include "Platform/x11/X11TapRouter.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>

#include "Platform/desk/SystemDefinedEvent.h"
#include "Platform/desk/TapChain.h"
#include "Platform/x11/KeySyms.h"

namespace vorn::x11 {

namespace {

constexpr CGEventMask kPressMask = CGEventMaskBit(kCGEventLeftMouseDown) | CGEventMaskBit(kCGEventRightMouseDown) |
                                   CGEventMaskBit(kCGEventOtherMouseDown);
constexpr CGEventMask kKeyMask =
    CGEventMaskBit(kCGEventKeyDown) | CGEventMaskBit(kCGEventKeyUp) | CGEventMaskBit(kCGEventFlagsChanged);
constexpr CGEventMask kSoundKeyMask = CGEventMaskBit(kCGEventSystemDefined);
constexpr uint16_t kGrabbedPointerEvents =
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_MOTION;

// The sound keys and the auxiliary key types the Mac gives them (sound up, sound down, mute).
struct SoundKey {
    uint32_t keysym;
    int64_t type;
};
constexpr SoundKey kSoundKeys[] = {{0x1008ff13, 0}, {0x1008ff11, 1}, {0x1008ff12, 7}};
// Retrying a keyboard grab that another grab holds (a hot key's chord still down) this often.
constexpr int kGrabRetryMs = 20;

CGMouseButton mouseButton(uint8_t detail) {
    return detail == 1 ? kCGMouseButtonLeft : detail == 3 ? kCGMouseButtonRight : kCGMouseButtonCenter;
}

CGEventType pressType(uint8_t detail, bool down) {
    if (detail == 1) return down ? kCGEventLeftMouseDown : kCGEventLeftMouseUp;
    if (detail == 3) return down ? kCGEventRightMouseDown : kCGEventRightMouseUp;
    return down ? kCGEventOtherMouseDown : kCGEventOtherMouseUp;
}

CGEventType dragType(uint16_t state) {
    if (state & XCB_BUTTON_MASK_1) return kCGEventLeftMouseDragged;
    if (state & XCB_BUTTON_MASK_3) return kCGEventRightMouseDragged;
    return kCGEventOtherMouseDragged;
}

}  // namespace

X11TapRouter::X11TapRouter(std::unique_ptr<X11Connection> connection, Hooks hooks)
    : x_(std::move(connection)), hooks_(std::move(hooks)), scale_(hooks_.pixels.scale) {}

Result<std::unique_ptr<X11TapRouter>, std::string> X11TapRouter::start(const std::string& display, Hooks hooks) {
    auto connection = X11Connection::open(display);
    if (!connection) return unexpected(connection.error());
    std::unique_ptr<X11TapRouter> router(new X11TapRouter(std::move(*connection), std::move(hooks)));
    router->wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (router->wake_ < 0) return unexpected(std::string("no event descriptor for the tap router"));
    router->keySymbols_ = xcb_key_symbols_alloc(router->x_->raw());
    X11TapRouter* r = router.get();
    router->thread_ = std::thread([r] {
        pthread_setname_np(pthread_self(), "vorn.x11.taps");
        r->run();
    });
    return router;
}

X11TapRouter::~X11TapRouter() {
    stopping_ = true;
    refresh();
    if (thread_.joinable()) thread_.join();
    if (keySymbols_) xcb_key_symbols_free(keySymbols_);
    if (wake_ >= 0) close(wake_);
}

void X11TapRouter::refresh() {
    uint64_t one = 1;
    if (wake_ >= 0) (void)!write(wake_, &one, sizeof one);
}

void X11TapRouter::run() {
    applyGrabs();
    while (!stopping_) {
        pollfd fds[2] = {{x_->fd(), POLLIN, 0}, {wake_, POLLIN, 0}};
        // A keyboard grab another grab refused is tried again soon.
        bool retry = keyboardWanted_ && !keyboardHeld_;
        int ready = poll(fds, 2, retry ? kGrabRetryMs : -1);
        if (stopping_) break;
        if (ready < 0) continue;
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            (void)!read(wake_, &count, sizeof count);
        }
        applyGrabs();
        answerProbes();
        takeDrags();
        while (xcb_generic_event_t* e = xcb_poll_for_event(x_->raw())) {
            handle(e);
            std::free(e);
        }
        x_->flush();
        if (x_->broken()) break;  // the server went away
    }
    if (heldDrag_) endHeldDrag(true);
    // A frozen press is never left behind.
    xcb_allow_events(x_->raw(), XCB_ALLOW_ASYNC_POINTER, XCB_CURRENT_TIME);
    xcb_allow_events(x_->raw(), XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
    xcb_ungrab_button(x_->raw(), XCB_BUTTON_INDEX_ANY, x_->root(), XCB_MOD_MASK_ANY);
    if (keyboardHeld_) xcb_ungrab_keyboard(x_->raw(), XCB_CURRENT_TIME);
    for (auto code : soundCodes_) xcb_ungrab_key(x_->raw(), code, x_->root(), XCB_MOD_MASK_ANY);
    std::free(xcb_get_input_focus_reply(x_->raw(), xcb_get_input_focus(x_->raw()), nullptr));
}

void X11TapRouter::probeKeyboard(std::function<void(bool elsewhere)> answer) {
    {
        std::lock_guard lock(probesMutex_);
        probes_.push_back(std::move(answer));
    }
    refresh();
}

void X11TapRouter::answerProbes() {
    std::vector<std::function<void(bool)>> probes;
    {
        std::lock_guard lock(probesMutex_);
        probes.swap(probes_);
    }
    if (probes.empty()) return;
    bool elsewhere = false;
    // Under a grab of its own the connection could only take that grab over: nobody else holds it.
    // The grab is taken on the window that has the focus, so no focus event tells anybody of it; with
    // the focus on no window (PointerRoot, None) nothing is asked.
    xcb_connection_t* c = x_->raw();
    auto* focus = keyboardHeld_ || soundKeyDown_ ? nullptr : xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t window = focus && focus->focus > XCB_INPUT_FOCUS_POINTER_ROOT ? focus->focus : XCB_NONE;
    std::free(focus);
    if (window != XCB_NONE) {
        auto* reply = xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        const uint8_t status = reply ? reply->status : uint8_t(XCB_GRAB_STATUS_NOT_VIEWABLE);
        std::free(reply);
        if (status == XCB_GRAB_STATUS_SUCCESS) xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        x_->flush();
        elsewhere = status == XCB_GRAB_STATUS_ALREADY_GRABBED || status == XCB_GRAB_STATUS_FROZEN;
    }
    for (auto& answer : probes) answer(elsewhere);
}

std::vector<std::shared_ptr<EventTap>> X11TapRouter::chain() const {
    std::vector<std::shared_ptr<EventTap>> active;
    for (auto& tap : hooks_.taps())
        if (tap->valid && !tap->listenOnly) active.push_back(tap);
    return active;
}

bool X11TapRouter::runChain(CGEventRef& event) { return TapChain::run(chain(), event, timeout_.load()); }

std::vector<xcb_keycode_t> X11TapRouter::keycodes(uint32_t keysym) {
    std::vector<xcb_keycode_t> codes;
    if (xcb_keycode_t* found = xcb_key_symbols_get_keycode(keySymbols_, keysym)) {
        for (xcb_keycode_t* k = found; *k != XCB_NO_SYMBOL; ++k) codes.push_back(*k);
        std::free(found);
    }
    return codes;
}

// Grabs what the taps want now. A tap that exists wants its presses even while disabled: the press
// then passes at once, and the grab does not come and go with every enable.
void X11TapRouter::applyGrabs() {
    bool presses = false, sound = false, keyboard = false;
    for (auto& tap : chain()) {
        presses |= (tap->mask & kPressMask) != 0;
        sound |= (tap->mask & kSoundKeyMask) != 0;
        keyboard |= tap->enabled && (tap->mask & kKeyMask) && !(tap->mask & ~kKeyMask);
    }
    xcb_connection_t* c = x_->raw();
    xcb_window_t root = x_->root();
    if (presses != buttonsGrabbed_) {
        for (uint8_t button : {1, 2, 3}) {
            if (presses)
                // The keyboard waits with the press: a key typed right after a click (a copy after a
                // selecting drag) comes after it, as one stream of events does on the Mac.
                xcb_grab_button(c, 0, root, kGrabbedPointerEvents, XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_SYNC, XCB_NONE,
                                XCB_NONE, button, XCB_MOD_MASK_ANY);
            else
                xcb_ungrab_button(c, button, root, XCB_MOD_MASK_ANY);
        }
        buttonsGrabbed_ = presses;
    }
    if (sound != soundKeysGrabbed_) {
        if (sound) {
            for (const SoundKey& k : kSoundKeys)
                for (auto code : keycodes(k.keysym)) {
                    // Another program holding a sound key keeps it; the others are still ours.
                    auto cookie = xcb_grab_key_checked(c, 0, root, XCB_MOD_MASK_ANY, code, XCB_GRAB_MODE_ASYNC,
                                                       XCB_GRAB_MODE_SYNC);
                    if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) std::free(error);
                    else soundCodes_.push_back(code);
                }
        } else {
            for (auto code : soundCodes_) xcb_ungrab_key(c, code, root, XCB_MOD_MASK_ANY);
            soundCodes_.clear();
        }
        soundKeysGrabbed_ = sound;
    }
    keyboardWanted_ = keyboard;
    if (keyboard && !keyboardHeld_) {
        auto* reply = xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        keyboardHeld_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        const bool refused = reply && (reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED || reply->status == XCB_GRAB_STATUS_FROZEN);
        std::free(reply);
        // Said once a refusal, not at every retry.
        if (refused && !keyboardRefused_ && hooks_.keyboardRefused) hooks_.keyboardRefused();
        keyboardRefused_ = refused;
    } else if (!keyboard && keyboardHeld_) {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        keyboardHeld_ = false;
    }
    x_->flush();
}

void X11TapRouter::holdDrag(HeldDrag drag) {
    {
        std::lock_guard lock(dragMutex_);
        askedDrags_.push_back(std::move(drag));
    }
    refresh();
}

void X11TapRouter::takeDrags() {
    std::vector<HeldDrag> asks;
    {
        std::lock_guard lock(dragMutex_);
        asks.swap(askedDrags_);
    }
    for (HeldDrag& ask : asks) {
        if (heldDrag_) {
            if (ask.ended) ask.ended(false);
        } else {
            takeDrag(std::move(ask));
        }
    }
}

void X11TapRouter::takeDrag(HeldDrag asked) {
    xcb_connection_t* c = x_->raw();
    // Held first, then asked whether the button is still down: a release after the grab comes here,
    // one before it shows in the answer.
    const uint16_t events = XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS;
    auto* grab = xcb_grab_pointer_reply(c, xcb_grab_pointer(c, 0, x_->root(), events, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                                            XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                                        nullptr);
    const bool held = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(grab);
    auto* pointer = held ? xcb_query_pointer_reply(c, xcb_query_pointer(c, x_->root()), nullptr) : nullptr;
    constexpr uint16_t kButtons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
    const uint16_t down = pointer ? pointer->mask & kButtons : 0;
    std::free(pointer);
    const uint16_t wanted = asked.button >= 1 && asked.button <= 3 ? uint16_t(XCB_BUTTON_MASK_1 << (asked.button - 1)) : kButtons;
    if (!(down & wanted)) {
        if (held) xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        x_->flush();
        if (asked.ended) asked.ended(false);
        return;
    }
    heldDrag_ = std::move(asked);
}

bool X11TapRouter::heldDragEvent(xcb_generic_event_t* event) {
    if (!heldDrag_) return false;
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MOTION_NOTIFY) {
        auto& e = *reinterpret_cast<xcb_motion_notify_event_t*>(event);
        // A step a tap swallowed does not move the window, as on the Mac.
        const bool passed = pointerFollowUp(dragType(e.state), reinterpret_cast<const xcb_button_press_event_t&>(e));
        if (passed && heldDrag_->step) heldDrag_->step(CGPoint{double(e.root_x), double(e.root_y)});
        return true;
    }
    if (type == XCB_BUTTON_PRESS) return true;  // another button while the drag lasts is nobody's
    if (type != XCB_BUTTON_RELEASE) return false;
    auto& e = *reinterpret_cast<xcb_button_release_event_t*>(event);
    const uint8_t button = heldDrag_->button;
    if (button != 0 && e.detail != button) return true;
    pointerFollowUp(pressType(e.detail, false), e);
    endHeldDrag(true);
    return true;
}

void X11TapRouter::endHeldDrag(bool held) {
    auto ended = std::move(heldDrag_->ended);
    heldDrag_.reset();
    xcb_ungrab_pointer(x_->raw(), XCB_CURRENT_TIME);
    x_->flush();
    if (ended) ended(held);
}

void X11TapRouter::handle(xcb_generic_event_t* event) {
    if (heldDragEvent(event)) return;
    switch (event->response_type & 0x7f) {
        case XCB_BUTTON_PRESS: {
            auto& e = *reinterpret_cast<xcb_button_press_event_t*>(event);
            if (clickSwallowed_) pointerFollowUp(pressType(e.detail, true), e);  // another button of that click
            else press(e);
            break;
        }
        case XCB_BUTTON_RELEASE: {
            auto& e = *reinterpret_cast<xcb_button_release_event_t*>(event);
            pointerFollowUp(pressType(e.detail, false), e);
            // The grab ends with the last button up (the state is from before this release).
            uint16_t still = e.state & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3) &
                             ~uint16_t(XCB_BUTTON_MASK_1 << (e.detail - 1));
            if (!still) clickSwallowed_ = false;
            break;
        }
        case XCB_MOTION_NOTIFY: {
            auto& e = *reinterpret_cast<xcb_motion_notify_event_t*>(event);
            pointerFollowUp(dragType(e.state), reinterpret_cast<const xcb_button_press_event_t&>(e));
            break;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            auto& e = *reinterpret_cast<xcb_key_press_event_t*>(event);
            bool down = (event->response_type & 0x7f) == XCB_KEY_PRESS;
            if (std::find(soundCodes_.begin(), soundCodes_.end(), e.detail) != soundCodes_.end()) soundKey(e, down);
            else key(e, down);
            break;
        }
        default: break;
    }
}

// A press frozen by the grab: the taps decide, then the server replays it or lets it go.
void X11TapRouter::press(const xcb_button_press_event_t& e) {
    CGPoint at = PixelScale{scale_.load()}.points(CGPoint{double(e.root_x), double(e.root_y)});
    CGEventRef event = CGEventCreateMouseEvent(pressType(e.detail, true), at, mouseButton(e.detail));
    CGEventSetFlags(event, flagsFromXModifiers(e.state));
    CGEventSetIntegerValueField(event, kCGMouseEventClickState, 1);
    if (e.child) CGEventSetIntegerValueField(event, kCGMouseEventWindowUnderMousePointer, e.child);
    bool passed = runChain(event);
    // A tap's changes cannot go with a replay: the server replays the press it froze.
    xcb_allow_events(x_->raw(), passed ? XCB_ALLOW_REPLAY_POINTER : XCB_ALLOW_ASYNC_POINTER, e.time);
    xcb_allow_events(x_->raw(), XCB_ALLOW_ASYNC_KEYBOARD, e.time);
    x_->flush();
    if (passed && hooks_.pressPassed) hooks_.pressPassed(e.child, at);
    clickSwallowed_ = !passed;
}

// The drags and the release of a swallowed click: they reach the taps only, whatever these answer.
bool X11TapRouter::pointerFollowUp(CGEventType type, const xcb_button_press_event_t& e) {
    CGEventRef event = CGEventCreateMouseEvent(type, PixelScale{scale_.load()}.points(CGPoint{double(e.root_x), double(e.root_y)}),
                                               mouseButton(e.detail));
    CGEventSetFlags(event, flagsFromXModifiers(e.state));
    return runChain(event);
}

// A key under the keyboard grab: the taps decide. A passed key is typed again once it is up, with
// the grab let go for it: a key still down on its device cannot be pressed again, and typing press
// and release together keeps them in order. Modifiers are not typed again; the ones a passed key
// was typed with are held around it when they are up by then.
void X11TapRouter::key(const xcb_key_press_event_t& e, bool down) {
    xcb_keysym_t keysym = xcb_key_symbols_get_keysym(keySymbols_, e.detail, 0);
    auto code = keyCodeForKeysym(keysym);
    if (!code) return;
    bool modifier = modifierFlagOfKey(*code) != 0;
    CGEventRef event;
    if (modifier) {
        event = CGEventCreate(kCGEventFlagsChanged);
        CGEventSetIntegerValueField(event, kCGKeyboardEventKeycode, *code);
    } else {
        event = CGEventCreateKeyboardEvent(*code, down);
    }
    CGEventSetFlags(event, flagsAfterKey(e.state, *code, down));
    bool passed = runChain(event);
    if (modifier) return;
    if (down) {
        if (passed) passedKeys_[e.detail] = CGEventGetFlags(event);
        return;
    }
    auto it = passedKeys_.find(e.detail);
    if (it == passedKeys_.end()) return;
    CGEventFlags flags = it->second;
    passedKeys_.erase(it);
    retype(e.detail, flags & ~flagsFromXModifiers(e.state));
}

void X11TapRouter::retype(xcb_keycode_t code, CGEventFlags extraModifiers) {
    static constexpr std::pair<CGEventFlags, uint32_t> kModifierKeys[] = {{kCGEventFlagMaskShift, 0xffe1},
                                                                          {kCGEventFlagMaskControl, 0xffe3},
                                                                          {kCGEventFlagMaskAlternate, 0xffe9},
                                                                          {kCGEventFlagMaskCommand, 0xffeb}};
    std::vector<xcb_keycode_t> modifiers;
    for (auto [flag, keysym] : kModifierKeys)
        if (extraModifiers & flag)
            if (auto codes = keycodes(keysym); !codes.empty()) modifiers.push_back(codes.front());
    xcb_connection_t* c = x_->raw();
    auto fake = [&](uint8_t type, xcb_keycode_t k) { xcb_test_fake_input(c, type, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0); };
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    for (auto m : modifiers) fake(XCB_KEY_PRESS, m);
    fake(XCB_KEY_PRESS, code);
    fake(XCB_KEY_RELEASE, code);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) fake(XCB_KEY_RELEASE, *it);
    auto* reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, x_->root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    keyboardHeld_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
}

// A sound key, frozen by its grab (its release comes under the grab its press made).
void X11TapRouter::soundKey(const xcb_key_press_event_t& e, bool down) {
    xcb_keysym_t keysym = xcb_key_symbols_get_keysym(keySymbols_, e.detail, 0);
    int64_t type = -1;
    for (const SoundKey& k : kSoundKeys)
        if (k.keysym == keysym) type = k.type;
    if (type < 0) return;
    soundKeyDown_ = down;
    int64_t data1 = type << 16 | int64_t(down ? 0x0A : 0x0B) << 8;
    CGEventRef event = CGEventCreateSystemDefined(NSEventSubtypeAuxiliaryControlButtons, data1, flagsFromXModifiers(e.state));
    bool passed = runChain(event);
    if (down) {
        xcb_allow_events(x_->raw(), passed ? XCB_ALLOW_REPLAY_KEYBOARD : XCB_ALLOW_ASYNC_KEYBOARD, e.time);
    }
    x_->flush();
}

}  // namespace vorn::x11
