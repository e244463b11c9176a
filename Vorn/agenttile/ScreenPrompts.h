#pragma once
// Terminal tabs read by their screens: the live row while the agent works, the prompts pinned below
// the transcript (PERMIT, PICK, SCREEN, SORLET), their pills' keys, the permission mode and the exit
// menu while background work runs. One screen read per tab at a time; a picker answer re-reads the
// screen first and types only into the picker it showed. Made with the tile, which owns it.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Vorn/agenttile/TileSession.h"
#include "VornCore/agents/ScreenPicker.h"
#include "VornCore/agents/SorletRefusal.h"

namespace vorn {

class LinkTile;

class ScreenPrompts {
public:
    explicit ScreenPrompts(LinkTile& tile) : tile_(tile) {}
    ScreenPrompts(const ScreenPrompts&) = delete;
    ScreenPrompts& operator=(const ScreenPrompts&) = delete;

    // The screen of the tab with pill key `key` (none: the current tab), or none for a tab without
    // one or while a read of it is in flight.
    void readScreen(std::optional<std::string> key, std::function<void(std::optional<std::string>)> done);
    // The live row of the current tab (the tile's refresh): its spinner word and how long it works.
    void updateLive(const TileSession& tab);
    // The prompt pinned below the current tab's transcript (the tile's refresh).
    void updatePrompt(const TileSession& tab);
    void showPicker(const std::optional<ScreenPicker::Picker>& found, const TileSession& tab,
                    const std::optional<std::string>& screen);
    // A waiting screen no parser reads, shown raw (and logged masked, once a minute per tab).
    bool showUnread(const std::string& screen, const TileSession& tab);
    void pickerAnswer(int index);
    void screenAnswer(int index);
    // The permission mode on the current tab's screen, shown on its chip when the tab is still shown.
    void readMode(std::function<void(std::optional<std::string>)> then);
    // Chooses "Exit and stop tasks" when the tab's screen asks about its background work.
    void stopTasksIfAsked(const std::string& key);
    // Whether the current tab takes raw keys (arrows, Esc), not only typed text.
    bool canPressKeys();
    // Whether the keychain tool last said these names are armed; asks it again off the main thread
    // when that answer is older than five seconds.
    bool sorletArmed(const std::vector<std::string>& names);

    // ---- What the screens showed, by pill key.
    std::map<std::string, SorletRefusal> sorletRefusal;
    std::set<std::string> sorletDismissed;
    std::optional<ScreenPicker::Picker> picker;
    std::optional<std::string> pickerKey;  // the tab the picker was read from
    std::vector<std::optional<int>> pickerButtons;
    // A question whose digit answer did not land: it no longer hides the screen's picker.
    std::optional<std::string> askStuckID;
    // The keychain tool's last status answer per name list (armed, when).
    std::map<std::string, std::pair<bool, double>> sorletStatus;

private:
    LinkTile& tile_;
    std::set<std::string> reading_;  // pill keys with a screen read in flight
    std::map<std::string, double> workingSince_;  // run-loop seconds
    std::optional<std::string> spinnerWord_;
    std::map<std::string, double> unreadLogged_;
    std::set<std::string> sorletAsking_;
};

}  // namespace vorn
