#pragma once
// The transcript scroll view's sideways swipe: a two-finger gesture judged sideways flips to the
// previous or next tab once; its events, and the momentum after it, never scroll the transcript.
#include <optional>

namespace vorn {

class SwipeScroll {
public:
    struct Event {
        double dx = 0;  // scrolling deltas (precise: a trackpad)
        double dy = 0;
        bool precise = true;
        bool began = false;  // phase flags
        bool ended = false;
        bool cancelled = false;
        bool hasPhase = false;
        bool momentum = false;  // a momentum phase
        bool momentumEnded = false;
        bool inverted = false;  // direction inverted from the device
    };
    struct Outcome {
        bool scroll = true;        // the event scrolls the transcript normally
        std::optional<int> flip;   // −1: previous tab, +1: next tab
        bool operator==(const Outcome&) const = default;
    };

    Outcome handle(const Event& e);

    double dx = 0;
    double dy = 0;
    bool fired = false;
    bool sideways = false;
};

}  // namespace vorn
