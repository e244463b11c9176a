// Desk input in the running vorn: global hot keys switch workspaces and move a float to another one,
// a rebinding in vorn.toml takes effect without a restart, and a dragged bar resizes the tiles beside
// it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "VornCore/windows/HandleBar.h"
#include "e2e/ProgramRun.h"
#include "support/TestSupport.h"
#include "tests/e2e/RunningVorn.h"
#include "tests/e2e/TiledDeskModel.h"

namespace vorn {
namespace {

using nlohmann::json;

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

struct DeskInputEndToEnd : ::testing::Test {
    test::TempDir home{"vorn-e2e-input"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv noDesk{"VORN_DESK", std::nullopt};
    std::string configPath = home.path() + "/.config/vorn/vorn.toml";

    bool key(const RunningVorn& vorn, const std::string& k, std::vector<std::string> modifiers) {
        return vorn.ask({{"cmd", "key"}, {"key", k}, {"modifiers", modifiers}})["ok"] == true;
    }

    // The desk once start-up has tiled it: every regular window in the slot the layout engine gives
    // it. `why` says what is still missing when it never gets there.
    std::optional<std::pair<json, e2e::TiledDesk>> tiledDesk(const RunningVorn& vorn, std::string& why) {
        std::optional<std::pair<json, e2e::TiledDesk>> out;
        test::eventually([&] {
            json state = vorn.ask({{"cmd", "state"}});
            if (!state.is_object() || state["ok"] != true) return false;
            e2e::TiledDesk desk = e2e::readDesk(state, vorn.log());
            if (desk.windows.size() < 2 || !e2e::tiled(desk, &why)) return false;
            out.emplace(state, desk);
            return true;
        }, 30);
        return out;
    }
};

// An edited [bindings] moves workspace 2 from ⌃⌥⌘2 to ⌃⌥2 on the next reload.
TEST_F(DeskInputEndToEnd, ARebindingInTheConfigurationTakesEffectWithoutARestart) {
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.socket()); })) << vorn.log();
    ASSERT_TRUE(test::eventually([&] { return count(vorn.log(), "hotkeys: 65 bindings registered") >= 1; })) << vorn.log();
    ASSERT_TRUE(key(vorn, "2", {"ctrl", "alt", "cmd"}));
    ASSERT_TRUE(test::eventually([&] { return count(vorn.log(), "⌨ ws2") == 1; })) << vorn.log();
    // The registry is made with [bindings] in one step of the start, before any key is heard: the
    // chords are registered, and the line logged, once.
    const size_t registered = count(vorn.log(), "hotkeys: 65 bindings registered");
    EXPECT_EQ(registered, 1u) << vorn.log();

    auto text = readWholeFile(configPath);
    ASSERT_TRUE(text) << text.error();
    ASSERT_TRUE(writeFileAtomically(configPath, *text + "\n[bindings]\nworkspace_2 = \"ctrl alt 2\"\n"));
    ASSERT_TRUE(test::eventually([&] { return count(vorn.log(), "hotkeys: 65 bindings registered") > registered; })) << vorn.log();
    // The old chord first: when the new one has been heard, the old one was heard before it.
    ASSERT_TRUE(key(vorn, "2", {"ctrl", "alt", "cmd"}));
    ASSERT_TRUE(key(vorn, "2", {"ctrl", "alt"}));
    ASSERT_TRUE(test::eventually([&] { return count(vorn.log(), "⌨ ws2") >= 2; })) << vorn.log();
    EXPECT_EQ(count(vorn.log(), "⌨ ws2"), 2u) << vorn.log();
}

// ⌃⌥⌘2 parks every tile of workspace 1 at the display's parking corner; ⌃⌥⌘1 brings each back
// to the slot it left.
TEST_F(DeskInputEndToEnd, TheWorkspaceHotKeysParkTheTilesAndBringThemBack) {
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.socket()); }, 30)) << vorn.log();
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("hotkeys: 65 bindings registered") != std::string::npos; }, 30))
        << vorn.log();
    std::string why;
    auto before = tiledDesk(vorn, why);
    ASSERT_TRUE(before) << why << "\n" << vorn.log();
    const e2e::TiledDesk& desk = before->second;
    const Rect visible = e2e::rectOf(before->first["displays"][0]["visible"]);

    ASSERT_TRUE(key(vorn, "2", {"ctrl", "alt", "cmd"}));
    ASSERT_TRUE(test::eventually([&] { return count(vorn.log(), "⌨ ws2") == 1; })) << vorn.log();
    // Parked: each tile's top-left corner one point inside the bottom-right of the visible frame.
    bool parked = test::eventually([&] {
        json state = vorn.ask({{"cmd", "state"}});
        if (!state.is_object() || state["ok"] != true) return false;
        size_t corner = 0;
        for (const auto& w : state["windows"]) {
            if (!desk.slots.count(w["window"].get<WindowID>())) continue;
            const Rect f = e2e::rectOf(w["frame"]);
            if (!e2e::near(f.x, visible.maxX() - 1) || !e2e::near(f.y, visible.maxY() - 1)) {
                why = w.dump();
                return false;
            }
            ++corner;
        }
        why = std::to_string(corner) + " of " + std::to_string(desk.slots.size()) + " tiles parked";
        return corner == desk.slots.size();
    });
    ASSERT_TRUE(parked) << why << "\n" << vorn.log();

    ASSERT_TRUE(key(vorn, "1", {"ctrl", "alt", "cmd"}));
    ASSERT_TRUE(test::eventually([&] { return count(vorn.log(), "⌨ ws1") == 1; })) << vorn.log();
    bool back = test::eventually([&] {
        json state = vorn.ask({{"cmd", "state"}});
        if (!state.is_object() || state["ok"] != true) return false;
        e2e::TiledDesk now = e2e::readDesk(state, vorn.log());
        now.slots = desk.slots;
        return e2e::tiled(now, &why);
    });
    EXPECT_TRUE(back) << why << "\n" << vorn.log();
}

