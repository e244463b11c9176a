#include "Platform/ui/MenuDriverCommand.h"

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/DriverCommands.h"
#include "Platform/ui/StatusItem.h"

namespace vorn::MenuDriverCommand {

using json = nlohmann::json;

namespace {

// Reaches the item at `path` now and chooses it once this request is answered (a job of the loop
// posted before the driver takes up the caller's next request): a choice that opens an alert, whose loop runs until
// the alert is answered, leaves the request answered, and the alert is listed and answered by the
// requests that follow. False when the item cannot be chosen.
bool chooseAfterAnswer(Menu& menu, const std::vector<std::string>& path) {
    auto reached = menu.reach(path);
    if (!reached) return false;
    RunLoop::main().post([reached = *reached] {
        if (reached.menu && reached.menu->isOpen()) reached.menu->performActionForItem(reached.index);
    });
    return true;
}

}  // namespace

Result<json, std::string> run(const json& request) {
    std::shared_ptr<Menu> menu = Menu::tracked();
    if (!menu) {
        size_t index = request.contains("item") && request["item"].is_number_unsigned()
                           ? request["item"].get<size_t>()
                           : 0;
        const auto& items = StatusBar::system().items();
        if (index >= items.size()) return unexpected(std::string("no status item ") + std::to_string(index));
        auto item = items[index];
        if (!item->menu) return unexpected(std::string("the status item has no menu"));
        item->click();
        menu = Menu::tracked() ? Menu::tracked() : item->menu;
    }
    if (request.contains("tag")) {
        if (!request["tag"].is_number_integer()) return unexpected(std::string("tag must be a whole number"));
        int tag = request["tag"].get<int>();
        const auto path = menu->pathOfTag(tag);
        if (path.empty() || !chooseAfterAnswer(*menu, path)) return unexpected("no enabled menu item with tag " + std::to_string(tag));
        return json{{"chosen", tag}};
    }
    if (request.contains("path")) {
        std::vector<std::string> path;
        if (request["path"].is_string()) path.push_back(request["path"].get<std::string>());
        else if (request["path"].is_array())
            for (const auto& t : request["path"])
                if (t.is_string()) path.push_back(t.get<std::string>());
        if (path.empty()) return unexpected(std::string("path must be a title or a list of titles"));
        if (!chooseAfterAnswer(*menu, path)) return unexpected("no enabled menu item at " + json(path).dump());
        return json{{"chosen", path}};
    }
    json titles = json::array();
    for (const auto& item : menu->items())
        titles.push_back(item->isSeparatorItem() ? json("-") : json(item->title));
    // The whole tree as text as well (check marks, separators, submenus indented), so a person can
    // read every entry at once.
    return json{{"menu", menu->title}, {"items", titles}, {"outline", menu->outline()}};
}

void install(DriverCommands& driver) { driver.addCommand("menu", run); }

}  // namespace vorn::MenuDriverCommand
