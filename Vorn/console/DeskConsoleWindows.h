#pragma once
// The displays' console windows as a part of the desk: made with the window manager, it builds each
// new display's console (with the thermal state its TEMP pill falls back on), connects it to the
// manager's actions and to the weather read already, shows, hides and retires it, and answers the
// console's click areas and window rows in desk coordinates. It is the manager's `ConsoleWindows`.
// Main thread only.
#include "Vorn/windows/ConsoleWindows.h"

namespace vorn {

class WindowManager;

class DeskConsoleWindows final : public ConsoleWindows {
public:
    explicit DeskConsoleWindows(WindowManager& wm) : wm(wm) {}
    DeskConsoleWindows(const DeskConsoleWindows&) = delete;
    DeskConsoleWindows& operator=(const DeskConsoleWindows&) = delete;

    // The desk whose displays the consoles belong to; it owns this part.
    WindowManager& wm;

    std::shared_ptr<ConsoleWindow> make(const DisplayState& display) override;
    void connect(DisplayState& display) override;
    void show(ConsoleWindow& console) override;
    void hide(ConsoleWindow& console) override;
    void retire(ConsoleWindow& console) override;
    std::vector<Rect> clickRects(const ConsoleWindow& console) const override;
    std::vector<std::pair<Rect, WindowID>> dragRows(const ConsoleWindow& console) const override;
    const std::set<std::string>& widgetsOff() const override;
    void setWidgetsOff(const std::set<std::string>& off) override;
};

}  // namespace vorn
