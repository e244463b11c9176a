#pragma once
// The displays' console windows as a part of the desk: made with the window manager, it builds each
// new display's console (with the thermal state its TEMP pill falls back on), connects its slots to
// the manager's actions and its bar to the weather read already, shows, hides and retires it, and
// answers the console's click areas and window rows in desk coordinates. The slots' menus, cards and
// workspace assignment, the Command-W monitor, and what the consoles show of the desk's state (the window
// lists, the bars, the seam band; Vorn/console/ChromeRefresh.cpp) live here too. It is the manager's
// `ConsoleWindows`.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "Platform/graphics/Geometry.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/UserActions.h"

namespace vorn {

class DeskCards;
class Menu;
struct MachineReadings;
class DeskCore;

class DeskConsoleWindows final : public ConsoleWindows {
public:
    // `actions`: where the slots' workspace buttons, the row menus' moves and the DASH pads go.
    DeskConsoleWindows(DeskCore& wm, std::shared_ptr<UserActions> actions) : wm(wm), actions(std::move(actions)) {}
    DeskConsoleWindows(const DeskConsoleWindows&) = delete;
    DeskConsoleWindows& operator=(const DeskConsoleWindows&) = delete;

    // The desk whose displays the consoles belong to; it owns this part.
    DeskCore& wm;
    // The user's actions the consoles run (tests record them).
    std::shared_ptr<UserActions> actions;

    std::shared_ptr<ConsoleWindow> make(const DisplayState& display) override;
    void connect(DisplayState& display) override;
    void start() override;
    void show(ConsoleWindow& console) override;
    void hide(ConsoleWindow& console) override;
    void retire(ConsoleWindow& console) override;
    void publishRects() override;
    std::vector<Rect> clickRects(const ConsoleWindow& console) const override;
    std::vector<std::pair<Rect, WindowID>> dragRows(const ConsoleWindow& console) const override;
    uint32_t windowNumber(const ConsoleWindow& console) const override;
    const std::set<std::string>& widgetsOff() const override;
    void setWidgetsOff(const std::set<std::string>& off) override;
    void refreshList(DisplayState& display) override;
    void refreshAllLists() override;
    void refreshBar(DisplayState& display, const std::optional<std::string>& appName) override;
    void refreshBand(DisplayState& display) override;
    void setVisible(DisplayState& display, bool visible) override;
    void refreshBars(const std::optional<std::string>& appName) override;
    void refreshDeckPlan(DisplayState& display) override;
    void retheme() override;
    void flash(const std::string& text) override;
    // Feeds the shown deck plan the latest metrics (the metrics sampler's tick; Vorn/console/
    // DeckPlanRefresh.cpp); until the sampler runs its readouts keep their "—".
    void pushDeckPlanData(DisplayState& display);
    // Where the deck plan reads the machine (the desk's services' readings, handed over when the
    // parts are made; none: the readouts keep their "—").
    std::shared_ptr<MachineReadings> readings;

    // The widgets card's switch: writes the widgets switched off to the configuration file, then
    // switches them on every console; a refused write changes nothing on screen either.
    void onWidgetToggle(const std::string& key, bool on);
    // Switches console widgets off (the set) or on again: the look redrawn and the set logged.
    void applyWidgets(const std::set<std::string>& off);

    // ---- The slots' wiring (Vorn/console/ConsoleWiring.cpp).
    // Connects every callback slot of the display's console to the manager's actions and sets its bar.
    void zeraConsole(DisplayState& display);
    // Installs the Command-W monitor that closes the app's own tiles (once).
    void installCmdW();
    // The cards the console slots open (the info cards' wiring sets them; tests put theirs in), the
    // card toggle by kind, and the ask engine's listening (none: logged as interim).
    std::shared_ptr<DeskCards> cards;
    DeskCards& deskCards();
    void toggleCard(const std::string& kind, double width, const Rect& anchor);
    std::function<void()> askListen;
    // Whether the window sits in the centre set of its display's current workspace.
    bool pinnedInCentre(WindowID id);
    // A window row's context menu, popped up at `point` in the console; none for an unknown id.
    std::shared_ptr<Menu> rowMenu(WindowID id, CGPoint point, DisplayState& display);
    // Moves the window to the workspace and writes a workspace rule for its application.
    void assignWorkspace(WindowID id, int workspace);
    // The Command-W key monitor's token; 0 until installed.
    uint64_t cmdWMonitor = 0;
};

// The consoles' part of a manager made with it.
DeskConsoleWindows& deskConsoleWindows(DeskCore& wm);

}  // namespace vorn
