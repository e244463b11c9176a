#pragma once
// The desk object, built on the desk's core (DeskCore.h: the managed windows, the displays and their
// workspaces, the applications' elements and actors, the write bookkeeping, the animator): the
// operations the manager keeps itself (display sync, discovery, the layout pass, the chrome, focus,
// start and configuration) and the parts made with it, each with a header of its own (observation,
// placement, size check, workspaces, desk state, desk commands). One instance, owned by a
// shared_ptr; every timer, delayed step, actor completion and notification it hands out holds it
// weakly and does nothing once it is gone. Main thread only.
#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/notifications/NotificationCenter.h"
#include "Vorn/base/CommandResult.h"
#include "Vorn/windows/ConsoleSink.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskProfiles.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/DisplayState.h"
#include "Vorn/windows/EventPublisher.h"
#include "Vorn/windows/LayoutModel.h"
#include "Vorn/windows/Managed.h"
#include "Vorn/windows/WindowProbe.h"
#include "VornCore/config/VornConfig.h"
#include "VornCore/hotkeys/HotkeyAction.h"
#include "VornCore/layout/DeskShape.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

class Window;
class AXActor;
class BarDragTap;
class DeskCommands;
class DeskDrags;
class DeskPersistence;
class DeskPlacement;
class DeskObservation;
class DeskSizes;
class DeskWorkspaces;
class DeskHealing;
class DeskHealth;
class DeskNavigation;
// The parts of the manager and the consoles it owns.
class MouseFocus;
class DeskDormancy;
class ThemeLookHost;
class UserActions;
// The desk's services.
class DeskServiceHooks;
class DeskWeatherHooks;
class AgentSideHooks;
class TileProfiles;
struct CommandResult;
// The own panels and tiles, the looks, and the services the agent-facing verbs reach.
class DeskTiles;
class DeskOwnTiles;
class DeskLooks;

class WindowManager : public DeskCore, public std::enable_shared_from_this<WindowManager> {
public:
    // Knows the connected displays (first display sync done) and manages no window yet. `makeParts`
    // makes the parts from the folders above the desk's own (the desk's assembly in the shell), after
    // the manager's own parts and before the first display sync.
    using PartsMaker = std::function<void(WindowManager&)>;
    static std::shared_ptr<WindowManager> make(RunLoop& loop, const PartsMaker& makeParts);
    // Releases the fields only: nothing is stopped or closed (the timers find the manager gone).
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // ---- The windows, the displays, the write bookkeeping and the life-cycle flags are the core's
    // (DeskCore.h); what only the manager's own operations keep follows.
    bool radiiLogged = false;
    bool warnedColumnFloor = false;
    uint64_t latencyTimer = 0;

    // Connects the animator to the actors and the size check, starts the 30 s latency line, and
    // discovers the regular applications' windows; `discovered` runs when every application reported.
    void start(std::function<void()> discovered = nullptr);

    // One latency line per application with writes since its last line.
    void logLatencies();

    // ---- Displays (SyncDisplays.cpp).
    // Brings `displays` in step with the screens: new displays get a state and chrome, known ones
    // show their chrome again; then the configuration re-resolves and a layout pass is scheduled.
    void syncDisplays() override;
    // Retires a display confirmed gone: its chrome closes and its windows move to the first
    // remaining display.
    void removeDisplay(const std::string& key);
    // The chrome windows' numbers: the rails, the handles and the console of every display.
    void refreshChromeIDs();

    // ---- Discovery (Discovery.cpp).
    void discoverAll(std::function<void()> completion = nullptr);
    void discover(const NSRunningApplication& app, std::function<void()> completion = nullptr) override;
    bool consider(const WindowProbe& probe, pid_t pid, const std::string& appName,
                  const std::optional<std::string>& bundle, const std::shared_ptr<AXActor>& actor) override;

