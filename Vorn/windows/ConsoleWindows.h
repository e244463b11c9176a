#pragma once
// The displays' console windows as the window manager makes, shows and reads them: each display gets
// its console when it appears and retires it when it goes; display sync shows and hides it with the
// rest of the chrome, the bar tap takes its click areas and window rows, and the configuration
// switches its bar widgets; the desk's start installs the Command-W monitor that closes the app's
// own tiles. The console chrome implements it (the window itself is its own type,
// named here only); the manager is made with it. Main thread only.
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "VornCore/geometry/Rect.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

class ConsoleWindow;
class DisplayState;

class ConsoleWindows {
public:
    virtual ~ConsoleWindows() = default;

    // A new display's console at its top-left corner over its visible frame: built, not yet shown.
    virtual std::shared_ptr<ConsoleWindow> make(const DisplayState& display) = 0;
    // Connects a new display's console to the desk: its callback slots, its bar and the readings
    // known already.
    virtual void connect(DisplayState& display) = 0;
    // At the desk's start (once): the Command-W monitor that closes the app's own tiles.
    virtual void start() = 0;
    virtual void show(ConsoleWindow& console) = 0;
    virtual void hide(ConsoleWindow& console) = 0;
    // Stops and closes the console of a display that goes.
    virtual void retire(ConsoleWindow& console) = 0;
    // Where a click on the console means something, and its window rows that can be dragged out
    // with their windows, in desk coordinates.
    virtual std::vector<Rect> clickRects(const ConsoleWindow& console) const = 0;
    virtual std::vector<std::pair<Rect, WindowID>> dragRows(const ConsoleWindow& console) const = 0;
    // The bar widgets switched off on every console.
    virtual const std::set<std::string>& widgetsOff() const = 0;
    virtual void setWidgetsOff(const std::set<std::string>& off) = 0;
};

}  // namespace vorn
