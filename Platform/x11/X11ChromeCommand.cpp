/*
 * Answers the driver's "chrome" request with a JSON picture of the program's own windows, status
 * items and open menus. Each request reads the window server afresh and nothing is cached between
 * requests. The pixel comparison runs only when the request asks for it, and its results are
 * joined to the windows by id.
 */
#include "Platform/x11/X11ChromeCommand.h"

#include <nlohmann/json.hpp>

#include "Platform/desk/DriverCommands.h"
#include "Platform/ui/Menu.h"
#include "Platform/x11/X11WindowServer.h"

namespace vorn::X11ChromeCommand {

namespace {

using nlohmann::json;

// [x, y, w, h]; null for nothing.
json rectJson(const CGRect& r) { return r.isEmpty() ? json(nullptr) : json{r.minX(), r.minY(), r.width(), r.height()}; }

// One entry for each open menu, in the order openMenus() gives them.
json menusJson(const X11WindowServer& link) {
    json menus = json::array();
    for (auto& open : link.openMenus()) {
        json shown = json::array();
        for (size_t i = 0; i < open.rows.size(); ++i) {
            // `rows` runs parallel to the menu's items, and an empty row is an item not shown now.
            // It is skipped, but "index" stays the position in the whole menu, so the indices may
            // have gaps.
            if (open.rows[i].isEmpty()) continue;
            const MenuItem& item = *open.menu->items()[i];
            shown.push_back({{"index", i}, {"title", item.displayTitle()}, {"frame", rectJson(open.rows[i])},
                             {"enabled", !item.isSeparatorItem() && item.isEffectivelyEnabled()},
                             {"submenu", item.hasSubmenu()}, {"highlighted", open.menu->highlightedIndex() == i}});
        }
        menus.push_back({{"frame", rectJson(open.frame)}, {"scrollUp", rectJson(open.scrollUp)},
                         {"scrollDown", rectJson(open.scrollDown)}, {"items", shown}});
    }
    return menus;
}

}  // namespace

// The command holds the server weakly, so registering it does not keep the server alive; a request
// that comes after the server has gone gets an error.
void install(DriverCommands& driver, std::weak_ptr<X11WindowServer> link) {
    driver.addCommand("chrome", [link](const json& request) -> Result<json, std::string> {
        auto l = link.lock();
        if (!l) return unexpected(std::string("no own windows"));
        std::map<uint32_t, uint64_t> unreported;
        // is_object() comes first because value() throws on JSON that is not an object.
        if (request.is_object() && request.value("check", false) == true) unreported = l->unreportedPixels();
        json windows = json::array();
        for (auto& [id, p] : l->paintCounts()) {
            // This frame is written as four numbers even when empty, where rectJson would give
            // null.
            windows.push_back({{"window", id}, {"what", p.what}, {"title", p.title}, {"paints", p.paints},
                               {"pixels", p.pixels}, {"filled", p.filled},
                               {"frame", {p.frame.minX(), p.frame.minY(), p.frame.width(), p.frame.height()}},
                               {"shown", p.shown}});
            // Adds to the entry just pushed. A window missing from the map gets no key at all,
            // rather than a count of 0.
            if (auto it = unreported.find(id); it != unreported.end()) windows.back()["unreportedPixels"] = it->second;
        }
        json items = json::array();
        for (auto& slot : l->statusItemSlots()) items.push_back({slot.minX(), slot.minY(), slot.width(), slot.height()});
        return json{{"windows", windows}, {"statusItems", items}, {"menus", menusJson(*l)}, {"composited", l->composited()}};
    });
}

}  // namespace vorn::X11ChromeCommand
