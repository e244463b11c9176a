// The agent tile on a real X display, used as a person would: a structured lane started with the fake
// claude opens as a tab of the tile beside real xterms, a prompt typed on the keyboard (XTEST, into
// whatever X window has the focus) after a click in HAIL lands there and reaches the agent on Return,
// and the "+" after the tabs pops the agents menu up.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "e2e/HolderHarness.h"
#include "e2e/ProgramRun.h"
#include "x11/FocusEvents.h"
#include "x11/VornOnXvfb.h"

namespace vorn::test {
namespace {

using nlohmann::json;

class X11AgentTile : public VornOnXvfb {
protected:
    void SetUp() override {
        VornOnXvfb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The holder, the helper and vorn all find the sessions under the server's private HOME.
        env_.push_back(std::make_unique<ScopedEnv>("HOME", home()));
        env_.push_back(std::make_unique<ScopedEnv>("VORN_SESSIONS_DIR", std::nullopt));
        env_.push_back(std::make_unique<ScopedEnv>("QUON_CLAUDE_MCP_CONFIG", std::nullopt));
        env_.push_back(std::make_unique<ScopedEnv>("QUON_CLAUDE_BIN",
                                                   std::string(VORN_FIXTURES_DIR) + "/quon-zire/vendors/fake_claude"));
        ASSERT_TRUE(Paths::makeDirectories(sessions(), 0700));
        ASSERT_TRUE(Paths::makeDirectories(home() + "/Library/Preferences", 0700));
        // No take-back hold: Return sends at once.
        ASSERT_TRUE(writeFileAtomically(home() + "/Library/Preferences/com.telvane.vorn.json", R"({"hail.undoSeconds": 0})"));
    }
    void TearDown() override {
        VornOnXvfb::TearDown();
        holder_.reset();
        env_.clear();
    }
    std::string sessions() const { return home() + "/Library/Application Support/Vorn/sessions"; }
    std::string events() const { return run_program(holder_program(), {"events", "0a1b2c3d"}, {}).out; }
    // The helper's `term` verb, its answer read as JSON.
    json term(const std::vector<std::string>& words, int& code) const {
        ProgramResult r = VornOnXvfb::term(words);
        code = r.code;
        return json::parse(r.out, nullptr, false);
    }

    // HAIL in the tile's window as the driver reads it: the text nearest right of its "HAIL" label.
    std::optional<json> hailEntry() const {
        json t = ask({{"cmd", "texts"}});
        for (auto& w : t.value("windows", json::array())) {
            if (w.value("title", "").find("DERODADODE") == std::string::npos) continue;
            std::optional<CGRect> label;
            for (auto& e : w["texts"])
                if (e.value("text", "") == "HAIL") label = rectOf(e["frame"]);
            if (!label) return std::nullopt;
            std::optional<json> nearest;
            for (auto& e : w["texts"]) {
                CGRect f = rectOf(e["frame"]);
                bool beside = f.minX() > label->maxX() && f.minY() <= label->midY() && f.maxY() >= label->midY();
                if (beside && (!nearest || f.minX() < rectOf((*nearest)["frame"]).minX())) nearest = e;
            }
            return nearest;
        }
        return std::nullopt;
    }
    uint32_t tileWindow() const {
        json t = ask({{"cmd", "texts"}});
        for (auto& w : t.value("windows", json::array()))
            if (w.value("title", "").find("DERODADODE") != std::string::npos) return w.value("window", 0u);
        return 0;
    }
    std::optional<CGRect> hailFrame() const {
        auto e = hailEntry();
        if (!e || !e->value("placeholder", false)) return std::nullopt;
        return rectOf((*e)["frame"]);
    }
    std::string hailText() const {
        auto e = hailEntry();
        return e && !e->value("placeholder", false) ? e->value("text", "") : "";
    }
    static CGRect rectOf(const json& r) {
        return CGRect(r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>());
    }
    // The holder of a structured lane with the fake claude, vorn on the server, an xterm for each
    // title tiled, and the tile opened by `term multi open` with the lane as its one tab.
    void openTileBeside(const std::vector<std::string>& titles) {
        ASSERT_NO_FATAL_FAILURE(startHolderAndVorn());
        for (const std::string& title : titles)
            clients_.push_back(server_->start({"xterm", "-fn", "fixed", "-T", title, "-e", "/bin/sh"}));
        ASSERT_NO_FATAL_FAILURE(openTileBesideTiles(titles.size()));
    }
    void startHolderAndVorn() {
        holder_ = std::make_unique<HolderProcess>(sessions(), "0a1b2c3d",
                                                  std::vector<std::string>{"--id", "0a1b2c3d", "--agent", "claude", "--crew", "fix"});
        ASSERT_TRUE(within(20, [&] { return Paths::exists(holder_->path("sock")) && holder_->record().is_object(); }));
        ASSERT_TRUE(startVornOnServer()) << log();
    }
    // The tile opened once the clients started (`count` of them) are tiled.
    void openTileBesideTiles(size_t count) {
        json s;
        std::string why;
        ASSERT_TRUE(tiledInSlots(count, s, why)) << why << "\n" << log();
        int code = -1;
        json multi = term({"multi", "open"}, code);
        ASSERT_EQ(code, 0) << multi.dump() << "\n" << log();
        EXPECT_EQ(multi["tabs"], json::array({"FIX\u00B7S"})) << multi.dump();
    }

