#include <gtest/gtest.h>

#include "Vorn/control/CommandTable.h"
#include "Vorn/control/ControlTestSupport.h"
#include "VornCore/theme/Palette.h"

namespace vorn {
namespace {

using json = nlohmann::json;

TEST(CommandTable, InlineVerbsTable) {
    struct Case {
        std::string verb;
        std::vector<std::string> words;
        bool ok;
        int code;
        json data;
    };
    const std::string unknownTail = "' \u2014 status windows layout workspace focus theme profile panel show ai doctor files";
    const std::vector<Case> cases = {
        {"status", {"ignored"}, true, 0, {{"windows", 2}, {"workspace", 0}}},
        {"Status", {}, false, 2, "unknown 'Status" + unknownTail},
        {"bogus", {}, false, 2, "unknown 'bogus" + unknownTail},
        {"layout", {}, true, 0, {{"layout", "dwindle"}}},
        {"windows", {}, true, 0, json::array({{{"id", 11}, {"app", "Terminal"}, {"title", "Notes"}}, {{"id", 12}, {"app", "Notes"}}})},
        {"workspace", {}, false, 2, "usage: workspace 1-9"},
        {"workspace", {"0"}, false, 2, "usage: workspace 1-9"},
        {"workspace", {"10"}, false, 2, "usage: workspace 1-9"},
        {"workspace", {"two"}, false, 2, "usage: workspace 1-9"},
        {"workspace", {"3"}, true, 0, "workspace 3"},
        {"workspace", {"+4"}, true, 0, "workspace 4"},
        {"focus", {}, false, 2, "usage: focus next|prev"},
        {"focus", {"Next"}, false, 2, "usage: focus next|prev"},
        {"focus", {"next", "x"}, true, 0, "next"},
        {"focus", {"prev"}, true, 0, "prev"},
        {"centre", {}, false, 4, "usage: centre <window-id|app> [on|off] \u2014 no such window"},
        {"centre", {"99"}, false, 4, "usage: centre <window-id|app> [on|off] \u2014 no such window"},
        {"center", {"11", "on"}, true, 0, {{"window_id", 11}, {"centre", true}}},
        {"centre", {"11", "off"}, true, 0, {{"window_id", 11}, {"centre", false}}},
        {"centre", {"11", "maybe"}, true, 0, {{"window_id", 11}, {"centre", true}}},  // toggles
        {"centre", {"13"}, false, 4, "centre needs the master-centre layout"},
        {"swap", {"11"}, false, 4, "usage: swap <window-id|app> <window-id|app>"},
        {"swap", {"11", "12", "13"}, false, 4, "usage: swap <window-id|app> <window-id|app>"},
        {"swap", {"11", "nope"}, false, 4, "usage: swap <window-id|app> <window-id|app>"},
        {"swap", {"11", "13"}, false, 4, "both windows must be tiled on the same display"},
        {"swap", {"Terminal", "Notes"}, true, 0, {{"a", 11}, {"b", 12}}},
        {"ax", {}, false, 2, "usage: ax rearm"},
        {"ax", {"rearm"}, true, 0, "re-armed \u2014 see `ax: observers re-armed` in vorn.log"},
        {"do", {"QUIT"}, false, 2, nullptr},
        {"do", {"fly"}, false, 2, nullptr},
        {"do", {" Retile ", "more"}, true, 0, {{"ran", "retile"}, {"does", nullptr}}},
        {"agent", {"list"}, false, 1,
         "usage: vorn agent state [ready|handoff|next|blocked|done] [--summary S] [--next N] [--by B] [--evidence E] "
         "[--looked L] \u00B7 vorn agent states \u00B7 vorn agent pipeline [PID]"},
        {"thought", {}, false, 3, "window manager unavailable"},  // the idea queue needs the window manager
        {"files", {}, false, 3, "window manager unavailable"},  // a desk verb needs the window manager
        {"perf", {"bogus"}, false, 2, "usage: vorn perf still on|off|status"},
    };
    for (const auto& c : cases) {
        std::string words;
        for (const auto& w : c.words) words += " [" + w + "]";
        SCOPED_TRACE(c.verb + words);
        test::FakeDesk desk;
        auto r = CommandTable::dispatch(c.verb, c.words, desk);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.code, c.code);
        json data = json::parse(r.data);
        if (c.data.is_null()) continue;
        if (c.data.is_object() && c.data.contains("does")) {
            EXPECT_EQ(data["ran"], c.data["ran"]);
            EXPECT_TRUE(data["does"].is_string());
            continue;
        }
        EXPECT_EQ(data, c.data);
    }
}

TEST(CommandTable, DoListAndRefusalsAndMissingCallback) {
    test::FakeDesk desk;
    for (const auto& words : {std::vector<std::string>{}, std::vector<std::string>{"--list"}}) {
        auto list = json::parse(CommandTable::dispatch("do", words, desk).data);
        ASSERT_EQ(list["actions"].size(), 64u);
        EXPECT_EQ(list["actions"][0]["action"], "toggleLayout");
        EXPECT_EQ(list["actions"][1]["binding"], "hyper r");
        EXPECT_EQ(list["excluded"], json({"quit"}));
    }
    std::string quit = json::parse(CommandTable::dispatch("do", {"QUIT"}, desk).data);
    EXPECT_EQ(quit.rfind("quit is hotkey and menu only \u2014 valid: bridge ", 0), 0u);
    EXPECT_EQ(quit.substr(quit.size() - 7), " wsPrev");
    EXPECT_TRUE(desk.performed.empty());

    CommandTable::dispatch("do", {"ws2"}, desk);
    EXPECT_EQ(desk.performed, std::vector<Hotkeys::Action>{Hotkeys::Action::ws2});
    desk.callback = false;
    auto none = CommandTable::dispatch("do", {"retile"}, desk);
    EXPECT_EQ(none.code, 3);
    EXPECT_EQ(json::parse(none.data), "dispatch unavailable");
    EXPECT_EQ(desk.performed.size(), 1u);

    desk.locked = true;
    auto locked = CommandTable::dispatch("windows", {}, desk);
    EXPECT_FALSE(locked.ok);
    EXPECT_EQ(locked.code, 7);
    EXPECT_EQ(json::parse(locked.data),
              json({{"verdict", "UNVERIFIABLE"},
                    {"reason", "screen locked"},
                    {"last_known", 2},
                    {"falsifier", "ioreg -n Root -d1 | grep CGSSessionScreenIsLocked  # Yes \u2192 locked"}}));
}

TEST(CommandTable, EveryVerbIsMatchedAndPlaceholdersSayNotAvailable) {
    EXPECT_EQ(CommandTable::verbs().size(), 45u);  // 44 verbs, "center" spelled twice
    test::FakeDesk desk;
    for (auto verb : CommandTable::verbs()) {
        auto r = CommandTable::dispatch(std::string(verb), {}, desk);
        auto data = json::parse(r.data);
        if (CommandTable::isPlaceholder(verb)) {
            EXPECT_EQ(r.code, 5) << verb;
            EXPECT_EQ(data, std::string(verb) + ": not available yet");
        } else {
            EXPECT_FALSE(data.is_string() && data.get<std::string>().rfind("unknown '", 0) == 0) << verb;
        }
    }
}

TEST(CommandTable, ContrastAuditReportsThePaletteOrAll) {
    test::FakeDesk desk;
    auto one = CommandTable::dispatch("contrast", {"ALL"}, desk);
    json data = json::parse(one.data);
    EXPECT_EQ(data["schema"], "vorn.contrast.v1");
    EXPECT_EQ(data["palettes"].size(), 1u);
    EXPECT_EQ(one.ok, data["findings"].empty());
    EXPECT_EQ(one.code, one.ok ? 0 : 3);
    auto all = CommandTable::dispatch("contrast", {"all"}, desk);
    data = json::parse(all.data);
    ASSERT_EQ(data["palettes"].size(), Palette::all().size());
    for (size_t i = 0; i < Palette::all().size(); ++i) EXPECT_EQ(data["palettes"][i], Palette::all()[i].name);
    EXPECT_NE(all.data.find("\"floor\":3.0"), std::string::npos) << all.data;
    EXPECT_NE(all.data.find("\"aa\":4.5"), std::string::npos);
}

}  // namespace
}  // namespace vorn
