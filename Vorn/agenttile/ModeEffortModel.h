#pragma once
// The agent's permission mode, reasoning effort and model on the agent tile's current tab, and the
// chip row's menus that choose them. Made with the tile, which owns it.
#include <memory>
#include <string>

namespace vorn {

class LinkTile;
class Menu;

class ModeEffortModel {
public:
    explicit ModeEffortModel(LinkTile& tile) : tile_(tile) {}
    ModeEffortModel(const ModeEffortModel&) = delete;
    ModeEffortModel& operator=(const ModeEffortModel&) = delete;

    void setMode(const std::string& mode);
    void setEffort(const std::string& level);
    void setModel(const std::string& alias);

    // The model menu (models, the exact versions, efforts) and the mode menu (the Shift+Tab cycle,
    // offered only where the tile can press keys).
    std::shared_ptr<Menu> modelMenu();
    std::shared_ptr<Menu> modeMenu();

private:
    LinkTile& tile_;
};

}  // namespace vorn
