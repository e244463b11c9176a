#pragma once
// The workspaces numbered as one row of desktops for other programs (pagers, wmctrl, task bars): the
// nine of the first display, then the nine of the next, and so on. With one display they are named by
// their numbers; with several, by display and number ("2:3"), so no two share a name.
#include <optional>
#include <string>
#include <vector>

namespace vorn::DesktopNumbers {

constexpr int kPerDisplay = 9;

// The desktop of workspace `workspace` (0-8) of the display at `display` in display order.
int number(int display, int workspace);

struct Place {
    int display = 0;
    int workspace = 0;
    bool operator==(const Place&) const = default;
};
// Which display and workspace desktop `desktop` is, of `displays` displays; none out of range.
std::optional<Place> place(long desktop, int displays);

// The desktops' names, in order.
std::vector<std::string> names(int displays);

}  // namespace vorn::DesktopNumbers
