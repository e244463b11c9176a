#pragma once
// The control commands' view of the desk while the program runs without its window manager: it
// reports what the simulated desk shows (displays, windows, lock and sleep), the layout export, and
// keeps the main display's workspace number so that `workspace` and `do wsN` switch and publish it.
// Tiling verbs (centre, swap) answer that no layout holds the windows. The window manager replaces it.
#include "Vorn/control/DeskControl.h"

namespace vorn {

class LayoutExporter;
class SocketServer;

class InterimDeskControl final : public DeskControl {
public:
    InterimDeskControl(SocketServer& events, LayoutExporter& layout) : events_(events), layout_(layout) {}

    nlohmann::json cliStatus() override;
    nlohmann::json cliWindows() override;
    nlohmann::json cliLayout() override;
    Observability observability() override;
    void switchWorkspace(int index) override;
    void focus(int offset) override;
    std::optional<uint32_t> resolveWindow(const std::string& word) override;
    bool setCentre(uint32_t, std::optional<bool>) override { return false; }
    bool isCentre(uint32_t) override { return false; }
    bool swapWindows(uint32_t, uint32_t) override { return false; }
    void rearmObservers(const std::string& reason) override;
    bool canPerform(Hotkeys::Action action) const override;
    void performAction(Hotkeys::Action action) override;
    std::string bindingText(Hotkeys::Action) override { return ""; }

    int currentWorkspace() const { return current_; }

private:
    SocketServer& events_;
    LayoutExporter& layout_;
    int current_ = 0;
};

}  // namespace vorn