    // ---- Layout pass (Vorn/tiling/LayoutPass.cpp).
    void scheduleLayout() override;
    void layoutNow() override;
    void applyLayout(bool animated) override;
    void applyLayout(DisplayState& display, bool animated, bool persistAfter) override;
    void settled(WindowID id) override;
    void persist() override;
    int persistCount() const { return persistCount_; }
    // The layout passes run so far (each display counts once).
    int passCount() const { return passCount_; }

    // ---- Chrome (Vorn/tiling/RenderChrome.cpp).
    void renderChrome(DisplayState& display, bool animated) override;
    // Where the focus ring goes on a display: the focused tile's slot and corner radius in the plain
    // or cassette look; none when no ring shows there.
    struct RingPlace {
        Rect rect;
        double radius = 0;
    };
    using FocusRing = std::optional<RingPlace>;
    FocusRing plainFocusRect(DisplayState& display);
    void refreshRadii() override;

    // ---- Observation (Vorn/windows/DeskObservation.h: the workspace, screen and lock handlers, the
    // Accessibility observers and what their notifications do to the managed windows), made with
    // the manager; the window set's own changes stay here (Vorn/windows/Observation.cpp).
    void remove(WindowID id) override;
    void storeWindow(Managed record) override;
    std::optional<Managed> eraseWindow(WindowID id) override;
    void dropWindowState(WindowID id) override;

    // ---- Focus (Vorn/windows/Focus.cpp).
    void updateFocus() override;
    void readFocusedWindow(pid_t pid, std::function<void(std::optional<WindowID>)> done) override;
    void setFocused(std::optional<WindowID> id) override;
    // The `windows` event for windows that joined or left the managed set (each list sorted here).
    void windowsChanged(std::vector<WindowID> added, std::vector<WindowID> removed);
    // The same for a change of the whole map from the keys `before` to the present ones.
    void windowsChangedFrom(const std::set<WindowID>& before);
    void focusWindow(WindowID id, bool raise) override;

    // ---- Placement (Vorn/windows/DeskPlacement.h: the rules, the priority, the leaf a new window takes,
    // the centred overlay) and the size check with the minimums (Vorn/windows/DeskSizes.h), made with
    // the manager.

    // ---- The desk held weakly, the displays' flapping (SyncDisplays.cpp) and the bar event tap's
    // callbacks.
    std::weak_ptr<DeskCore> weakCore() override { return weak_from_this(); }
    bool flapReapPending = false;
    void scheduleFlapReap();

    // ---- Operations defined in files named after them across the desk's folders.
    // Every display's focus ring where `plainFocusRect` puts it.
    void refreshFocusRings() override;

    // ---- Start-up, configuration and shutdown (Vorn/windows/Start.cpp, ConfigApply.cpp).
    // The second phase of start, when the first discovery reported: restore, focus, the reconcile
    // timer, the panels, the start line.
    void completeStart();
    // Adopts a reloaded configuration while the desk runs.
    void apply(const VornConfig& config);
    // What a reload reaches beyond the desk, installed with the service clients: the action ring
    // armed again (posted). None: nothing more is done.
    std::function<void()> armRing;
    // The look switches a reloaded configuration reaches (the desk's looks, installed with the
    // service clients); none: the theme's flags are set directly.
    ThemeLookHost* themeHost = nullptr;
    // The user's actions (hot-key actions through the application's dispatch, the workspace
    // switch), made with the service clients and handed to every part that runs them; the shell
    // installs the dispatch and hands them to the control socket.
    std::shared_ptr<UserActions> userActions;

    bool watchesScreens() const override { return screensObserver_.active(); }

private:
    explicit WindowManager(RunLoop& loop);
    void init(const PartsMaker& makeParts);
    bool snapWindows() const;
    void writeFrame(WindowID id, const AXUIElementRef& element, std::optional<CGPoint> position,
                    std::optional<CGSize> size);

    NotificationCenter::Observation screensObserver_;
    int persistCount_ = 0;
    int passCount_ = 0;
};

}  // namespace vorn
