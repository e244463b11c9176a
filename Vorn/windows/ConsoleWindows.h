#pragma once
// The displays' console windows as the window manager makes, shows and reads them: each display gets
// its console when it appears and retires it when it goes; display sync shows and hides it with the
// rest of the chrome, the bar tap takes its click areas and window rows, and the configuration
// switches its bar widgets; the desk's start installs the Command-W monitor that closes the app's
// own tiles. The layout pass, the focus, the looks and the desk commands push what the consoles show
// through it: the window lists, the bars, the seam band, and the flashes that tell the user what
// just happened. The console chrome implements it (the window itself is its own type, named here
// only); the manager is made with it. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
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
    // Hands the bar tap every console's click rectangles and window rows (after the rows change).
    virtual void publishRects() = 0;
    // Where a click on the console means something, and its window rows that can be dragged out
    // with their windows, in desk coordinates.
    virtual std::vector<Rect> clickRects(const ConsoleWindow& console) const = 0;
    virtual std::vector<std::pair<Rect, WindowID>> dragRows(const ConsoleWindow& console) const = 0;
    // The number the window server gave the console (0 while it has none), which the desk never tiles.
    virtual uint32_t windowNumber(const ConsoleWindow& console) const = 0;
    // The bar widgets switched off on every console.
    virtual const std::set<std::string>& widgetsOff() const = 0;
    virtual void setWidgetsOff(const std::set<std::string>& off) = 0;

    // What a display's console shows, pushed from the desk's state: its window list and workspace
    // strip (then the bar tap's rows), its bar's application name (absent: the focused window's, else
    // the frontmost application's), layout name and gap scale, and the outer band its seam notch is
    // cut into after the gaps, the chrome switch or the look changed.
    virtual void refreshList(DisplayState& display) = 0;
    virtual void refreshAllLists() = 0;
    virtual void refreshBar(DisplayState& display, const std::optional<std::string>& appName) = 0;
    virtual void refreshBand(DisplayState& display) = 0;
    // Shows or hides the display's console with the chrome switch and the look.
    virtual void setVisible(DisplayState& display, bool visible) = 0;
    // Every console's bar with the application name (as `refreshBar`).
    virtual void refreshBars(const std::optional<std::string>& appName) = 0;
    // The display's deck plan: shown over the tiling area while its current workspace holds no
    // window, with the chrome on in the standard look; laid out there and fed the latest metrics.
    virtual void refreshDeckPlan(DisplayState& display) = 0;

    // A new look or widget set: every console drawn again, then its display's chrome and its bar,
    // and the bar tap given the new click areas.
    virtual void retheme() = 0;
    // A message to the user on every display's console for 2.2 s (a saved profile, a new
    // wallpaper, an update found); with no display, nothing.
    virtual void flash(const std::string& text) = 0;
};

}  // namespace vorn
