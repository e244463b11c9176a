#pragma once
// The board's menus and questions as item trees: the agent pad's menu, a recover row's menu, the
// recover menu of every recoverable session, the mode and model menus and the end confirmation,
// plus the pane key of Option-1 … 7 and the hover key of a click region. The board turns the trees
// into pop-up menus; tests read them as they are. Pure.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/agents/SessionLedger.h"
#include "VornCore/geometry/Rect.h"

namespace vorn::BoardMenus {

struct Item {
    enum class Does { none, watch, end, move, resume, restart, dismiss, resumeAll, dismissOlder, pick };
    std::string title;
    Does does = Does::none;
    bool enabled = true;
    bool separator = false;
    std::string value;  // the session id, or the picked mode / model alias
    std::vector<Item> children;
    bool operator==(const Item&) const = default;

    static Item line() { return Item{{}, Does::none, false, true, {}, {}}; }
};

// "Go to X's terminal", "End X…", and the move item unless the agent is already in Vorn.
std::vector<Item> pad(const std::string& label, const std::optional<std::string>& moveBlocker);
std::vector<Item> recoverRow(const SessionLedger::Entry& entry);
std::vector<Item> recover(const std::vector<SessionLedger::Entry>& recoverable, size_t lostInRestart, double now);
std::vector<Item> modes();
std::vector<Item> models();

struct Question {
    std::string message;
    std::string informative;
    std::vector<std::string> buttons;
};
Question endIdle(const std::vector<std::string>& labels);

// Option with 1 … 7: the left pane (0 … 3) or the right pane (0 … 2) it shows.
struct PaneKey {
    std::optional<int> left;
    std::optional<int> right;
};
std::optional<PaneKey> paneKey(bool option, const std::string& charactersIgnoringModifiers);

// The glow's target over a click region: radius 2 for square regions, else half the height, at most
// 12; the key names the rectangle's corner ("x,y", truncated).
struct Hover {
    Rect rect;
    double radius = 0;
    std::string key;
};
Hover hover(const Rect& rect, bool square);

}  // namespace vorn::BoardMenus
