#pragma once
// Slash commands in the agent tile's prompt line: the catalogue of the current agent's tool version
// and folder, loaded off the main thread once per key (a result for a key no longer wanted is
// dropped), and the menu above the field that filters it as the user types. The menu is the tile's
// (`slashMenu`). Made with the tile, which owns it.
#include <optional>
#include <string>
#include <vector>

#include "VornCore/transcripts/SlashCatalog.h"

namespace vorn {

class LinkTile;

class SlashLine {
public:
    explicit SlashLine(LinkTile& tile) : tile_(tile) {}
    SlashLine(const SlashLine&) = delete;
    SlashLine& operator=(const SlashLine&) = delete;

    // Loads the catalogue for the current tab when its tool version or folder changed.
    void loadSlashIfNeeded();
    // Shows the commands matching what the field holds, or hides the menu.
    void updateSlash();
    // Stands the menu above the field and the strips shown over it.
    void placeSlashMenu();
    // The command of a prompt's first word, when the catalogue knows it (by name or alias).
    std::optional<SlashCommand> command(const std::string& name) const;

    // The catalogue as last loaded.
    std::vector<SlashCommand> commands;

private:
    LinkTile& tile_;
    std::string loadedFor_;  // the version and folder of the last load
};

}  // namespace vorn
