// Input on the X11 desk: hot keys as passive key grabs on the root (with the caps-lock and num-lock
// variants), the device state from the server, events posted through XTEST, what the taps and the
// foreign-event sink hear of other clients' input (raw input here; the active taps' grabs in
// X11TapRouter), and screen captures.
//
// Two rules of real X input shape the posting. While a hot key's grab is active (its key still down)
// every key event goes to the grabbing client, synthetic ones included, so keys posted meanwhile wait
// for the chord's release. And a key already down cannot be pressed again, so modifiers still held
// that the event does not carry are released first.
#include <cairo.h>
#include <xcb/screensaver.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "Platform/desk/EventTap.h"
#include "Platform/log/SystemLog.h"
#include "Platform/x11/KeySyms.h"
#include "Platform/x11/X11Desk.h"

namespace vorn {

namespace {

// X's lock modifiers: caps lock and (on every usual layout) num lock. A grab is made for each.
constexpr uint16_t kLockVariants[] = {0, x11::kLockMask, x11::kMod2Mask, x11::kLockMask | x11::kMod2Mask};
constexpr uint8_t kBadAccess = 10;

double monotonicNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

uintptr_t X11Desk::installHandler(EventHandlerUPP handler, std::vector<EventTypeSpec> types, void* userData) {
    std::lock_guard lock(hotKeysMutex_);
    uintptr_t ref = nextRef_++;
    handlers_[ref] = {handler, std::move(types), userData};
    return ref;
}

bool X11Desk::removeHandler(uintptr_t ref) {
    std::lock_guard lock(hotKeysMutex_);
    return handlers_.erase(ref) > 0;
}

OSStatus X11Desk::registerHotKey(uint32_t keyCode, uint32_t modifiers, EventHotKeyID id, uintptr_t* ref) {
    auto keysym = x11::keysymForKeyCode(CGKeyCode(keyCode));
    if (!keysym) return paramErr;
    std::vector<xcb_keycode_t> codes;
    {
        std::lock_guard lock(inputMutex_);
        if (xcb_keycode_t* found = xcb_key_symbols_get_keycode(keySymbols_, *keysym)) {
            for (xcb_keycode_t* k = found; *k != XCB_NO_SYMBOL; ++k) codes.push_back(*k);
            std::free(found);
        }
    }
    if (codes.empty()) return paramErr;  // the keyboard has no such key
    uint16_t mods = x11::xModifiersFromCarbon(modifiers) & ~x11::kLockMask;
    std::lock_guard lock(hotKeysMutex_);
    for (auto& [r, hk] : hotKeys_)
        if (hk.keyCode == keyCode && hk.modifiers == modifiers) return eventHotKeyExistsErr;
    xcb_connection_t* c = x_->raw();
    std::vector<std::pair<xcb_keycode_t, uint16_t>> grabbed;
    bool taken = false;
    for (auto code : codes)
        for (uint16_t variant : kLockVariants) {
            auto cookie = xcb_grab_key_checked(c, 1, x_->root(), uint16_t(mods | variant), code, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
                taken |= error->error_code == kBadAccess;
                std::free(error);
            } else {
                grabbed.emplace_back(code, uint16_t(mods | variant));
            }
        }
    if (taken || grabbed.empty()) {
        // Another client holds the chord: no half grab stays behind.
        for (auto [code, m] : grabbed) xcb_ungrab_key(c, code, x_->root(), m);
        x_->flush();
        return eventHotKeyExistsErr;
    }
    uintptr_t made = nextRef_++;
    hotKeys_[made] = {keyCode, modifiers, id, codes, mods};
    if (ref) *ref = made;
    return noErr;
}

bool X11Desk::unregisterHotKey(uintptr_t ref) {
    std::lock_guard lock(hotKeysMutex_);
    auto it = hotKeys_.find(ref);
    if (it == hotKeys_.end()) return false;
    for (auto code : it->second.xcodes)
        for (uint16_t variant : kLockVariants) xcb_ungrab_key(x_->raw(), code, x_->root(), uint16_t(it->second.xmods | variant));
    hotKeys_.erase(it);
    x_->flush();
    return true;
}

void X11Desk::keyPress(const xcb_key_press_event_t& e) {
    uint16_t state = e.state & ~(x11::kLockMask | x11::kMod2Mask);
    std::optional<EventHotKeyID> hit;
    std::vector<Handler> chain;
    {
        std::lock_guard lock(hotKeysMutex_);
        for (auto& [ref, hk] : hotKeys_)
            if (hk.xmods == state && std::find(hk.xcodes.begin(), hk.xcodes.end(), e.detail) != hk.xcodes.end())
                hit = hk.id;
        if (!hit) return;
        // The handler installed last is asked first.
        for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it)
            for (auto& t : it->second.types)
                if (t.eventClass == kEventClassKeyboard && t.eventKind == kEventHotKeyPressed) chain.push_back(it->second);
    }
    {
        std::lock_guard lock(inputMutex_);
        if (!chordKeysDown_.insert(e.detail).second) return;  // the key repeating, not a new press
    }
    EventHotKeyID id = *hit;
    main_.post([chain, id] {
        OpaqueEvent event{kEventClassKeyboard, kEventHotKeyPressed, id};
        for (auto& h : chain)
            if (h.handler(nullptr, &event, h.userData) == noErr) break;
    });
}

void X11Desk::keyRelease(const xcb_key_release_event_t& e) {
    std::vector<CGEventRef> held;
    {
        std::lock_guard lock(inputMutex_);
        chordKeysDown_.erase(e.detail);
        if (!chordKeysDown_.empty()) return;
        held.swap(heldPosts_);
    }
    for (auto& event : held) postNow(event);
    x_->flush();
}

void X11Desk::fakeKey(CGKeyCode key, bool down) {
    auto keysym = x11::keysymForKeyCode(key);
    if (!keysym) return;
    xcb_keycode_t code = 0;
    {
        std::lock_guard lock(inputMutex_);
        if (xcb_keycode_t* found = xcb_key_symbols_get_keycode(keySymbols_, *keysym)) {
            code = found[0];
            std::free(found);
        }
        if (down) postedDown_.insert(key);
        else postedDown_.erase(key);
    }
    if (code == 0 || code == XCB_NO_SYMBOL) return;
    xcb_test_fake_input(x_->raw(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void X11Desk::post(const CGEventRef& event) {
    if (!event) return;
    bool key = event->type == kCGEventKeyDown || event->type == kCGEventKeyUp;
    {
        std::lock_guard lock(inputMutex_);
        lastEventAt_[event->type] = monotonicNow();
        if (key && !chordKeysDown_.empty()) {
            heldPosts_.push_back(CGEventCreateCopy(event));
            return;
        }
    }
    postNow(event);
    x_->flush();
}

void X11Desk::postNow(const CGEventRef& event) {
    xcb_connection_t* c = x_->raw();
    // The modifier keys of the four families, left-hand key first.
    struct Family {
        CGEventFlags flag;
        CGKeyCode left, right;
    };
    static constexpr Family kFamilies[] = {{kCGEventFlagMaskCommand, 55, 54}, {kCGEventFlagMaskAlternate, 58, 61},
                                           {kCGEventFlagMaskControl, 59, 62}, {kCGEventFlagMaskShift, 56, 60}};
    auto pointerAt = [&](CGPoint at) {
        const CGPoint p = pixels_.pixels(at);
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x_->root(), int16_t(p.x), int16_t(p.y), 0);
        pointerMoved_ = true;
    };
    auto button = [&](uint8_t number, bool down) {
        xcb_test_fake_input(c, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, number, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    switch (event->type) {
        case kCGEventKeyDown: {
            CGEventFlags held = flagsState();
            for (const Family& f : kFamilies) {
                bool want = event->flags & f.flag;
                if (!want && (held & f.flag)) {
                    fakeKey(f.left, false);
                    fakeKey(f.right, false);
                } else if (want && !(held & f.flag)) {
                    fakeKey(f.left, true);
                }
            }
            fakeKey(CGKeyCode(CGEventGetIntegerValueField(event, kCGKeyboardEventKeycode)), true);
            break;
        }
        case kCGEventKeyUp: {
            fakeKey(CGKeyCode(CGEventGetIntegerValueField(event, kCGKeyboardEventKeycode)), false);
            // The modifiers pressed for the key go up with it.
            for (const Family& f : kFamilies) {
                bool pressedByUs;
                {
                    std::lock_guard lock(inputMutex_);
                    pressedByUs = postedDown_.count(f.left) > 0;
                }
                if (pressedByUs) fakeKey(f.left, false);
            }
            break;
        }
        case kCGEventMouseMoved:
        case kCGEventLeftMouseDragged:
        case kCGEventRightMouseDragged:
        case kCGEventOtherMouseDragged: pointerAt(event->location); break;
        case kCGEventLeftMouseDown:
        case kCGEventLeftMouseUp:
        case kCGEventRightMouseDown:
        case kCGEventRightMouseUp:
        case kCGEventOtherMouseDown:
        case kCGEventOtherMouseUp: {
            bool down = event->type == kCGEventLeftMouseDown || event->type == kCGEventRightMouseDown ||
                        event->type == kCGEventOtherMouseDown;
            uint8_t number = (event->type == kCGEventLeftMouseDown || event->type == kCGEventLeftMouseUp) ? 1
                             : (event->type == kCGEventRightMouseDown || event->type == kCGEventRightMouseUp) ? 3
                                                                                                             : 2;
            pointerAt(event->location);
            button(number, down);
            break;
        }
        case kCGEventScrollWheel: {
            // A wheel step is a press and release of buttons 4 (up) and 5 (down), 6 (left) and 7 (right).
            int64_t vertical = CGEventGetIntegerValueField(event, kCGScrollWheelEventDeltaAxis1);
            int64_t horizontal = CGEventGetIntegerValueField(event, kCGScrollWheelEventDeltaAxis2);
            pointerAt(event->location);
            for (int64_t i = 0; i < std::min<int64_t>(std::abs(vertical), 50); ++i) {
                button(vertical > 0 ? 4 : 5, true);
                button(vertical > 0 ? 4 : 5, false);
            }
            for (int64_t i = 0; i < std::min<int64_t>(std::abs(horizontal), 50); ++i) {
                button(horizontal > 0 ? 6 : 7, true);
                button(horizontal > 0 ? 6 : 7, false);
            }
            break;
        }
        default: break;  // gestures, tablet and system-defined events have no X counterpart here
    }
}

CGPoint X11Desk::mouseLocation() const {
    std::lock_guard lock(pointerMutex_);
    if (pointerMoved_.exchange(false)) {
        auto* reply = xcb_query_pointer_reply(x_->raw(), xcb_query_pointer(x_->raw(), x_->root()), nullptr);
        if (reply) pointer_ = CGPoint{double(reply->root_x), double(reply->root_y)};
        else pointerMoved_ = true;
        std::free(reply);
    }
    return pixels_.points(pointer_);
}

bool X11Desk::buttonState(CGMouseButton b) const {
    auto* reply = xcb_query_pointer_reply(x_->raw(), xcb_query_pointer(x_->raw(), x_->root()), nullptr);
    if (!reply) return false;
    uint16_t mask = reply->mask;
    std::free(reply);
    uint16_t bit = b == kCGMouseButtonLeft ? XCB_BUTTON_MASK_1 : b == kCGMouseButtonRight ? XCB_BUTTON_MASK_3 : XCB_BUTTON_MASK_2;
    return mask & bit;
}

CGEventFlags X11Desk::flagsState() const {
    auto* reply = xcb_query_pointer_reply(x_->raw(), xcb_query_pointer(x_->raw(), x_->root()), nullptr);
    if (!reply) return 0;
    uint16_t mask = reply->mask;
    std::free(reply);
    return x11::flagsFromXModifiers(mask);
}

bool X11Desk::keyState(CGKeyCode key) const {
    auto keysym = x11::keysymForKeyCode(key);
    if (!keysym) return false;
    xcb_keycode_t code = 0;
    {
        std::lock_guard lock(const_cast<std::mutex&>(inputMutex_));
        if (xcb_keycode_t* found = xcb_key_symbols_get_keycode(keySymbols_, *keysym)) {
            code = found[0];
            std::free(found);
        }
    }
    if (!code) return false;
    auto* reply = xcb_query_keymap_reply(x_->raw(), xcb_query_keymap(x_->raw()), nullptr);
    if (!reply) return false;
    bool down = reply->keys[code / 8] & (1 << (code % 8));
    std::free(reply);
    return down;
}

double X11Desk::secondsSinceLastEvent(CGEventType type) const {
    {
        std::lock_guard lock(const_cast<std::mutex&>(inputMutex_));
        std::optional<double> last;
        for (const auto& [kind, at] : lastEventAt_)
            if (type == kCGAnyInputEventType || kind == type) last = std::max(last.value_or(at), at);
        if (last) return monotonicNow() - *last;
        // With the server's raw input heard, every key, button and move since the desk began is in the
        // record: one it lacks has not come, and the server is not asked (a round trip each time, on
        // the thread that asks, while the desk sleeps and its health pass asks every few seconds).
        if (xinputOpcode_) return std::numeric_limits<double>::max();
    }
    auto* reply = xcb_screensaver_query_info_reply(x_->raw(), xcb_screensaver_query_info(x_->raw(), x_->root()), nullptr);
    if (!reply) return 0;
    double seconds = reply->ms_since_user_input / 1000.0;
    std::free(reply);
    return seconds;
}

bool X11Desk::listenToRawInput() {
    xcb_connection_t* c = x_->raw();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
    if (!ext || !ext->present) return false;
    // The server answers the lower of its version and the one asked; gestures are sent only to a
    // client that asked for 2.4.
    auto* version = xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 4), nullptr);
    x11::XISelection selection =
        version ? x11::XISelection::forServer(reinterpret_cast<const uint8_t*>(version), sizeof *version) : x11::XISelection{};
    std::free(version);
    if (!selection.raw) return false;
    xinputOpcode_ = ext->major_opcode;
    auto select = [&](const x11::XISelection& s) {
        std::vector<uint32_t> request(sizeof(xcb_input_event_mask_t) / 4 + s.mask.size());
        auto* head = reinterpret_cast<xcb_input_event_mask_t*>(request.data());
        head->deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
        head->mask_len = uint16_t(s.mask.size());
        std::copy(s.mask.begin(), s.mask.end(), request.begin() + sizeof(xcb_input_event_mask_t) / 4);
        xcb_generic_error_t* error = xcb_request_check(c, xcb_input_xi_select_events_checked(c, x_->root(), 1, head));
        std::free(error);
        return error == nullptr;
    };
    // Another client holding the root's gestures refuses the whole request: the raw input alone then.
    if (selection.gestures && !select(selection)) {
        SystemLog::info("desk: touchpad gestures are not heard (another program on the display takes them)");
        selection = selection.withoutGestures();
    }
    if (!selection.gestures) select(selection);
    return true;
}

// When a person last acted, kind by kind: the raw input's moves, keys, buttons and wheel steps.
void X11Desk::heardInput(const xcb_ge_generic_event_t& e) {
    std::optional<CGEventType> kind;
    switch (e.event_type) {
        case XCB_INPUT_RAW_MOTION: kind = kCGEventMouseMoved; break;
        case XCB_INPUT_RAW_KEY_PRESS: kind = kCGEventKeyDown; break;
        case XCB_INPUT_RAW_KEY_RELEASE: kind = kCGEventKeyUp; break;
        case XCB_INPUT_RAW_BUTTON_PRESS:
        case XCB_INPUT_RAW_BUTTON_RELEASE: {
            const auto detail = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(e).detail;
            const bool down = e.event_type == XCB_INPUT_RAW_BUTTON_PRESS;
            if (detail >= 4 && detail <= 7) kind = kCGEventScrollWheel;
            else if (detail == 1) kind = down ? kCGEventLeftMouseDown : kCGEventLeftMouseUp;
            else if (detail == 3) kind = down ? kCGEventRightMouseDown : kCGEventRightMouseUp;
            else kind = down ? kCGEventOtherMouseDown : kCGEventOtherMouseUp;
            break;
        }
        default: break;
    }
    if (!kind) return;
    std::lock_guard lock(inputMutex_);
    lastEventAt_[*kind] = monotonicNow();
}

// Every key and button of every client, as the server's raw input reports it: what a listen-only
// tap hears on the Mac, and what the kit's global monitors see. Active taps that want keys but hold
// no keyboard grab hear them too, as notices (they cannot swallow what the server already delivered);
// presses reach active taps through the router's grab instead.
void X11Desk::rawInput(const xcb_ge_generic_event_t& e) {
    heardInput(e);
    // The pointer's moves reach the listening taps that want them (hover follows the pointer without
    // asking where it is); the kit's own windows learn them from their own events.
    if (e.event_type == XCB_INPUT_RAW_MOTION) {
        std::vector<std::shared_ptr<EventTap>> hearing;
        for (auto& tap : validTaps())
            if (tap->enabled && tap->listenOnly && (tap->mask & CGEventMaskBit(kCGEventMouseMoved))) hearing.push_back(tap);
        if (hearing.empty()) return;
        CGEventRef moved = CGEventCreateMouseEvent(kCGEventMouseMoved, mouseLocation(), kCGMouseButtonLeft);
        for (auto& tap : hearing)
            tap->source->deliver([tap, copy = CGEventCreateCopy(moved)] {
                if (tap->valid) tap->callback(tap.get(), kCGEventMouseMoved, copy, tap->userInfo);
            });
        return;
    }
    CGEventRef event;
    bool keyEvent = false;
    switch (e.event_type) {
        case XCB_INPUT_RAW_KEY_PRESS:
        case XCB_INPUT_RAW_KEY_RELEASE: {
            auto& raw = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(e);
            bool down = e.event_type == XCB_INPUT_RAW_KEY_PRESS;
            CGEventFlags flags = 0;
            std::optional<CGKeyCode> key;
            {
                std::lock_guard lock(inputMutex_);
                key = x11::keyCodeForKeysym(xcb_key_symbols_get_keysym(keySymbols_, xcb_keycode_t(raw.detail), 0));
                if (!key) return;
                CGEventFlags flag = x11::modifierFlagOfKey(*key);
                if (flag && flag != kCGEventFlagMaskAlphaShift) {
                    if (down) modifiersDown_.insert(*key);
                    else modifiersDown_.erase(*key);
                }
                for (CGKeyCode held : modifiersDown_) flags |= x11::modifierFlagOfKey(held);
            }
            keyEvent = true;
            if (x11::modifierFlagOfKey(*key)) {
                event = CGEventCreate(kCGEventFlagsChanged);
                CGEventSetIntegerValueField(event, kCGKeyboardEventKeycode, *key);
            } else {
                event = CGEventCreateKeyboardEvent(*key, down);
            }
            event->flags = flags;
            break;
        }
        case XCB_INPUT_RAW_BUTTON_PRESS:
        case XCB_INPUT_RAW_BUTTON_RELEASE: {
            auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(e);
            bool down = e.event_type == XCB_INPUT_RAW_BUTTON_PRESS;
            if (raw.detail >= 4 && raw.detail <= 7) {
                if (!down) return;  // a wheel step is one press
                int v = raw.detail == 4 ? 1 : raw.detail == 5 ? -1 : 0;
                int h = raw.detail == 6 ? 1 : raw.detail == 7 ? -1 : 0;
                event = CGEventCreateScrollWheelEvent(v, h);
                event->location = mouseLocation();
                break;
            }
            CGEventType type = raw.detail == 1   ? (down ? kCGEventLeftMouseDown : kCGEventLeftMouseUp)
                               : raw.detail == 3 ? (down ? kCGEventRightMouseDown : kCGEventRightMouseUp)
                                                 : (down ? kCGEventOtherMouseDown : kCGEventOtherMouseUp);
            CGMouseButton button = raw.detail == 1 ? kCGMouseButtonLeft : raw.detail == 3 ? kCGMouseButtonRight : kCGMouseButtonCenter;
            event = CGEventCreateMouseEvent(type, mouseLocation(), button);
            break;
        }
        default: return;
    }
    if (!keyEvent) event->flags = flagsState();
    // Keys under a tap's keyboard grab are the router's: they reach the taps there, swallowed or not.
    bool keyboardTapped = keyEvent && tapRouter_ && tapRouter_->holdsKeyboard();
    std::vector<std::shared_ptr<EventTap>> hearing;
    for (auto& tap : validTaps())
        if (tap->enabled && (tap->mask & CGEventMaskBit(event->type)) && (tap->listenOnly || (keyEvent && !keyboardTapped)))
            hearing.push_back(tap);
    for (auto& tap : hearing) {
        CGEventRef copy = CGEventCreateCopy(event);
        CGEventType type = event->type;
        tap->source->deliver([tap, copy, type] {
            if (tap->valid) tap->callback(tap.get(), type, copy, tap->userInfo);
        });
    }
    if (keyboardTapped) return;
    // What goes to the program's own windows reaches them as their own events, not as another's.
    if (own_.ownsInput && own_.ownsInput(keyEvent)) return;
    std::function<void(const CGEventRef&)> sink;
    {
        std::lock_guard lock(sinkMutex_);
        sink = foreignSink_;
    }
    if (sink) main_.post([sink, event] { sink(event); });
}

std::vector<std::shared_ptr<EventTap>> X11Desk::validTaps() {
    std::lock_guard lock(tapsMutex_);
    std::erase_if(taps_, [](const std::weak_ptr<EventTap>& w) {
        auto t = w.lock();
        return !t || !t->valid;
    });
    std::vector<std::shared_ptr<EventTap>> out;
    for (auto& weak : taps_)
        if (auto tap = weak.lock()) out.push_back(tap);
    return out;
}

void X11Desk::addTap(const std::shared_ptr<EventTap>& tap, bool head) {
    {
        std::lock_guard lock(tapsMutex_);
        if (head) taps_.insert(taps_.begin(), tap);
        else taps_.push_back(tap);
    }
    if (tapRouter_) tapRouter_->refresh();
}

void X11Desk::tapChanged(const std::shared_ptr<EventTap>&) {
    if (tapRouter_) tapRouter_->refresh();
}

void X11Desk::setTapTimeout(double seconds) {
    if (tapRouter_) tapRouter_->setTimeout(seconds);
}

void X11Desk::setForeignEventSink(std::function<void(const CGEventRef&)> sink) {
    std::lock_guard lock(sinkMutex_);
    foreignSink_ = std::move(sink);
}

// A press every tap let through lands on its window, which comes forward with the focus, as a press
// on another application's window does on the Mac.
void X11Desk::pressedOn(xcb_window_t child) {
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        Client* c = clientLocked(child);
        if (!c || c->minimized) return;
        auto app = apps_.find(c->pid);
        if (frontmost_ == c->pid && app != apps_.end() && app->second.focusedWindow == child) return;
        order_.erase(std::remove(order_.begin(), order_.end(), child), order_.end());
        order_.insert(order_.begin(), child);
        restackLocked();
        focusLocked(child, out);
    }
    send(out);
}

Bitmap X11Desk::capture(CGRect points) const {
    xcb_connection_t* c = x_->raw();
    // Every pixel of the area: a high-resolution display gives the larger picture.
    const CGRect area = pixels_.pixels(points);
    int x = int(area.minX()), y = int(area.minY()), w = int(area.width()), h = int(area.height());
    auto* reply = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, x_->root(), int16_t(x), int16_t(y), uint16_t(w), uint16_t(h), ~0u),
        nullptr);
    Bitmap bitmap(w, h);
    if (!reply || !bitmap.isValid()) {
        std::free(reply);
        return bitmap;
    }
    // 24-bit depth in 32-bit pixels, blue first: cairo's RGB24 layout on a little-endian machine.
    const uint8_t* src = xcb_get_image_data(reply);
    int length = xcb_get_image_data_length(reply);
    cairo_surface_t* s = bitmap.surface();
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    int rowBytes = w * 4;
    for (int row = 0; row < h && (row + 1) * rowBytes <= length; ++row) {
        const uint8_t* in = src + row * rowBytes;
        uint32_t* out = reinterpret_cast<uint32_t*>(dst + row * stride);
        for (int col = 0; col < w; ++col) {
            uint32_t px;
            std::memcpy(&px, in + col * 4, 4);
            out[col] = px | 0xff000000u;
        }
    }
    cairo_surface_mark_dirty(s);
    std::free(reply);
    return bitmap;
}

