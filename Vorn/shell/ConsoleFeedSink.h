#pragma once
// The window manager's console sink over the consoles the shell's desk shows: a display key finds
// the console of the screen that holds the display's centre. Held by the window manager while the
// desk lives; a display without a console takes nothing and answers nothing.
#include <functional>
#include <memory>

#include "Vorn/windows/ConsoleSink.h"

namespace vorn {

class ConsoleFeed;
class ConsoleWindow;
class WindowManager;

class ConsoleFeedSink final : public ConsoleSink {
public:
    // `feed` answers the consoles at each call (none while they do not exist).
    ConsoleFeedSink(std::weak_ptr<WindowManager> wm, std::function<ConsoleFeed*()> feed);

    void flash(const std::string& display, const std::string& text, double seconds) override;
    void flashAll(const std::string& text, double seconds) override;
    void setDropHint(const std::string& display, const std::optional<std::string>& hint) override;
    void setDragTarget(const std::string& display, std::optional<WindowID> row, std::optional<int> cell) override;
    bool hasDragTarget(const std::string& display) const override;
    void setTradeArmed(const std::string& display, std::optional<WindowID> id) override;
    std::optional<WindowID> tradeArmed(const std::string& display) const override;
    std::vector<std::pair<Rect, WindowID>> dragRows(const std::string& display) const override;
    std::optional<int> stripCell(const std::string& display, Point p) const override;
    std::optional<Rect> appRect(const std::string& display) const override;

private:
    ConsoleWindow* console(const std::string& display) const;

    std::weak_ptr<WindowManager> wm_;
    std::function<ConsoleFeed*()> feed_;
};

}  // namespace vorn