// A press on the bar between two side-by-side tiles, dragged 120 pt to the right, is the tap's: the
// window under the press stays where it was, and the tiles end where the layout engine puts them
// once that split has moved by 120 pt (the left side wider).
TEST_F(DeskInputEndToEnd, DraggingABarResizesTheTilesBesideIt) {
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.socket()); }, 30)) << vorn.log();
    std::string why;
    auto before = tiledDesk(vorn, why);
    ASSERT_TRUE(before) << why << "\n" << vorn.log();
    const json& state = before->first;

    // The model's tree, built as placement built it at start-up; its rails are the bars.
    const Rect area = e2e::tilingArea(state);
    DwindleTree tree = e2e::placedTree(area, e2e::tiledOrder(vorn.log()));
    const Arrangement arranged = tree.arrange(area, e2e::kGaps);
    std::optional<HandleBar> bar;
    for (const HandleBar& b : HandleBar::fromArrangement(arranged, e2e::kGaps.inner, "main"))
        if (!b.horizontal && (!bar || b.rect.h > bar->rect.h)) bar = b;
    ASSERT_TRUE(bar) << "no upright bar in the model";
    // A point of the bar with a tile on each side of it (not level with a gap between stacked tiles).
    Point press{bar->rect.x + bar->rect.w / 2, 0};
    std::optional<WindowID> left, right;
    for (double y = bar->rect.y + 20; y < bar->rect.maxY() - 20 && !(left && right); y += 5) {
        left.reset();
        right.reset();
        press.y = y;
        for (const auto& [id, f] : arranged.frames) {
            if (f.y > y || f.maxY() < y) continue;
            if (std::abs(f.maxX() - bar->rect.x) < e2e::kGaps.inner + 1) left = id;
            if (std::abs(f.x - bar->rect.maxX()) < e2e::kGaps.inner + 1) right = id;
        }
    }
    ASSERT_TRUE(left && right) << "the bar has no tile on both sides";

    // Whatever window lies under the press (none, or one behind the gap) must not move.
    std::optional<json> under;
    for (const auto& w : state["windows"])
        if (w["onScreen"] == true && w["layer"] == 0 && e2e::rectOf(w["frame"]).contains(press) &&
            !before->second.slots.count(w["window"].get<WindowID>()))
            under = w;

    json drag = vorn.ask({{"cmd", "drag"}, {"from", {press.x, press.y}}, {"to", {press.x + 120, press.y}}, {"steps", 24}});
    ASSERT_EQ(drag["ok"], true) << drag.dump();

    tree.resize(bar->tag, 120);
    const FrameMap expected = tree.arrange(area, e2e::kGaps).frames;
    ASSERT_GT(expected.at(*left).w, arranged.frames.at(*left).w + 100);
    bool resized = test::eventually([&] {
        json now = vorn.ask({{"cmd", "state"}});
        if (!now.is_object() || now["ok"] != true) return false;
        e2e::TiledDesk desk = e2e::readDesk(now, vorn.log());
        desk.slots = expected;
        return e2e::tiled(desk, &why);
    }, 20);
    EXPECT_TRUE(resized) << why << "\n" << vorn.log();
    if (under) {
        json now = vorn.ask({{"cmd", "state"}});
        for (const auto& w : now["windows"])
            if (w["window"] == (*under)["window"]) EXPECT_EQ(w["frame"], (*under)["frame"]) << w.dump();
    }
}

