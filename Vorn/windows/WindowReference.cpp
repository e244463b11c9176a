// Window references as commands give them: a managed window's number, or the start of an
// application's name, preferring the focused window and then one on a shown workspace.
#include <fmt/format.h>

#include <charconv>

#include "Vorn/base/Log.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

std::optional<WindowID> DeskCore::resolveWindow(const std::string& text) {
    // An empty reference names nothing (as a prefix it would match every tile).
    if (text.empty()) return std::nullopt;
    WindowID number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc() && end == text.data() + text.size() && windows.count(number)) return number;
    const std::string q = UnicodeText::lower(text);
    std::vector<WindowID> candidates;
    for (const auto& [id, w] : windows) {
        if (w.floating) continue;
        if (UnicodeText::lower(w.appName).rfind(q, 0) == 0) candidates.push_back(id);
    }
    if (candidates.empty()) return std::nullopt;
    if (focused && std::find(candidates.begin(), candidates.end(), *focused) != candidates.end()) return focused;
    for (WindowID id : candidates) {
        const Managed& w = windows.at(id);
        if (auto d = displays.find(w.display); d != displays.end() && w.workspace == d->second->current) return id;
    }
    return candidates.front();
}

bool DeskCore::swapWindows(WindowID a, WindowID b) {
    if (a == b) return false;
    DisplayState* da = display(a);
    DisplayState* db = display(b);
    if (!da || !db || da != db) return false;
    const DwindleTree& tree = da->currentSpace().tree;
    if (!tree.contains(a) || !tree.contains(b)) return false;
    workspaces->swapTiles(a, b, *da);
    Log::info(fmt::format("⇄ #{} ↔ #{} (cli)", a, b));
    applyLayout(*da, true, true);
    return true;
}

}  // namespace vorn