void X11Desk::disableTapsForSecureInput() {
    for (auto& tap : validTaps()) {
        if (tap->listenOnly || !tap->enabled) continue;
        tap->enabled = false;
        CGEventRef notice = CGEventCreate(kCGEventTapDisabledByUserInput);
        tap->source->deliver([tap, notice] {
            if (tap->valid) tap->callback(tap.get(), notice->type, notice, tap->userInfo);
        });
    }
    if (tapRouter_) tapRouter_->refresh();
}

// Touchpad gestures: the pinches and swipes the server sends the root (XInput 2.4, selected in
// listenToRawInput) reach the taps that want them, then either the program's own window the gesture
// began over or, over another program's window, the kit's global monitors: where the Mac's trackpad
// gestures go.
void X11Desk::gestureInput(const xcb_ge_generic_event_t& e) {
    // libxcb gave the event its 32 bytes, the full sequence number and the rest of its length.
    const size_t size = 36 + size_t(e.length) * 4;
    auto gesture = x11::XIGesture::parse(reinterpret_cast<const uint8_t*>(&e), size);
    if (!gesture) return;
    if (gesture->stage == x11::XIGesture::Stage::begin) gestureOnOwn_ = own_.ownsInput && own_.ownsInput(false);
    const auto out = gestures_.feed(*gesture, pixels_.scale);
    // The server has delivered them already: every tap that wants them hears them, none swallows them.
    for (const CGEventRef& event : out.gestures)
        for (auto& tap : validTaps())
            if (tap->enabled && (tap->mask & CGEventMaskBit(event->type)))
                tap->source->deliver([tap, copy = CGEventCreateCopy(event), type = event->type] {
                    if (tap->valid) tap->callback(tap.get(), type, copy, tap->userInfo);
                });
    if (gestureOnOwn_) {
        if (own_.touchpad) {
            for (const CGEventRef& event : out.gestures) own_.touchpad(event);
            for (const CGEventRef& event : out.scrolls) own_.touchpad(event);
        }
        return;
    }
    std::function<void(const CGEventRef&)> sink;
    {
        std::lock_guard lock(sinkMutex_);
        sink = foreignSink_;
    }
    if (sink)
        for (const CGEventRef& event : out.gestures) main_.post([sink, event] { sink(event); });
}

}  // namespace vorn
