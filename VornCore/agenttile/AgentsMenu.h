#pragma once
// The agents menu of the agent tile's add button, as an item tree: sessions lost in the last
// restart, new sessions (in the current project, a recent project, a chosen folder, or of another
// agent kind), agents in outside terminals to move in, live agents without a tab, and sessions of
// other Macs. Built afresh from plain inputs every time it opens; the caller turns actions into
// window-manager calls.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VornCore/agents/NewSession.h"
#include "VornCore/agents/RemoteLobbyRules.h"

namespace vorn::AgentsMenu {

struct Action {
    enum class Kind { none, resumeLost, pickNew, pickStructured, chooseFolder, startKind, moveAll, pick, addRemote, addAll };
    Kind kind = Kind::none;
    std::vector<std::string> ids;  // resumeLost: session ids; addAll: listed ids
    std::string folder;            // pickNew, pickStructured, startKind
    std::string key;               // chooseFolder: the folder run's key
    std::optional<NewSession> session;
    int64_t pid = 0;               // pick
    std::string host;              // addRemote, addAll
    std::string id;                // addRemote
    bool operator==(const Action&) const = default;
};

struct Item {
    std::string title;
    bool separator = false;
    bool enabled = true;
    Action action;
    std::vector<Item> children;
    static Item line() { return {"", true, false, {}, {}}; }
    static Item label(std::string t) { return {std::move(t), false, false, {}, {}}; }
    bool operator==(const Item&) const = default;
};

struct Lost {
    std::string sessionId, name;
    std::optional<std::string> title;
};
struct Live {
    int64_t pid = 0;
    std::string label;  // name or project, upper case
    std::string state;  // the board's state word
    std::string host;   // "VORN·TERM", "TERMINAL", "ITERM2" or the other program in upper case
};
struct RemoteHost {
    std::string host;
    std::optional<std::vector<RemoteLobbyRules::Listed>> rows;  // none before the first answer
    std::optional<std::string> error;
};

struct Inputs {
    std::vector<Lost> lost;
    std::optional<std::string> recordFolder;   // the current tab's agent record folder
    std::optional<std::string> currentFolder;  // settled for the kind submenus
    bool structured = false;                   // a structured starter exists
    bool laneHolder = false;
    std::set<std::string> found;               // the probe's result
    std::vector<std::string> recent;
    std::string home;
    int outsideTabs = 0;                       // tabs in Terminal or iTerm2
    std::vector<Live> untabbed;
    std::vector<RemoteHost> remotes;
    std::set<std::pair<std::string, std::string>> remoteTabs;  // (host, id) already tabs
};

// The folder runs of "NEW IN FOLDER" and the folder panel: (key, verb).
std::vector<std::pair<std::string, std::string>> folderRuns(bool structured, bool laneHolder, const std::set<std::string>& found);
// "PROJECT   ~/path".
std::string folderTitle(const std::string& folder, const std::string& home);

std::vector<Item> build(const Inputs& in);

}  // namespace vorn::AgentsMenu