// A window row dragged out of the console onto another row trades the two windows: the bar tap
// has the consoles' rows (the console's own click route leaves row presses to it). On a desk whose
// windows take any size: on the default one, a window traded into a slot below its minimum size is
// swapped on by the healing a few seconds later, which would move the rows again.
TEST_F(DeskInputEndToEnd, ARowDraggedOntoAnotherRowTradesTheirWindows) {
    test::ScopedEnv calm{"VORN_DESK", std::string(VORN_FIXTURES_DIR) + "/desk/calm-desk.json"};
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.socket()); }, 30)) << vorn.log();
    std::string why;
    ASSERT_TRUE(tiledDesk(vorn, why)) << why << "\n" << vorn.log();
    const std::string railFile = home.path() + "/Library/Application Support/Vorn/rail.json";
    json rows;
    ASSERT_TRUE(test::eventually([&] {
        rows = json::parse(readWholeFile(railFile).value_or(""), nullptr, false);
        return rows.is_object() && rows["rows"].is_array() && rows["rows"].size() >= 2;
    })) << readWholeFile(railFile).value_or("no rail.json");
    const json first = rows["rows"][0], second = rows["rows"][1];
    auto middle = [](const json& r) {
        return json::array({r["x"].get<double>() + r["w"].get<double>() / 2, r["y"].get<double>() + r["h"].get<double>() / 2});
    };
    json drag = vorn.ask({{"cmd", "drag"}, {"from", middle(first)}, {"to", middle(second)}, {"steps", 12}});
    ASSERT_EQ(drag["ok"], true) << drag.dump();
    const std::string line = "rail drag: " + first["name"].get<std::string>() + " #" + std::to_string(first["id"].get<int64_t>());
    EXPECT_TRUE(test::eventually([&] { return vorn.log().find(line) != std::string::npos; })) << vorn.log();
    EXPECT_TRUE(test::eventually([&] {
        json now = json::parse(readWholeFile(railFile).value_or(""), nullptr, false);
        return now.is_object() && now["rows"].size() >= 2 && now["rows"][0]["id"] == second["id"] &&
               now["rows"][1]["id"] == first["id"];
    })) << readWholeFile(railFile).value_or("") << "\nthe rows dragged between: " << rows.dump() << "\n" << vorn.log();
}

// ⌃⌥⇧⌘3 on a focused float sends it to workspace 3 with its frame: it leaves the screen at once and
// is back where it floated when workspace 3 is shown (⌃⌥⌘3), gone again back on workspace 1.
TEST_F(DeskInputEndToEnd, TheMoveKeysSendAFocusedFloatToAnotherWorkspace) {
    std::filesystem::create_directories(home.path() + "/.config/vorn");
    ASSERT_TRUE(writeFileAtomically(configPath, "[[rule]]\nbundle = \"com.apple.finder\"\naction = \"float\"\n"));
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("hotkeys: ") != std::string::npos; }, 30)) << vorn.log();
    auto finder = [&] {
        for (const auto& w : vorn.ask({{"cmd", "state"}}).value("windows", json::array()))
            if (w.value("app", "") == "Finder" && w.value("own", true) == false) return w;
        return json();
    };
    auto frameOf = [](const json& w) { return w.is_object() && w.contains("frame") ? w["frame"] : json(); };
    // Floating where its rule left it.
    auto floating = [&] {
        json rows = json::parse(test::runVornHelper({"windows"}).out, nullptr, false);
        if (rows.is_array())
            for (const auto& row : rows)
                if (row.value("app", "") == "Finder") return row.value("floating", false);
        return false;
    };
    ASSERT_TRUE(test::eventually(floating, 30)) << vorn.log();
    json floated;
    ASSERT_TRUE(test::eventually([&] { return !(floated = frameOf(finder())).is_null(); })) << vorn.log();
    const double cx = floated[0].get<double>() + floated[2].get<double>() / 2, cy = floated[1].get<double>() + 20;
    // The float comes in front when clicked; the move keys act on the focused window.
    const int64_t pid = finder()["pid"].get<int64_t>();
    ASSERT_TRUE(test::eventually([&] {
        if (vorn.ask({{"cmd", "click"}, {"at", {cx, cy}}})["ok"] != true) return false;
        return vorn.ask({{"cmd", "state"}}).value("frontmost", json()) == pid;
    }, 20)) << vorn.ask({{"cmd", "state"}}).dump();
    const std::string id = std::to_string(finder()["window"].get<int64_t>());

    ASSERT_TRUE(key(vorn, "3", {"ctrl", "alt", "shift", "cmd"}));
    EXPECT_TRUE(test::eventually([&] { return vorn.log().find("\u21D2 Finder #" + id + " (floating) to workspace 3") != std::string::npos; }))
        << vorn.log();
    EXPECT_TRUE(test::eventually([&] {
        json f = frameOf(finder());
        return f.is_array() && f != floated;
    })) << "parked while workspace 3 is hidden: " << finder();

    ASSERT_TRUE(key(vorn, "3", {"ctrl", "alt", "cmd"}));
    EXPECT_TRUE(test::eventually([&] { return frameOf(finder()) == floated; })) << "back where it floated: " << finder();
    ASSERT_TRUE(key(vorn, "1", {"ctrl", "alt", "cmd"}));
    EXPECT_TRUE(test::eventually([&] {
        json f = frameOf(finder());
        return f.is_array() && f != floated;
    })) << "it belongs to workspace 3 now: " << finder();
}

}  // namespace
}  // namespace vorn
