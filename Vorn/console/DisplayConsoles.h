#pragma once
// The window manager's consoles as its desk input sees them (ConsoleSink): each call goes to the
// console of the display named by its key; an unknown key does nothing and answers nothing.
#include <functional>
#include <memory>

#include "Vorn/windows/ConsoleSink.h"

namespace vorn {

class ConsoleWindow;
class DeskCore;

class DisplayConsoles final : public ConsoleSink {
public:
    // The console of a display key, or none.
    using Lookup = std::function<ConsoleWindow*(const std::string& display)>;
    using Each = std::function<void(const std::function<void(ConsoleWindow&)>&)>;
    DisplayConsoles(Lookup lookup, Each each) : lookup_(std::move(lookup)), each_(std::move(each)) {}
    // The consoles of the manager's displays, while it lives.
    static std::shared_ptr<DisplayConsoles> of(std::weak_ptr<DeskCore> manager);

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
    Lookup lookup_;
    Each each_;
};

}  // namespace vorn
