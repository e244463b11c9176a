// The chip row's model menu (models, the exact versions, efforts) and mode menu (the Shift+Tab
// cycle, offered only where the tile can press keys).
#include "Vorn/agenttile/LinkTile.h"

#include "Platform/ui/Menu.h"
#include "Vorn/agenttile/ChipRow.h"
#include "VornCore/agents/SessionControls.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

// Builds the menu from the chips' last meta and the fixed lists in SessionControls. Handlers hold
// the tile weakly and call its own setModel and setEffort, so a click after the tile has gone does
// nothing.
std::shared_ptr<Menu> LinkTile::modelMenu() {
    auto menu = Menu::make();
    std::weak_ptr<LinkTile> weak = weak_from_this();
    // Headings are ordinary items switched off. The lambda captures the local menu by reference
    // and must not be kept beyond this call.
    auto disabled = [&](const std::string& title) {
        auto item = menu->addItem(title);
        item->isEnabled = false;
    };
    if (chips->lastMeta.version) {
        disabled("CLAUDE CODE " + *chips->lastMeta.version);
        menu->addItem(MenuItem::separator());
    }
    // Set at the first "claude-" alias so the heading is added once; it relies on those aliases
    // standing together at the end of the list.
    bool exact = false;
    for (const auto& m : SessionControls::models) {
        const std::string alias(m.alias);
        if (!exact && UnicodeText::startsWith(alias, "claude-")) {
            exact = true;
            menu->addItem(MenuItem::separator());
            disabled("EXACT VERSION");
        }
        menu->addItem(std::string(m.label), [weak, alias](MenuItem&) {
            if (auto t = weak.lock()) t->setModel(alias);
        });
    }
    menu->addItem(MenuItem::separator());
    disabled("EFFORT");
    for (const auto& level : SessionControls::efforts) {
        const std::string l(level);
        // The title is only for display; the handler keeps its own copy of the level as the list
        // spells it.
        auto item = menu->addItem(l == "medium" ? "MEDIUM" : UnicodeText::upper(l), [weak, l](MenuItem&) {
            if (auto t = weak.lock()) t->setEffort(l);
        });
        if (chips->lastMeta.effort == l) item->state = ControlState::on;
    }
    menu->addItem(MenuItem::separator());
    disabled("Claude may also save this as your default \u2014 check /model");
    return menu;
}

// Marks the live mode with a check mark in its title. Whether keys can be pressed is asked once,
// and the answer enables or disables every mode alike.
std::shared_ptr<Menu> LinkTile::modeMenu() {
    auto menu = Menu::make();
    std::weak_ptr<LinkTile> weak = weak_from_this();
    const bool keys = canPressKeys();
    for (const auto& mode : SessionControls::modes) {
        const std::string m(mode);
        auto item = menu->addItem(SessionControls::label(m) + (chips->liveMode == m ? "  \u2713" : ""), [weak, m](MenuItem&) {
            if (auto t = weak.lock()) t->setMode(m);
        });
        item->isEnabled = keys;
    }
    // Tells the user why the whole list is disabled.
    if (!keys) {
        menu->addItem(MenuItem::separator());
        menu->addItem("Terminal.app can't send Shift+Tab \u2014 switch in its tab")->isEnabled = false;
    }
    return menu;
}

}  // namespace vorn