    std::vector<std::unique_ptr<ScopedEnv>> env_;
    std::unique_ptr<HolderProcess> holder_;
};

// Beside real clients, as a person works: the tile opens, a click in HAIL (which a client may have
// had the keyboard before) and the prompt typed there shows in the field, and Return sends it.
TEST_F(X11AgentTile, APromptTypedIntoHailAfterAClickReachesTheAgent) {
    ASSERT_NO_FATAL_FAILURE(openTileBeside({"left term", "right term"}));

    // HAIL shows its placeholder until something is typed.
    std::optional<CGRect> hail;
    ASSERT_TRUE(within(20, [&] { return (hail = hailFrame()).has_value(); })) << ask({{"cmd", "texts"}}).dump();
    ASSERT_EQ(ask({{"cmd", "click"}, {"at", {hail->midX(), hail->midY()}}})["ok"], true);
    // Keys go where the X server's input focus is: until the click has moved it to the tile, a
    // loaded machine would hand the first letters to the xterm that had it, as it would a person's.
    uint32_t tile = tileWindow();
    ASSERT_NE(tile, 0u) << ask({{"cmd", "texts"}}).dump();
    ASSERT_TRUE(within(10, [&] { return inputFocus() == tile; })) << "input focus " << inputFocus() << "\n" << log();
    for (const char* k : {"h", "e", "l", "l", "o"}) ASSERT_EQ(ask({{"cmd", "key"}, {"key", k}})["ok"], true);
    EXPECT_TRUE(within(10, [&] { return hailText() == "hello"; })) << ask({{"cmd", "texts"}}).dump() << "\n" << log();
    ASSERT_EQ(ask({{"cmd", "key"}, {"key", "return"}})["ok"], true);
    EXPECT_TRUE(within(20, [&] { return events().find("got 5 bytes") != std::string::npos; })) << events() << "\n" << log();
}

// The "+" after the last tab pops the agents menu up as a real pop-up window over the clients; Escape
// closes it.
TEST_F(X11AgentTile, ThePlusAfterTheTabsPopsTheAgentsMenuUp) {
    ASSERT_NO_FATAL_FAILURE(openTileBeside({"a term"}));
    // The tab's label, in the tile's window as the driver reads it.
    auto pill = [&]() -> std::optional<CGRect> {
        for (auto& w : ask({{"cmd", "texts"}}).value("windows", json::array()))
            if (w.value("title", "").find("DERODADODE") != std::string::npos)
                for (auto& e : w["texts"])
                    if (e.value("text", "") == "FIX\u00B7S") return rectOf(e["frame"]);
        return std::nullopt;
    };
    auto agentsMenuShown = [&] {
        for (auto& m : ask({{"cmd", "chrome"}}).value("menus", json::array()))
            for (auto& item : m["items"])
                if (item.value("title", "").find("NEW IN FOLDER") != std::string::npos) return true;
        return false;
    };
    // The label sits 12 points in from the pill's left edge and 16 short of its right one; the button
    // follows 6 points after the pill and is 31 wide. The tile may still be finding its place, and the
    // click reaches it through the X server: looked up and clicked again until the menu is there.
    ASSERT_TRUE(within(30, [&] {
        if (agentsMenuShown()) return true;
        const std::optional<CGRect> label = pill();
        if (!label) return false;
        ask({{"cmd", "click"}, {"at", {label->maxX() + 16 + 6 + 15.5, label->midY()}}});
        return within(2, agentsMenuShown);
    })) << ask({{"cmd", "texts"}}).dump() << "\n" << ask({{"cmd", "chrome"}}).dump() << "\n" << log();
    ASSERT_EQ(ask({{"cmd", "key"}, {"key", "escape"}})["ok"], true);
    EXPECT_TRUE(within(10, [&] { return ask({{"cmd", "chrome"}}).value("menus", json::array()).empty(); }))
        << ask({{"cmd", "chrome"}}).dump();
}

// The keys go where the user puts them, and the manager's focus (its ring, the rail) with them: a
// click into the tile's terminal, the pointer resting on the client, the focus key stepping to the
// tile, and a click on the client the manager still counted as active before the tile took the keys.
TEST_F(X11AgentTile, TheKeysAndTheFocusGoTogetherBetweenTheTileAndAClient) {
    ASSERT_NO_FATAL_FAILURE(startHolderAndVorn());
    const std::string keys = home() + "/client.keys";
    const uint32_t client = ours({"--title", "typed into", "--log", keys});
    ASSERT_NE(client, 0u);
    ASSERT_NO_FATAL_FAILURE(openTileBesideTiles(1));
    ASSERT_TRUE(within(20, [&] { return log().find("bindings registered") != std::string::npos; })) << log();
    FocusEvents focus(home() + "/Library/Application Support/Vorn/vorn.sock");
    ASSERT_TRUE(focus.ok()) << focus.read();
    ASSERT_TRUE(within(20, [&] { return hailFrame().has_value(); })) << ask({{"cmd", "texts"}}).dump();
    const uint32_t tile = tileWindow();
    ASSERT_NE(tile, 0u) << ask({{"cmd", "texts"}}).dump();
    auto both = [&](uint32_t window) {
        return within(10, [&] { return inputFocus() == window && focus.latest() == window; });
    };
    auto where = [&] { return inputFocus() == tile ? "tile" : inputFocus() == client ? "client" : "elsewhere"; };

    // A click into the tile's terminal.
    const CGRect tileFrame = geometry(tile);
    ASSERT_EQ(ask({{"cmd", "click"}, {"at", {tileFrame.midX(), tileFrame.midY()}}})["ok"], true);
    EXPECT_TRUE(both(tile)) << "keys " << where() << ", focus events " << focus.read() << "\n" << log();
    // The pointer comes to rest on the client: the focus follows it.
    const CGRect clientFrame = geometry(client);
    ASSERT_EQ(ask({{"cmd", "mouse"}, {"to", {clientFrame.midX(), clientFrame.midY()}}})["ok"], true);
    EXPECT_TRUE(both(client)) << "keys " << where() << ", focus events " << focus.read() << "\n" << log();
    // The focus key steps to the tile, the pointer staying where it is.
    chord({0xffe3, 0xffe9, 0xffeb, 'j'});  // Control, Alt, Super, j
    EXPECT_TRUE(both(tile)) << "keys " << where() << ", focus events " << focus.read() << "\n" << log();
    // A click on the client, under the pointer, gives it the keys back: a letter lands there, not in HAIL.
    ASSERT_EQ(ask({{"cmd", "click"}, {"at", {clientFrame.midX(), clientFrame.midY()}}})["ok"], true);
    EXPECT_TRUE(both(client)) << "keys " << where() << ", focus events " << focus.read() << "\n" << log();
    chord({'q'});
    EXPECT_TRUE(within(10, [&] {
        return readWholeFile(keys).value_or("").find("key " + std::to_string(keycodeOf(own_, 'q')) + "\n") != std::string::npos;
    })) << readWholeFile(keys).value_or("");
    EXPECT_EQ(hailText(), "");
}

}  // namespace
}  // namespace vorn::test
