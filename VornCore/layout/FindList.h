#pragma once
// The find panel's list as numbers: which candidates the twelve visible rows show, how the keys
// the panel takes over move the selection, and the panel's size for a number of listed rows.
#include <optional>
#include <string_view>

namespace vorn::FindList {

inline constexpr int maxRows = 12;
inline constexpr double rowH = 26;
inline constexpr double fieldH = 34;
inline constexpr double pad = 10;
inline constexpr double minWidth = 460;

// The first visible candidate: the selection is always visible and, from the twelfth candidate on,
// sits on the last visible row.
int firstVisible(int count, int selected);
// Rows the list is tall: the count clamped to 1…12 (an empty list shows its one notice row).
int listedRows(int count);
// The panel's height: the list, the field well and three margins.
double panelHeight(int count);

// The field commands the panel takes over; every other command stays with the text field.
enum class Command { down, up, choose, cancel };
std::optional<Command> command(std::string_view selector);

// The selection after a down or up move through `count` candidates, wrapping at both ends; the
// selection unchanged for an empty list or any other command.
int moved(Command command, int selected, int count);

}  // namespace vorn::FindList
