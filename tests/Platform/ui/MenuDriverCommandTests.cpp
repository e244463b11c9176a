#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/desk/Desk.h"
#include "Platform/desk/DeskDriver.h"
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

    EXPECT_EQ(ask(R"({"cmd":"menu","path":["Layout","Columns"]})")["ok"], true);
    EXPECT_EQ(ask(R"({"cmd":"menu","tag":12})")["ok"], true);
    EXPECT_EQ(ask(R"({"cmd":"menu","path":"Reload config"})")["ok"], true);
    EXPECT_EQ(ran, (std::vector<std::string>{"columns", "columns", "reload"}));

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
        if (auto open = Menu::tracked()) open->close();
        auto answer = ask(r.request);
        EXPECT_EQ(answer["ok"], false) << r.request;
        EXPECT_EQ(answer["error"], r.error) << r.request;
    }
    EXPECT_EQ(ran.size(), 3u);
}

}  // namespace
}  // namespace vorn::test
