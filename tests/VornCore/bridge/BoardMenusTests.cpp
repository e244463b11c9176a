// The board's menus as item trees, the end question, pane keys and the hover key.
#include <gtest/gtest.h>

#include "VornCore/bridge/BoardMenus.h"

namespace vorn {
namespace {

using namespace BoardMenus;
using Does = Item::Does;

std::vector<std::string> titles(const std::vector<Item>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.separator ? "---" : i.title);
    return out;
}

SessionLedger::Entry entry(const std::string& name, std::optional<double> goneAt, std::optional<std::string> title) {
    SessionLedger::Entry e;
    e.sessionId = "id-" + name;
    e.name = name;
    e.goneAt = goneAt;
    e.title = std::move(title);
    return e;
}

TEST(BoardInputMenus, PadMenuFollowsTheMoveBlocker) {
    EXPECT_EQ(titles(pad("API", std::nullopt)),
              (std::vector<std::string>{"Go to API's terminal", "---", "End API\u2026", "Move API into Vorn\u2026"}));
    EXPECT_EQ(titles(pad("API", std::string("already in Vorn"))).size(), 3u);
    const auto blocked = pad("API", std::string("working"));
    EXPECT_EQ(blocked.back().title, "Move API into Vorn \u2014 working");
    EXPECT_FALSE(blocked.back().enabled);
    EXPECT_EQ(pad("API", std::nullopt)[3].does, Does::move);
}

TEST(BoardInputMenus, RecoverMenusWithAndWithoutRestartLosses) {
    const double now = 800'000'000;
    const std::vector<SessionLedger::Entry> rec{entry("api", now - 120, std::string("Fix login")),
                                                entry("web", std::nullopt, std::nullopt),
                                                entry("db", now - 7200, std::nullopt)};
    EXPECT_EQ(titles(recover(rec, 1, now)),
              (std::vector<std::string>{"LOST IN RESTART \u00B7 1", "api \u00B7 LOST 2M AGO  \u00B7  Fix login", "RESUME ALL 1",
                                        "---", "OLDER \u00B7 2", "web", "db \u00B7 LOST 2H AGO", "---", "DISMISS OLDER (2)"}));
    EXPECT_EQ(titles(recover(rec, 0, now)),
              (std::vector<std::string>{"LOST WITHOUT /EXIT \u00B7 3", "api \u00B7 LOST 2M AGO  \u00B7  Fix login", "web",
                                        "db \u00B7 LOST 2H AGO", "---", "DISMISS ALL (3)"}));
    EXPECT_EQ(titles(recover({rec[0]}, 1, now)),
              (std::vector<std::string>{"LOST IN RESTART \u00B7 1", "api \u00B7 LOST 2M AGO  \u00B7  Fix login", "RESUME ALL 1",
                                        "---"}));  // an empty group adds nothing
    const auto menu = recover(rec, 1, now);
    const Item& api = menu[1];
    EXPECT_EQ(api.does, Does::resume);
    EXPECT_EQ(titles(api.children), (std::vector<std::string>{"Resume last session", "New conversation in api", "---", "Dismiss"}));
    EXPECT_EQ(api.children[1].does, Does::restart);
    EXPECT_EQ(api.children[3].value, "id-api");
    EXPECT_FALSE(menu[0].enabled);

    EXPECT_EQ(titles(recoverRow(rec[1])),
              (std::vector<std::string>{"Resume web \u00B7 last session", "Restart web \u00B7 new conversation", "---", "Dismiss web"}));
}

TEST(BoardPanes, ModeAndModelMenusAndTheEndQuestion) {
    const auto m = modes();
    EXPECT_EQ(titles(m), (std::vector<std::string>{"MANUAL", "ACCEPTEDITS", "PLAN", "AUTO"}));
    EXPECT_EQ(m[1].value, "acceptEdits");
    const auto models = BoardMenus::models();
    EXPECT_EQ(models[1].title, "OPUS");
    EXPECT_EQ(models[1].value, "opus");
    EXPECT_EQ(models.size(), 9u);

    const auto one = endIdle({"API"});
    EXPECT_EQ(one.message, "End 1 idle session?");
    EXPECT_EQ(one.buttons, (std::vector<std::string>{"End 1", "Cancel"}));
    const auto two = endIdle({"API", "WEB"});
    EXPECT_EQ(two.message, "End 2 idle sessions?");
    EXPECT_EQ(two.informative,
              "API, WEB\n\nEach gets /exit (Claude saves and quits); a session that won't exit is left running, never forced.");
    EXPECT_EQ(two.buttons[0], "End 2");
}

TEST(BoardInput, PaneKeysAndHoverKeys) {
    struct Case {
        bool option;
        const char* chars;
        std::optional<int> left, right;
        bool any;
    };
    const Case cases[] = {{true, "1", 0, std::nullopt, true}, {true, "4", 3, std::nullopt, true},
                          {true, "5", std::nullopt, 0, true}, {true, "7", std::nullopt, 2, true},
                          {true, "8", {}, {}, false},          {true, "0", {}, {}, false},
                          {true, "a", {}, {}, false},          {false, "1", {}, {}, false},
                          {true, "12", {}, {}, false}};
    for (const auto& c : cases) {
        const auto k = paneKey(c.option, c.chars);
        ASSERT_EQ(k.has_value(), c.any) << c.chars;
        if (!k) continue;
        EXPECT_EQ(k->left, c.left) << c.chars;
        EXPECT_EQ(k->right, c.right) << c.chars;
    }
    EXPECT_EQ(hover(Rect{30.7, 102.2, 173, 26}, false).key, "30,102");
    EXPECT_EQ(hover(Rect{30.7, 102.2, 173, 26}, false).radius, 12);
    EXPECT_EQ(hover(Rect{0, 0, 40, 18}, false).radius, 9);
    EXPECT_EQ(hover(Rect{0, 0, 84, 60}, true).radius, 2);
}

}  // namespace
}  // namespace vorn
