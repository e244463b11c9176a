#pragma once
// What the control commands need of the window manager (`WindowManagerControl` in the program, a
// recording fake in tests): every verb of the command table reaches the desk through this interface
// alone. The calls with a body here answer as a desk without that part does
// (Vorn/control/DeskControl.cpp).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Vorn/base/CommandResult.h"
#include "VornCore/hotkeys/HotkeyAction.h"

namespace vorn {

struct Observability {
    bool observable = true;
    bool locked = false;
    bool asleep = false;  // the main display
};

class DeskControl {
public:
    virtual ~DeskControl() = default;

    virtual nlohmann::json cliStatus() = 0;   // the 14-member status object
    // Whether the status now reads what moves without the main loop hearing of it (the pointer,
    // which picks the active display when no focused window does): such an answer is read afresh
    // for every request, never kept between turns.
    virtual bool statusFollowsPointer() { return false; }
    virtual nlohmann::json cliWindows() = 0;  // one row per managed window
    virtual nlohmann::json cliLayout() = 0;   // the layout export, {} when missing
    virtual Observability observability() = 0;

    // 0-based workspace on the active display.
    virtual void switchWorkspace(int index) = 0;
    virtual void focus(int offset) = 0;
    // A window id, an application or a title to a managed window id.
    virtual std::optional<uint32_t> resolveWindow(const std::string& word) = 0;
    // `on` absent: toggle. False when the layout has no centre to pin to.
    virtual bool setCentre(uint32_t id, std::optional<bool> on) = 0;
    virtual bool isCentre(uint32_t id) = 0;
    virtual bool swapWindows(uint32_t a, uint32_t b) = 0;
    virtual void rearmObservers(const std::string& reason) = 0;

    // The desk input's action callback; false while it is not installed (for this action).
    virtual bool canPerform(Hotkeys::Action action) const = 0;
    virtual void performAction(Hotkeys::Action action) = 0;
    // The chord shown for an action in the shared hot-key table, "" without one.
    virtual std::string bindingText(Hotkeys::Action action) = 0;

    // The `comms` verb: reports and steers the notification-banner watcher.
    virtual CommandResult cliComms(const std::vector<std::string>& words);

    // ---- Service panels, diagnostics and the video tile. Each answers code 5 "<verb>: not available yet" on a desk that does not have it.
    virtual CommandResult cliDoctor();
    virtual CommandResult cliAI(const std::vector<std::string>& words);
    virtual CommandResult cliMinimums(const std::vector<std::string>& words);
    virtual CommandResult cliFind(const std::vector<std::string>& words);
    virtual CommandResult cliCloudflare(const std::vector<std::string>& words);
    virtual CommandResult cliTollo(const std::vector<std::string>& words);
    // The video tile as the `tv` verb sees it; a desk without one shows no tile and plays nothing.
    struct VideoState {
        bool on = false;
        bool muted = false;
        int volume = 0;                  // 0 to 100
        std::string playing = "series";  // the current target's label
        std::string player;              // "loading", "loaded", "unavailable", "no engine"; "" when off
    };
    virtual bool offersVideo() const { return false; }
    virtual VideoState videoState() { return {}; }
    virtual CommandResult tvPlay(const std::optional<std::string>& link);
    virtual void toggleVideoTile() {}
    virtual void videoNext() {}
    virtual void videoTogglePlay() {}
    virtual void videoToggleMute() {}
    // The `term` verb: holder sessions, the agent tile and its tabs, moves and resumes.
    virtual CommandResult cliTerm(const std::vector<std::string>& words);

    // ---- The desk's reports, arrange and undo, looks, panels, the conversation tiles, the action
    // ring, the files drawer, the gesture probe and the idea queue, each run on the window manager
    // (Vorn/control/DeskVerbs.cpp). Each answers code 3 "window manager unavailable" on a desk
    // without one.
    virtual CommandResult cliSessions();
    virtual CommandResult cliShape(const std::vector<std::string>& words);
    virtual CommandResult cliArrange(const std::vector<std::string>& words);
    virtual CommandResult cliUndo();
    virtual CommandResult cliFeedbackReview(const std::vector<std::string>& words);
    virtual CommandResult cliShow(const std::vector<std::string>& words);
    virtual CommandResult cliPanel(const std::vector<std::string>& words);
    virtual CommandResult cliPowerUp();
    virtual CommandResult cliTheme(const std::vector<std::string>& words);
    virtual CommandResult cliPlain(const std::vector<std::string>& words);
    virtual CommandResult cliCassette(const std::vector<std::string>& words);
    virtual CommandResult cliSkin(const std::vector<std::string>& words);
    virtual CommandResult cliProfile(const std::vector<std::string>& words);
    virtual CommandResult cliMessages(const std::vector<std::string>& words);
    virtual CommandResult cliSetup(const std::vector<std::string>& words);
    virtual CommandResult cliAsk(const std::vector<std::string>& words);
    virtual CommandResult cliRing(const std::vector<std::string>& words);
    virtual CommandResult cliFiles(const std::vector<std::string>& words);
    virtual CommandResult cliGestures(const std::vector<std::string>& words);
    virtual CommandResult cliThought(const std::vector<std::string>& words);
};

}  // namespace vorn
