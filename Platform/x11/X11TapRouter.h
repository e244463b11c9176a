#pragma once
// The active event taps of the X11 desk. X lets a client decide about another client's input only
// through grabs, so this router holds them on a connection and a thread of its own, the window
// server's part on the Mac: a stalled main loop then never freezes the pointer or the keyboard for
// longer than the tap time-out, after which the tap is disabled and the event goes on.
//
// - Presses: while a tap wants button presses, buttons 1–3 are grabbed synchronously on the root. A
//   press is frozen until every tap has answered: passed, it is replayed to the window under it;
//   swallowed, the rest of that click (drags and the release) goes to the taps only.
// - Keys: while an enabled tap wants keys and nothing else (the leader's panel), the keyboard is
//   grabbed; every key goes through the taps, and a passed one is typed again through XTEST, with
//   the grab let go for it, once it is released.
// - Drags taken over: a client that asks the window manager to move or resize its window with the
//   pointer (a header bar's _NET_WM_MOVERESIZE) lets go of its press; the pointer is then held here
//   until the button comes up, so the taps hear that drag and its release as the Mac's taps hear a
//   title-bar drag, and the window follows each step only after the taps heard it.
// - The sound keys: while a tap wants system-defined events, they are grabbed synchronously and
//   come to the taps as the Mac's auxiliary control buttons; a passed one is replayed.
#include <xcb/xcb.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/desk/EventTap.h"
#include "Platform/x11/PixelScale.h"
#include "Platform/x11/X11Connection.h"
#include "VornCore/Result.h"

typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace vorn::x11 {

class X11TapRouter {
public:
    struct Hooks {
        // Every valid tap, in the order events reach them.
        std::function<std::vector<std::shared_ptr<EventTap>>()> taps;
        // A press every tap passed, at `at` over the top-level window `child` (0: the bare root).
        std::function<void(xcb_window_t child, CGPoint at)> pressPassed;
        PixelScale pixels;  // events are given in points
        // The keyboard grab the taps want was refused (on the router's thread).
        std::function<void()> keyboardRefused;
    };
    static Result<std::unique_ptr<X11TapRouter>, std::string> start(const std::string& display, Hooks hooks);
    ~X11TapRouter();
    X11TapRouter(const X11TapRouter&) = delete;
    X11TapRouter& operator=(const X11TapRouter&) = delete;

    // The taps changed: the grabs follow on the router's thread.
    void refresh();
    // What is grabbed for the taps now. While the keyboard is, its keys reach the taps here only.
    struct Grabs {
        bool presses = false;
        bool keyboard = false;
        bool soundKeys = false;
    };
    Grabs grabs() const { return {buttonsGrabbed_, keyboardHeld_, soundKeysGrabbed_}; }
    // The display's resolution changed: events are given in the new points.
    void setPixels(PixelScale pixels) { scale_ = pixels.scale; }
    bool holdsKeyboard() const { return keyboardHeld_; }
    // Whether another client holds the keyboard grab, asked on the router's thread: a grab tried on
    // the window that has the focus (so the focus moves nowhere) and let go at once when it takes.
    // `answer` runs on the router's thread.
    void probeKeyboard(std::function<void(bool elsewhere)> answer);
    void setTimeout(double seconds) { timeout_ = seconds; }

    // A drag taken over for a client: the pointer held until `button` (1–3; 0: any) comes up. Each
    // move is heard by the taps, then given to `step` unless a tap swallowed it; the release is heard
    // by the taps, then `ended` runs. A drag whose button is up by the time the pointer is held, or whose
    // pointer another program holds, only ends (`held` false). Points are pixels; the callbacks run on
    // the router's thread. A drag asked for while one is held is refused.
    struct HeldDrag {
        uint8_t button = 0;
        std::function<void(CGPoint pixels)> step;
        std::function<void(bool held)> ended;
    };
    void holdDrag(HeldDrag drag);

private:
    X11TapRouter(std::unique_ptr<X11Connection> connection, Hooks hooks);
    void run();
    void applyGrabs();
    void handle(xcb_generic_event_t* event);
    void press(const xcb_button_press_event_t& e);
    // True when every tap passed the event.
    bool pointerFollowUp(CGEventType type, const xcb_button_press_event_t& e);
    void key(const xcb_key_press_event_t& e, bool down);
    void retype(xcb_keycode_t code, CGEventFlags extraModifiers);
    void soundKey(const xcb_key_press_event_t& e, bool down);
    std::vector<std::shared_ptr<EventTap>> chain() const;
    bool runChain(CGEventRef& event);
    std::vector<xcb_keycode_t> keycodes(uint32_t keysym);
    void takeDrags();
    void takeDrag(HeldDrag asked);
    // True when the event was the held drag's.
    bool heldDragEvent(xcb_generic_event_t* event);
    void endHeldDrag(bool held);

    std::unique_ptr<X11Connection> x_;
    Hooks hooks_;
    std::atomic<double> scale_{1};  // pixels a point, read on the router's thread
    xcb_key_symbols_t* keySymbols_ = nullptr;
    int wake_ = -1;  // an eventfd: refresh or stop
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<double> timeout_{1.0};
    std::atomic<bool> keyboardHeld_{false};
    std::atomic<bool> buttonsGrabbed_{false};
    std::atomic<bool> soundKeysGrabbed_{false};
    std::mutex probesMutex_;
    std::vector<std::function<void(bool)>> probes_;
    void answerProbes();
    std::mutex dragMutex_;
    std::vector<HeldDrag> askedDrags_;  // asked for, not taken yet

    // The router's thread only.
    bool keyboardWanted_ = false;
    bool keyboardRefused_ = false;  // its last grab was refused
    std::vector<xcb_keycode_t> soundCodes_;
    bool soundKeyDown_ = false;  // its grab is this connection's until the key is let go
    bool clickSwallowed_ = false;  // the pointer stays grabbed until the buttons are up
    std::map<xcb_keycode_t, CGEventFlags> passedKeys_;  // passed presses, typed again on release
    std::optional<HeldDrag> heldDrag_;  // the drag taken over, while its pointer is held
};

}  // namespace vorn::x11
