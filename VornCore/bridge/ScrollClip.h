#pragma once
// The arithmetic of the board's scrolling lists: the offset a redraw shows (kept in range, and
// following the selected row unless the user scrolled lately), the scroll thumb, the wheel and
// trackpad carry that turns points into whole rows, one scroll step, and which list the pointer is
// over. Pure.
#include <map>
#include <optional>
#include <string>

#include "VornCore/geometry/Rect.h"

namespace vorn::ScrollClip {

// How long a user's own scroll position wins over following the selection.
inline constexpr double kHoldSeconds = 30;

struct Section {
    int offset = 0;
    Rect rect;         // where the list was drawn last; zero when it was not
    double rowH = 22;  // always above 0
    bool fromEnd = false;
    bool operator==(const Section&) const = default;
};

// The offset to show: the stored one limited to 0 … total − shown; when `keep` is given, the list is
// top-anchored and the user has not scrolled for 30 s, moved so that the kept row is shown.
int offset(int stored, int shown, int total, bool fromEnd, std::optional<int> keep, double sinceScroll);
// The thumb of a list showing `shown` of `total` rows at `offset`, none when all fit or the list is
// 8 points or less. An end-anchored list at offset 0 has its thumb at the bottom.
std::optional<Rect> thumb(const Rect& rect, int shown, int total, int offset, bool fromEnd);

// Rows of a precise (points) or line (rows) wheel event, with the carry left for the next event.
struct Wheel {
    int rows = 0;
    double carry = 0;
};
Wheel wheel(double dy, bool precise, double rowH, double carry);
// One scroll step: positive rows (scrolling up) move a top-anchored list towards its start and an
// end-anchored one towards older rows; never below 0 (the upper limit is the redraw's).
int step(const Section& section, int rows);
// The section whose rectangle holds the point, the smallest when several do.
std::optional<std::string> innermost(const std::map<std::string, Section>& sections, Point p);
// Whether the point is inside, as clicks see it: the right and bottom edges are outside.
bool hit(const Rect& rect, Point p);

}  // namespace vorn::ScrollClip
