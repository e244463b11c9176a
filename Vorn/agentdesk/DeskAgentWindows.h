#pragma once
// The agent side's window facts and moves over the window manager: the desk's `AgentWindows`, made
// with the manager and the agent side (Vorn/shell/DeskAssembly.cpp). Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Vorn/agents/AgentWindows.h"

namespace vorn {

class DeskCore;
class DocumentOpener;

class DeskAgentWindows final : public AgentWindows {
public:
    // The manager owns the agent side and so outlives it. `documents` opens the files the agent side
    // shows; none: nothing opens.
    DeskAgentWindows(DeskCore& wm, std::shared_ptr<DocumentOpener> documents)
        : wm_(wm), documents_(std::move(documents)) {}

    void addTile(const std::shared_ptr<Window>& window, const std::string& name) override;
    void removeTile(WindowID id) override;
    void goTo(WindowID id) override;
    void moveToWorkspace(WindowID id, int workspace) override;
    std::optional<int> workspaceOf(WindowID id) override;
    std::optional<WindowID> anchorWindow(const std::vector<int32_t>& pids) override;
    void scheduleLayout() override;
    void flash(const std::string& text) override;
    void showBlocked(const std::vector<std::string>& names) override;
    std::optional<WindowID> bridgeWindow() override;
    void setBridgeWindow(std::optional<WindowID> id) override;
    void showDocument(const std::string& path) override;

    // The managed window of the first of these processes that has one (its focused window first),
    // else the focused window; the `show` verb anchors the document viewer by it too.
    static std::optional<WindowID> anchorWindow(DeskCore& wm, const std::vector<int32_t>& pids);

private:
    DeskCore& wm_;
    std::shared_ptr<DocumentOpener> documents_;
};

}  // namespace vorn
