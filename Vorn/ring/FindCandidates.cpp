// The find panel's candidates: every managed window, and the tabs of the browsers, iTerm2 and the
// cmux multiplexer read from their Accessibility trees.
#include <algorithm>
#include <set>

#include "Platform/desk/CFValue.h"
#include "Platform/ui/Window.h"
#include "Vorn/ring/DeskNavigation.h"
#include "Vorn/tiling/TabReader.h"
#include "Vorn/windows/AX.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/layout/CmuxSidebar.h"
#include "VornCore/layout/TabStrip.h"
#include "VornCore/layout/TabTitle.h"

namespace vorn {

const std::vector<std::string>& DeskNavigation::tabbedApps() {
    static const std::vector<std::string> apps{"com.google.Chrome",     "com.apple.Safari",
                                               "com.brave.Browser",     "com.microsoft.edgemac",
                                               "company.thebrowser.Browser", "com.googlecode.iterm2"};
    return apps;
}

// A reader made for this one call, so a time-out met here stays with it and is not reported;
// findCandidates() calls its own reader instead because it needs `timedOut`.
std::vector<std::pair<std::string, int>> DeskNavigation::cmuxWorkspaces(const AXUIElementRef& window) {
    TabReader reader;
    return reader.cmuxWorkspaces(window);
}

std::vector<AXUIElementRef> DeskNavigation::tabButtons(const AXUIElementRef& window) {
    TabReader reader;
    return reader.tabButtons(window);
}

// Each window is followed directly by its own tabs. Nothing is sorted here; the order of use
// travels in `recency`.
std::vector<WindowSearch::Candidate> DeskNavigation::findCandidates() {
    std::vector<WindowSearch::Candidate> out;
    // A hung application costs one time-out, not one per element: after its first, its windows are
    // listed bare.
    std::set<pid_t> timedOut;
    const auto& tabbed = tabbedApps();
    for (const auto& [id, w] : wm.windows) {
        WindowSearch::Candidate window;
        window.id = id;
        window.app = w.appName;
        window.workspace = w.workspace + 1;
        auto seen = std::find(wm.mru.begin(), wm.mru.end(), id);
        // The position in `mru`, 0 for its front. A window not listed there gets 1000 plus its id
        // modulo 1000, so id 4217 gives 1217.
        window.recency = seen != wm.mru.end() ? int(seen - wm.mru.begin()) : int(id % 1000) + 1000;
        bool bare = timedOut.count(w.pid) > 0;
        // A fresh reader per window keeps `timedOut` about this window; the set carries it to the
        // application's later windows.
        TabReader reader;
        // A native window gives its title without an Accessibility read, so it keeps it even when
        // listed bare.
        if (w.native) window.title = w.native->title();
        else if (!bare) window.title = reader.text(w.element, "AXTitle").value_or("");
        // Added before the time-out check, so a window whose title read failed is still found by
        // its application name.
        out.push_back(window);
        if (bare || !w.element || reader.timedOut) {
            if (reader.timedOut) timedOut.insert(w.pid);
            continue;
        }
        auto tabCandidate = [&](std::string title, int tab) {
            WindowSearch::Candidate c = window;
            c.title = std::move(title);
            c.tab = tab;
            out.push_back(std::move(c));
        };
        if (w.bundleID == cmuxBundle) {
            // The sidebar counts from 1 and `tab` from 0: workspace 3 becomes tab 2, and goTo()
            // adds the one back.
            for (auto& [title, n] : reader.cmuxWorkspaces(w.element)) tabCandidate(title, n - 1);
        } else if (w.bundleID && std::find(tabbed.begin(), tabbed.end(), *w.bundleID) != tabbed.end()) {
            auto buttons = reader.tabButtons(w.element);
            // `k` counts unlabelled buttons too, because goTo() presses by position in the full
            // button list. A time-out ends the loop but keeps the tabs already listed.
            for (size_t k = 0; k < buttons.size() && !reader.timedOut; ++k) {
                auto title = reader.text(buttons[k], "AXTitle");
                auto description = reader.text(buttons[k], "AXDescription");
                std::string label = TabTitle::clean(TabStrip::label(title, description));
                if (!label.empty()) tabCandidate(std::move(label), int(k));
            }
        }
        if (reader.timedOut) timedOut.insert(w.pid);
    }
    return out;
}

}  // namespace vorn
