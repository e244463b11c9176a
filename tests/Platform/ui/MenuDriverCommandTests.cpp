/*
 * Drives a status item's menu through the desk driver's JSON commands, as a script controlling the
 * desktop would. A request without a path or tag opens the menu and lists its titles; one with
 * either picks an item, gets its answer at once, and has the action run when the loop next turns.
 * Each choice is therefore followed by a drain before its effect is checked.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/simdesk/Desk.h"
#include "Platform/simdesk/DeskDriver.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/MenuDriverCommand.h"
#include "Platform/ui/StatusItem.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn::test {
namespace {

using json = nlohmann::json;
using MenuDriverTest = UiTest;

// The desk driver opens the status item's menu and chooses by title path or tag, as a person would.
TEST_F(MenuDriverTest, DriverChoosesStatusMenuItemsByPathOrTag) {
    std::vector<std::string> ran;
    auto item = StatusBar::system().statusItem(StatusItem::variableLength);
    auto menu = Menu::make("VORN");
    menu->addItem("Reload config", [&](MenuItem&) { ran.push_back("reload"); });
    auto layout = menu->addItem("Layout");
    auto sub = Menu::make("Layout");
    sub->addItem("Columns", [&](MenuItem&) { ran.push_back("columns"); })->tag = 12;
    // Has neither an action nor a submenu, so it counts as disabled and serves the first refusal
    // below.
    sub->addItem("Disabled");
    layout->setSubmenu(sub);
    item->menu = menu;

    auto desk = std::make_shared<Desk>(loop());
    DeskDriver driver(desk, loop(), "/tmp");
    MenuDriverCommand::install(driver);
    auto ask = [&](const std::string& line) { return json::parse(driver.handle(line)); };

    auto listing = ask(R"({"cmd":"menu"})");
    EXPECT_EQ(listing["ok"], true);
    EXPECT_EQ(listing["items"], json({"Reload config", "Layout"}));
    menu->close();

    // A choice is answered first and made right after, in the same turn of the loop: an action that
    // waits (an alert's own loop) never holds the answer back.
    EXPECT_EQ(ask(R"({"cmd":"menu","path":["Layout","Columns"]})")["ok"], true);
    // The answer is already in hand while nothing has run yet; the drain below runs the action.
    EXPECT_TRUE(ran.empty());
    loop().drain();
    EXPECT_EQ(ran, std::vector<std::string>{"columns"});
    EXPECT_EQ(ask(R"({"cmd":"menu","tag":12})")["ok"], true);
    loop().drain();
    EXPECT_EQ(ask(R"({"cmd":"menu","path":"Reload config"})")["ok"], true);
    loop().drain();
    // Tag 12 found Columns inside the submenu without a path, and a single title works as a path
    // without a list.
    EXPECT_EQ(ran, (std::vector<std::string>{"columns", "columns", "reload"}));
    EXPECT_FALSE(menu->isOpen());

    struct Refusal {
        const char* request;
        const char* error;
    };
    const Refusal refusals[] = {
        {R"({"cmd":"menu","path":["Layout","Disabled"]})", R"(no enabled menu item at ["Layout","Disabled"])"},
        {R"({"cmd":"menu","tag":99})", "no enabled menu item with tag 99"},
        {R"({"cmd":"menu","tag":"x"})", "tag must be a whole number"},
        {R"({"cmd":"menu","path":[]})", "path must be a title or a list of titles"},
        {R"({"cmd":"menu","item":3})", "no status item 3"},
    };
    for (const auto& r : refusals) {
        // An earlier request may have left a menu open, so each refusal starts with none tracked.
        if (auto open = Menu::tracked()) open->close();
        auto answer = ask(r.request);
        // Gives a wrongly queued action the chance to run, so that the final count of 3 would
        // expose it.
        loop().drain();
        EXPECT_EQ(answer["ok"], false) << r.request;
        EXPECT_EQ(answer["error"], r.error) << r.request;
    }
    EXPECT_EQ(ran.size(), 3u);
}

}  // namespace
}  // namespace vorn::test
