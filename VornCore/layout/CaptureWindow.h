#pragma once
// The time during which the system's screenshot overlay owns the pointer, followed from the
// screenshot chords (command-shift with 3, 4, 5 or 6). Times are seconds on the caller's clock.
#include <cstdint>
#include <set>

namespace vorn {

struct CaptureWindow {
    // Virtual key codes of the keys 3, 4, 6 and 5 of the main keyboard.
    static const std::set<std::uint16_t>& captureKeys();
    static constexpr std::uint16_t escape = 53;
    // The key 5 opens the screenshot toolbar, which stays until dismissed.
    static constexpr std::uint16_t toolbarKey = 23;
    static constexpr double armFor = 120;
    static constexpr double tail = 1.5;

    double liveUntil = 0;
    bool endsOnMouseUp = false;

    // Command and shift down, option not, and a capture key.
    static bool isCaptureChord(std::uint16_t keyCode, bool command, bool shift, bool option);

    // A capture chord arms the window for `armFor` seconds; escape ends it at once.
    void keyDown(std::uint16_t keyCode, bool command, bool shift, bool option, double at);
    // After a chord that ends on mouse-up, the overlay lingers `tail` seconds past the release.
    void mouseUp(double at);
    bool isLive(double at) const { return at < liveUntil; }

    bool operator==(const CaptureWindow&) const = default;
};

}  // namespace vorn
