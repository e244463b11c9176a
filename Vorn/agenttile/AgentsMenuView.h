#pragma once
// The agents menu of the agent tile's add button, made from the item tree with the tile's current
// data (sessions lost in a restart, new sessions by kind and folder, agents not yet tabbed, other
// machines' sessions); the folder panel; the recent projects and the installed-tools probe, both
// worked out off the main thread (the menu shows their last results). Made with the tile, which
// owns it.
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/graphics/Geometry.h"
#include "VornCore/agenttile/AgentsMenu.h"

namespace vorn {

class LinkTile;
class Menu;
class View;

class AgentsMenuView {
public:
    explicit AgentsMenuView(LinkTile& tile) : tile_(tile) {}
    AgentsMenuView(const AgentsMenuView&) = delete;
    AgentsMenuView& operator=(const AgentsMenuView&) = delete;

    // Pops the menu up at `point` in `view`.
    void offerAgents(View& view, CGPoint point);
    std::shared_ptr<Menu> agentsMenu();
    AgentsMenu::Inputs agentsMenuInputs();
    void runAction(const AgentsMenu::Action& action);
    // The folder panel for a new session of the kind `key`.
    void chooseFolder(const std::string& key);

    // The agent tools found installed, as the last probe saw them.
    static std::set<std::string> agentsFound();
    static void probeAgents();
    // The folders of the newest agent sessions under `home`, newest first.
    static std::vector<std::string> recentProjects(const std::string& home, size_t limit);
    static void refreshRecentProjects();

private:
    LinkTile& tile_;
};

}  // namespace vorn
