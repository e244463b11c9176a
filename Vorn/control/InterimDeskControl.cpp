/*
 * Answers the control verbs from the platform's window, display and session queries instead of a
 * tiling layout. The only desk state it keeps is a workspace number, counted from 0 inside and
 * from 1 in reports and events. Key actions become switchWorkspace calls, which store the number
 * and then publish the change through the socket server. Window rows are read afresh for each
 * request, so ids and titles are never remembered between calls. The server and the layout
 * exporter are held by reference and must outlive this object.
 */
#include "Vorn/control/InterimDeskControl.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Platform/desk/CGDisplay.h"
#include "Platform/desk/CGSession.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/desk/WindowList.h"
#include "Vorn/control/SocketServer.h"
#include "Vorn/desk/LayoutExporter.h"
#include "Vorn/shell/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/VornVersion.h"

namespace vorn {

namespace {

using json = nlohmann::json;

// A field keeps its default when the window list has no entry for it, so id 0 or an empty text
// means "not reported".
struct Row {
    uint32_t id = 0;
    std::string app;
    std::string title;
};

// The ordinary windows of every application, front to back.
std::vector<Row> windowRows() {
    std::vector<Row> rows;
    auto list = CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements,
                                           kCGNullWindowID);
    if (!list) return rows;
    for (const auto& item : *list) {
        const CFDictionary* d = item.dictionary();
        if (!d) continue;
        // Returns a pointer into `list`, or null when the key is absent. The strings are copied
        // into the row, so rows stay valid after the list is gone.
        auto get = [&](const char* key) -> const CFValue* {
            auto it = d->find(key);
            return it == d->end() ? nullptr : &it->second;
        };
        auto layer = get(kCGWindowLayer);
        // Only layer 0 is kept. A window that reports no layer, or one that is not an integer,
        // counts as layer 0 and stays in.
        if (layer && layer->integer().value_or(0) != 0) continue;
        Row r;
        if (auto n = get(kCGWindowNumber)) r.id = uint32_t(n->integer().value_or(0));
        if (auto o = get(kCGWindowOwnerName); o && o->string()) r.app = *o->string();
        if (auto t = get(kCGWindowName); t && t->string()) r.title = *t->string();
        rows.push_back(std::move(r));
    }
    return rows;
}

std::string mainDisplayKey() {
    auto id = CGMainDisplayID();
    // Without a UUID the key is the display id in decimal, so a display with id 1 is keyed "1".
    return CGDisplayCreateUUIDFromDisplayID(id).value_or(std::to_string(id));
}

}  // namespace

json InterimDeskControl::cliStatus() {
    // Read once, so the observable, locked and asleep members below agree with each other.
    Observability seen = observability();
    const Palette& palette = Theme::palette();
    return {{"version", kAppVersion},
            {"theme", palette.qualifiedName()},
            {"family", std::string(rawValue(palette.family))},
            {"displays", NSScreen::screens().size()},
            {"windows", windowRows().size()},
            {"workspace", current_ + 1},
            {"plain", Theme::plain},
            {"cassette", Theme::cassette},
            {"tv", false},
            {"panels", json::array()},
            {"observable", seen.observable},
            {"locked", seen.locked},
            {"display_asleep", seen.asleep},
            {"observable_falsifier", "ioreg -n Root -d1 | grep CGSSessionScreenIsLocked"}};
}

json InterimDeskControl::cliWindows() {
    auto rows = windowRows();
    // The sort must be stable to keep front-to-back order within an application: Mail 7, Notes 3,
    // Mail 2 becomes Mail 7, Mail 2, Notes 3.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.app < b.app; });
    json out = json::array();
    std::string display = mainDisplayKey();
    for (const auto& r : rows) {
        out.push_back({{"id", r.id},
                       {"app", r.app},
                       {"bundle", ""},
                       {"display", display},
                       {"workspace", current_ + 1},
                       {"floating", false},
                       {"radius", 0},
                       {"title", r.title},
                       {"priority", "normal"},
                       {"column", "tile"},
                       {"pinned", false}});
    }
    return out;
}

json InterimDeskControl::cliLayout() { return layout_.cliLayout(); }

Observability InterimDeskControl::observability() {
    Observability out;
    // The presence of the key marks the lock; its value is not read. Without a session dictionary
    // `locked` stays false.
    if (auto session = CGSessionCopyCurrentDictionary()) out.locked = session->count("CGSSessionScreenIsLocked") > 0;
    out.asleep = CGDisplayIsAsleep(CGMainDisplayID());
    out.observable = !out.locked && !out.asleep;
    return out;
}

void InterimDeskControl::switchWorkspace(int index) {
    int from = current_;
    // Out-of-range indexes are pinned, so 12 ends on 8 and is published as workspace 9. The old
    // number is saved first for the event, which goes out even when the workspace stays the same.
    current_ = std::clamp(index, 0, 8);
    events_.publish(EventStream::Event(
        "workspace", {{"from", int64_t(from + 1)}, {"to", int64_t(current_ + 1)}, {"display", mainDisplayKey()}}));
}

void InterimDeskControl::focus(int) {
    // Nothing is tiled yet, so there is no tile order to step through.
}

// Three full passes give an id priority over an application name, and a name over a title,
// whatever the window order: "42" picks window 42 even if an application called "42" is in front.
// Within a pass the frontmost match wins, and matches are exact, including case.
std::optional<uint32_t> InterimDeskControl::resolveWindow(const std::string& word) {
    auto rows = windowRows();
    for (const auto& r : rows)
        if (std::to_string(r.id) == word) return r.id;
    for (const auto& r : rows)
        if (r.app == word) return r.id;
    for (const auto& r : rows)
        if (!r.title.empty() && r.title == word) return r.id;
    return std::nullopt;
}

void InterimDeskControl::rearmObservers(const std::string& reason) {
    Log::info("ax: observers re-armed (" + reason + ")");
}

bool InterimDeskControl::canPerform(Hotkeys::Action action) const {
    auto raw = static_cast<uint32_t>(action);
    // Depends on ws1 to ws9 being consecutive in the enum, as does the subtraction in
    // performAction.
    return (raw >= static_cast<uint32_t>(Hotkeys::Action::ws1) && raw <= static_cast<uint32_t>(Hotkeys::Action::ws9)) ||
           action == Hotkeys::Action::wsNext || action == Hotkeys::Action::wsPrev;
}

void InterimDeskControl::performAction(Hotkeys::Action action) {
    // Both directions wrap around nine workspaces: next from 8 gives 0, and previous from 0 gives
    // 8. Adding 8 steps back by one without going negative, which % would not wrap.
    if (action == Hotkeys::Action::wsNext) return switchWorkspace((current_ + 1) % 9);
    if (action == Hotkeys::Action::wsPrev) return switchWorkspace((current_ + 8) % 9);
    // Next and previous have already returned, so only ws1 to ws9 pass this test and the index is
    // 0 to 8; ws3 gives 2. Other actions are ignored.
    if (canPerform(action)) switchWorkspace(int(static_cast<uint32_t>(action) - static_cast<uint32_t>(Hotkeys::Action::ws1)));
}

}  // namespace vorn
