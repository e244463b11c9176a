#pragma once
// The trackpad gesture probe: for some seconds it listens to every gesture-like event through a
// global event monitor and a listen-only event tap, counts each kind, logs first sightings, every
// swipe, finger-count changes and unusual private fields, and logs a summary at the end. It changes
// nothing on the desk. Main thread only.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Platform/desk/EventTap.h"
#include "Platform/desk/RunLoopSource.h"
#include "VornCore/layout/GestureLines.h"

namespace vorn {

struct Event;

class Gestures {
public:
    static Gestures& shared();
    // A fresh probe object (tests): the old one is stopped first.
    static void resetShared();

    // Starts a probe of `seconds`, ending a running one first.
    void probe(int seconds);
    // Ends the probe now; nothing when idle.
    void stop();

    struct Status {
        bool probing = false;
        std::map<std::string, int> seen;
        std::string last;
        std::string note;
    };
    Status status() const;
    static inline const std::string settingsNote =
        "three-finger swipes reach apps only when Trackpad → More Gestures → Swipe between full-screen apps is four "
        "fingers (and Accessibility three-finger drag is off)";

    // State, readable by tests.
    std::optional<uint64_t> monitor;
    CFMachPortRef tap;
    CFRunLoopSourceRef tapSource;
    std::map<std::string, int> seen;
    std::string lastLine;
    bool probing = false;
    uint64_t endWork = 0;
    int rawLines = 0;
    int lastDown = 0;

    ~Gestures();

private:
    Gestures() = default;
    void note(const std::string& source, const GestureLines::Gesture& gesture);
    void count(const std::string& key, const std::string& line);
    void raw(const CGEventRef& event, int rawType);
    static CGEventRef tapped(CGEventTapProxy, CGEventType type, const CGEventRef& event, void*);
    static GestureLines::Gesture gestureOf(const Event& e);
};

}  // namespace vorn
