#pragma once
// The consoles' clicks and hover until the bar event tap hands them over: an active desk tap swallows
// a left or right mouse-down inside any console's click areas (its clickable rectangles and DASH
// pads) and hands it to the console of the display holding the point; each move of the pointer
// moves the hover highlight of the console under it, so a still pointer costs nothing. Clicks are handled on the main loop after the tap has answered, so the desk is never
// re-entered from the tap. Main thread.
#include <functional>
#include <memory>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/EventTap.h"
#include "Platform/desk/PointerMoves.h"
#include "Vorn/windows/RailClicks.h"

namespace vorn {

class ConsoleWindow;

class ConsoleClickRoute : public RailClicks {
public:
    // The consoles with their screens' frames (global top-down), read at every event.
    struct Target {
        ConsoleWindow* console = nullptr;
        CGRect screen;
    };
    using Targets = std::function<std::vector<Target>()>;
    // Whether the consoles take clicks at all (not in the plain look).
    using Active = std::function<bool()>;

    ConsoleClickRoute(RunLoop& loop, Targets targets, Active active);
    ~ConsoleClickRoute() override;
    ConsoleClickRoute(const ConsoleClickRoute&) = delete;
    ConsoleClickRoute& operator=(const ConsoleClickRoute&) = delete;

    bool installed() const { return static_cast<bool>(tap_); }
    // The console whose screen holds the point, else the first; none without consoles.
    ConsoleWindow* consoleAt(CGPoint p) const;
    // Whether a click at the point lands in a console's click area.
    bool clickable(CGPoint p) const;
    // Whether the point lies on one of a console's window rows.
    bool onRow(CGPoint p) const;
    // When set and true, a left press on a window row is left to the bar event tap, which clicks it
    // as this route would and also drags the row out of the console.
    std::function<bool()> rowsToBarTap;
    // The bar tap's clicks on the chrome, handed to the console of the display holding the point.
    void railClick(Point p, bool shift) override;
    void railRightClick(Point p) override;

private:
    static CGEventRef tapped(CGEventTapProxy, CGEventType type, const CGEventRef& event, void* self);
    void moved(CGPoint p);

    RunLoop& loop_;
    Targets targets_;
    Active active_;
    CFMachPortRef tap_;
    std::unique_ptr<PointerMoves> hover_;
    std::shared_ptr<ConsoleClickRoute*> alive_;
};

}  // namespace vorn
