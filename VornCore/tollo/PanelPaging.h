#pragma once
// The fleet-comms panel's one scrolling list at a time: how many rows fit, where the page starts
// (the stored offset pulled back so that the last page is full), the position counter, and how
// scroll deltas turn into whole rows with the remainder carried to the next event.
#include <cstdint>
#include <string>

namespace vorn::Tollo {

struct Page {
    int64_t start = 0;    // first row shown; also the offset to store back
    int64_t visible = 1;  // rows that fit
    int64_t rest = 0;     // rows after the page
    bool counter = false;  // more rows than fit
    // "▲ <start>   " when start ≥ 1, then "▼ <rest>" when rest ≥ 1.
    std::string counterText() const;
};

// `room` is the height the rows may take; at least one row is shown however little it is.
Page page(int64_t count, double room, double rowHeight, int64_t storedOffset);

struct ScrollStep {
    int64_t offset = 0;  // the new stored offset, never below 0
    double carry = 0;    // what is left for the next event
    int64_t steps = 0;   // whole rows moved (positive: towards the first row)
};

// A delta in points (precise, trackpad) or in notches (wheel: one notch moves one row).
ScrollStep scroll(double carry, double delta, bool precise, double rowHeight, int64_t offset);

}  // namespace vorn::Tollo
