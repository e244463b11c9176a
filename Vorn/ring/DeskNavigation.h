#pragma once
// How the user gets to a window, a tab or an action, as a part of the desk: the find panel with its
// candidates (every managed window, and the tabs of browsers, iTerm2 and the cmux multiplexer), the
// step that brings a window and its tab forward, and the action ring's navigator
// (Vorn/ring/FindCandidates.cpp, GoTo.cpp, CmuxSelect.cpp). Owned by the window
// manager and made with it (Vorn/shell/DeskAssembly.cpp); the desk commands reach its find panel
// as their `finder`, and a reload re-arms the ring through the manager's `armRing`, both installed
// by the shell. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/desk/CFValue.h"
#include "Platform/graphics/Geometry.h"
#include "Vorn/windows/FindPanelToggle.h"
#include "VornCore/layout/Geometry.h"
#include "VornCore/theme/RingLooks.h"
#include "VornCore/layout/WindowSearch.h"

namespace vorn {

class FindPanel;
class RingNav;
class DeskCore;
class UserActions;

class DeskNavigation : public FindPanelToggle, public std::enable_shared_from_this<DeskNavigation> {
public:
    // `actions`: where the ring's slices and a found window's workspace switch go.
    DeskNavigation(DeskCore& wm, std::shared_ptr<UserActions> actions);
    ~DeskNavigation() override;
    DeskNavigation(const DeskNavigation&) = delete;
    DeskNavigation& operator=(const DeskNavigation&) = delete;

    // The desk whose windows are found and brought forward; it owns this part.
    DeskCore& wm;
    // The user's actions the ring and the find panel run (tests record them).
    std::shared_ptr<UserActions> actions;

    // Bundle identifiers whose tabs are find candidates, and the multiplexer's.
    static const std::vector<std::string>& tabbedApps();
    static inline const std::string cmuxBundle = "com.cmuxterm.app";
    static inline const std::string cmuxProgram = "/Applications/cmux.app/Contents/Resources/bin/cmux";
    std::shared_ptr<FindPanel> finder;
    // Every managed window, and the tabs of browsers, iTerm2 and cmux windows. An application whose
    // Accessibility read times out once gives its remaining windows without titles or tabs.
    std::vector<WindowSearch::Candidate> findCandidates();
    // Brings a managed window forward (switching its display's workspace first when it is the
    // active display), then selects the tab; an unmanaged id does nothing.
    void goTo(WindowID id, std::optional<int> tab);
    // The multiplexer's sidebar entries (title, workspace from 1) of a window element.
    static std::vector<std::pair<std::string, int>> cmuxWorkspaces(const AXUIElementRef& window);
    // The tab buttons of a window element's first tab group.
    static std::vector<AXUIElementRef> tabButtons(const AXUIElementRef& window);
    // Asks the multiplexer's command-line program to select workspace `n` (from 1).
    void cmuxSelect(int n);
    // Seconds the multiplexer's program may take before it is killed.
    static inline double cmuxTimeout = 4.0;
    // Opens or closes the find panel hung under `anchor` (screen coordinates) with the current
    // candidates; a choice goes to goTo. The desk commands' showFind() hands its anchor here.
    void toggleFindPanel(const CGRect& anchor) override;

    // The action ring's navigator, made on first use.
    RingNav& ring();
    std::shared_ptr<RingNav> ringNav;
    // The ring's agent slice: the live agents, and the jump to one (fallback: flash "AGENT GONE").
    // Each stays empty until the agent side is connected.
    std::function<std::vector<RingLooks::Agent>()> ringAgents;
    std::function<void(int)> openAgent;
};

}  // namespace vorn
