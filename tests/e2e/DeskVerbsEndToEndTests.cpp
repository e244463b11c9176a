// The desk's agent-facing verbs through the helper on the default desk: arrange and undo, show,
// the cassette look and the motion level, each checked on the desk and in the files they write.
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <map>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "e2e/ProgramRun.h"
#include "e2e/RunningVorn.h"
#include "support/TestSupport.h"
#include "support/UnixLine.h"

namespace vorn {
namespace {

using nlohmann::json;


struct Vorn {
    // The default desk, or the desk file `desk`.
    explicit Vorn(std::optional<std::string> desk = std::nullopt) : deskFile{"VORN_DESK", desk} {}
    test::TempDir home{"vorn-verbs"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv deskFile;
    RunningVorn running{home.path()};

    bool ok() const { return running.ok(); }
    std::string log() const { return running.log(); }
    json driver(const json& request) const { return running.ask(request); }
    // Window frames by application from the desk driver, each application's in order: a profile
    // names windows by application, so two windows of one application may trade places.
    std::map<std::string, json> frames() const {
        std::map<std::string, std::vector<json>> byApp;
        const json state = driver({{"cmd", "state"}});
        if (!state.is_object() || !state.contains("windows")) return {};
        for (const auto& w : state["windows"]) byApp[w.value("app", "")].push_back(w["frame"]);
        std::map<std::string, json> out;
        for (auto& [app, list] : byApp) {
            std::sort(list.begin(), list.end());
            out[app] = list;
        }
        return out;
    }
    // The frames once two reads half a second apart agree (the launch's slides have ended).
    std::map<std::string, json> settledFrames() const {
        auto last = frames();
        test::eventually([&] {
            ::usleep(500000);
            auto now = frames();
            bool same = now == last;
            last = now;
            return same;
        });
        return last;
    }
    bool ready() const {
        return test::eventually([&] { return log().find("socket: listening at") != std::string::npos; }) &&
               test::eventually([&] { return json::parse(test::runVornHelper({"status"}).out, nullptr, false).value("windows", 0) >= 5; });
    }
};

TEST(DeskVerbsEndToEnd, ArrangeRetilesTheDefaultDesk) {
    Vorn vorn;
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(vorn.ready()) << vorn.log();
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("managing") != std::string::npos; }));

    auto arranged = test::runVornHelper({"arrange", R"({"layout":"dwindle","left":["Notes"],"right":["Terminal"]})"});
    ASSERT_EQ(arranged.code, 0) << arranged.out << arranged.err;
    auto reply = json::parse(arranged.out, nullptr, false);
    EXPECT_EQ(reply["refused"], json::array());
    EXPECT_EQ(reply["unmatched"], json::array());
    EXPECT_EQ(reply["undo"], "BEFORE-AGENT");
    // The export is written before the reply: it already holds the new columns, Notes left of Terminal.
    std::map<std::string, double> x;
    for (const auto& f : reply["layout"]["frames"]) x[f.value("app", "")] = f.value("x", 0.0);
    ASSERT_TRUE(x.count("Notes") && x.count("Terminal")) << reply["layout"].dump();
    EXPECT_LT(x["Notes"], x["Terminal"]);
    EXPECT_EQ(reply["layout"]["layout"], "dwindle");
    // Notes slides into its slot of the left column.
    EXPECT_TRUE(test::eventually([&] {
        auto live = vorn.frames();
        return live.count("Notes") && live["Notes"].size() == 1 && live["Notes"][0][0].get<double>() == x["Notes"];
    })) << vorn.driver({{"cmd", "state"}}).dump();

}

// Undo recalls the snapshot taken before the arrange: the windows the plan moved are back in their
// frames. (A profile names windows by application, so the two Safari windows may trade slots; the
// rest of the desk is not compared.) On a desk whose windows take any size: on the default one a
// Safari window handed a slot below its minimum is swapped with the terminal by the healing a few
// seconds later, and the undo's snapshot can hand it that slot again.
TEST(DeskVerbsEndToEnd, UndoPutsTheFramesBack) {
    Vorn vorn(std::string(VORN_FIXTURES_DIR) + "/desk/calm-desk.json");
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(vorn.ready()) << vorn.log();
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("managing") != std::string::npos; }));
    auto singles = [](std::map<std::string, json> frames) {
        std::erase_if(frames, [](const auto& entry) { return entry.first != "Notes" && entry.first != "Terminal"; });
        return frames;
    };
    const auto before = singles(vorn.settledFrames());
    ASSERT_TRUE(before.count("Notes") && before.count("Terminal")) << json(before).dump();
    ASSERT_EQ(test::runVornHelper({"arrange", R"({"layout":"dwindle","left":["Notes"],"right":["Terminal"]})"}).code, 0);
    ASSERT_TRUE(test::eventually([&] { return singles(vorn.frames()) != before; })) << "the arrange moved nothing";
    auto undone = test::runVornHelper({"undo"});
    ASSERT_EQ(undone.code, 0) << undone.out << undone.err;
    EXPECT_EQ(json::parse(undone.out, nullptr, false)["restored"], "BEFORE-AGENT");
    EXPECT_TRUE(test::eventually([&] { return singles(vorn.frames()) == before; }))
        << json(vorn.frames()).dump() << "\n" << json(before).dump();
}

TEST(DeskVerbsEndToEnd, ShowCassetteAndMotion) {
    Vorn vorn;
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(vorn.ready()) << vorn.log();
    ASSERT_TRUE(writeFileAtomically(vorn.home / "notes.md", "# Notes\n"));
    auto shown = test::runVornHelper({"show", vorn.home / "notes.md"});
    ASSERT_EQ(shown.code, 0) << shown.out << shown.err;
    auto reply = json::parse(shown.out, nullptr, false);
    EXPECT_EQ(reply["placement"], "right");
    EXPECT_EQ(reply["placement_applied"], "right");
    const uint32_t viewer = reply["window_id"].get<uint32_t>();
    EXPECT_TRUE(test::eventually([&] {
        const json rows = json::parse(test::runVornHelper({"windows"}).out, nullptr, false);
        for (const auto& row : rows)
            if (row["id"] == viewer) return row["app"] == "VORN\u00b7DOC" && row["column"] == "tile";
        return false;
    }));
    EXPECT_EQ(json::parse(test::runVornHelper({"show", "--recent"}).out, nullptr, false)["current"], vorn.home / "notes.md");

    EXPECT_EQ(test::runVornHelper({"cassette", "on"}).code, 0);
    const std::string config = readWholeFile(vorn.home / ".config/vorn/vorn.toml").value_or("");
    const size_t chrome = config.find("[chrome]");
    ASSERT_NE(chrome, std::string::npos) << config;
    EXPECT_NE(config.find("cassette = true", chrome), std::string::npos) << config;

    EXPECT_EQ(test::runVornHelper({"perf", "motion", "high"}).code, 0);
    EXPECT_NE(readWholeFile(vorn.home / ".config/vorn/vorn.toml").value_or("").find("motion = \"high\""),
              std::string::npos);
}

}  // namespace
}  // namespace vorn
