// The agent tile reading a terminal agent's screen: the fake claude terminal face runs in a real
// holder session, shown in its terminal tile, and the tile is wired to the window manager as in
// `vorn` (its screen, keys, ghost and hail callbacks). The test drives the agent through HAIL and the
// prompt pills and checks what the agent was sent in the fake's own log: ghost, live row, mode
// presses, PERMIT, PICK (plain and multiple choice), SCREEN with its masked side log, and the exit
// menu of background work.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agentdesk/LinkDesk.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/agenttile/ChipRow.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/agenttile/LiveRow.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/control/TermCommand.h"
#include "tests/Vorn/windows/ManagerDesk.h"
#include "support/TestPaths.h"

namespace vorn::test {
namespace {

using json = nlohmann::json;

std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

struct ScreenReadingFakeTui : ManagerDesk {
    ScopedEnv sessionsEnv{"VORN_SESSIONS_DIR", std::nullopt};
    ScopedEnv tuiLog{"FAKE_TUI_LOG", home / "tui.log"};
    std::shared_ptr<LinkDesk> agents;
    std::string id;
    int64_t pid = 0;
    LinkTile* tile = nullptr;

    ScreenReadingFakeTui() {
        makeManager();
        agents = std::make_shared<LinkDesk>(deskAgents(*wm).weak_from_this());
        deskAgents(*wm).holders->agentDesk = agents;
    }
    ~ScreenReadingFakeTui() override {
        agents->closeLink();
        if (!id.empty()) {
            TermCommand::run(deskAgents(*wm), {"kill", id});
            eventually([&] { return !Paths::exists(LaneLink::sessionsFolder() + "/" + id + ".sock"); }, 5,
                       [this] { loop.runOnce(0.01); });
        }
        deskAgents(*wm).holders->terms.clear();
        // The link and the manager go before the variables are restored, as they were made after them.
        agents.reset();
        wm.reset();
    }
    bool until(const std::function<bool()>& p, double seconds = 10) {
        return eventually(p, seconds, [this] { loop.runOnce(0.01); });
    }
    std::string screen() { return deskAgents(*wm).holders->terms.count(id) ? deskAgents(*wm).holders->terms.at(id)->screenText() : ""; }
    bool shows(const std::string& text) {
        return until([&] { return screen().find(text) != std::string::npos; });
    }
    bool logged(const std::string& line) {
        return until([&] {
            auto all = lines(home / "tui.log");
            return std::find(all.begin(), all.end(), line) != all.end();
        });
    }
    // Starts the agent in a holder session, and links it as the tile's tab.
    bool start() {
        const std::string api = home / "api";
        Paths::makeDirectories(api);
        CommandResult made = TermCommand::run(deskAgents(*wm), {"new", "--cwd", api, "--", std::string(VORN_FIXTURES_DIR) + "/agents/fake-claude-tui"});
        auto r = json::parse(made.data, nullptr, false);
        if (made.code != 0 || !r.contains("id")) return false;
        id = r["id"];
        const std::string sessions = home / ".claude/sessions";
        if (!until([&] { return !FileSystem::list(sessions).empty(); })) return false;
        const std::string name = FileSystem::list(sessions).front();
        pid = std::stoll(name.substr(0, name.find('.')));
        tile = &agents->ensureLink();
        tile->linkHolder(id, pid, "api", api);
        return shows("shift+tab to cycle");
    }
    // Types a prompt through HAIL; the terminal tile presses Return a moment later.
    void hail(const std::string& text) {
        tile->sendHail(text);
        clock->advance(0.3);
        loop.runOnce(0.01);
    }
    void refresh() {
        tile->refresh();
        loop.runOnce(0.01);
    }
    std::optional<AgentStream::Item> pinned() { return tile->stream->prompt(); }
    // Refreshes until the pinned prompt has the tag and shows the text (a read may catch the screen
    // of a moment before).
    bool pinnedTag(const std::string& tag, const std::string& text) {
        return until([&] {
            refresh();
            return pinned() && pinned()->tag == tag && pinned()->text.find(text) != std::string::npos;
        });
    }
};

TEST_F(ScreenReadingFakeTui, GhostLiveRowModeAndInterrupt) {
    if (!Paths::isExecutableFile(deskAgents(*wm).holders->holderPath())) GTEST_SKIP() << "no vorn-zire beside the tests";
    ASSERT_TRUE(start()) << screen();
    EXPECT_EQ(tile->sessions[0].name, "API");
    EXPECT_EQ(lines(home / "tui.log").front(), "argv: ");

    // The dim suggestion after the prompt marker is offered in the empty field.
    ASSERT_TRUE(until([&] {
        refresh();
        return tile->ghost == std::optional<std::string>("run the tests");
    })) << screen();
    EXPECT_EQ(tile->placeholder, "\u21B9 run the tests   \u00B7   TAB TAKES IT");

    // A prompt reaches the agent and its answer shows in the transcript.
    hail("hello");
    ASSERT_TRUE(logged("line: hello"));
    ASSERT_TRUE(until([&] {
        refresh();
        for (const auto& item : tile->stream->items)
            if (item.text.find("got 5 bytes") != std::string::npos) return true;
        return false;
    }));

    // Working: the spinner word read from the screen is the live row's status.
    hail("work");
    ASSERT_TRUE(shows("Thinking"));
    ASSERT_TRUE(until([&] {
        refresh();
        return tile->sessions[0].state == "working" && tile->live->lastStatus == "Thinking\u2026";
    })) << tile->live->lastStatus;
    EXPECT_FALSE(tile->live->isHidden());
    // Esc twice in the empty field interrupts the agent.
    tile->hailEscape();
    tile->hailEscape();
    ASSERT_TRUE(logged("esc"));
    ASSERT_TRUE(until([&] {
        refresh();
        return tile->sessions[0].state == "idle" && tile->live->isHidden();
    }));

    // From manual to plan: two Shift-Tab presses, then the mode read back from the footer.
    tile->controls().setMode("plan");
    loop.runOnce(0.01);
    for (int i = 0; i < 14; ++i) {
        clock->advance(0.1);
        loop.runOnce(0.01);
    }
    ASSERT_TRUE(logged("mode: plan mode on"));
    EXPECT_EQ(lines(home / "tui.log").size(), 6u) << "exactly two presses";
    ASSERT_TRUE(until([&] {
        loop.runOnce(0.01);
        return tile->chips->liveMode == std::optional<std::string>("plan");
    })) << tile->placeholder;
}

TEST_F(ScreenReadingFakeTui, PermitPickMultiScreenAndTheExitMenu) {
    if (!Paths::isExecutableFile(deskAgents(*wm).holders->holderPath())) GTEST_SKIP() << "no vorn-zire beside the tests";
    ASSERT_TRUE(start()) << screen();

    // PERMIT: the reason and the question, the options as read; a pill answers with its digit.
    hail("permit");
    ASSERT_TRUE(pinnedTag("PERMIT", "proceed")) << screen();
    EXPECT_EQ(tile->sessions[0].state, "waiting");
    EXPECT_EQ(pinned()->options, (std::vector<std::string>{"Yes", "Yes, and don't ask again", "No"}));
    EXPECT_NE(pinned()->text.find("clean the build"), std::string::npos) << pinned()->text;
    EXPECT_NE(pinned()->text.find("Do you want to proceed?"), std::string::npos);
    tile->answer(2);
    ASSERT_TRUE(logged("permit: No")) << screen();
    ASSERT_TRUE(until([&] {
        refresh();
        return !pinned();
    }));

    // PICK: one pill per option and the escape pill; the answer moves the cursor and presses Return.
    hail("pick");
    ASSERT_TRUE(pinnedTag("PICK", "database")) << screen();
    EXPECT_EQ(pinned()->options, (std::vector<std::string>{"POSTGRES", "SQLITE", "NONE", "ESC \u00B7 CANCEL"}));
    EXPECT_EQ(tile->screenPrompts().pickerButtons, (std::vector<std::optional<int>>{0, 1, 2, std::nullopt}));
    EXPECT_EQ(pinned()->text.rfind("Choose a database\n\n(on API's screen", 0), 0u) << pinned()->text;
    // The cursor moved on the agent's screen since the prompt was shown: no keys, the picker again.
    tile->sendKeys(Bytes{0x1B, 0x5B, 0x42});
    ASSERT_TRUE(shows("\u276F 2. SQLite"));
    tile->answer(2);
    EXPECT_EQ(tile->placeholder, "THE PICKER CHANGED \u00B7 CHOOSE AGAIN");
    ASSERT_TRUE(pinned());
    EXPECT_EQ(pinned()->options.size(), 4u);
    tile->answer(1);
    EXPECT_FALSE(pinned()) << "the prompt goes at once";
    ASSERT_TRUE(logged("pick: SQLite")) << screen();
    EXPECT_EQ(tile->placeholder, "API \u00B7 SQLITE");

    // A multiple choice lists its boxes in the text; its plain option is the one pill.
    hail("multi");
    ASSERT_TRUE(pinnedTag("PICK", "Lint")) << screen();
    EXPECT_EQ(pinned()->options, (std::vector<std::string>{"SUBMIT", "ESC \u00B7 CANCEL"}));
    EXPECT_NE(pinned()->text.find("\u2714 Lint   \u2610 Types   \u2610 Tests"), std::string::npos) << pinned()->text;
    tile->answer(0);
    ASSERT_TRUE(logged("multi: Submit")) << screen();

    // A screen nothing reads: shown raw with its keys, kept in the side log once a minute, masked.
    hail("odd");
    ASSERT_TRUE(shows("frobnicate"));
    ASSERT_TRUE(pinnedTag("SCREEN", "frobnicate")) << screen();
    // A screen read in the moment between the agent's state and its redraw may have been logged
    // already; from here on one record a minute.
    const std::string side = home / "Library/Logs/Vorn/unread-screens.jsonl";
    const size_t before = lines(side).size();
    ASSERT_GE(before, 1u);
    for (int i = 0; i < 3; ++i) refresh();
    EXPECT_EQ(lines(side).size(), before);
    clock->advance(61);
    refresh();
    ASSERT_EQ(lines(side).size(), before + 1);
    auto record = json::parse(lines(side).back());
    EXPECT_EQ(record["session"], "API");
    EXPECT_NE(record["screen"].get<std::string>().find("frobnicate"), std::string::npos);
    EXPECT_EQ(record["screen"].get<std::string>().find("ghp_abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(side.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    tile->answer(0);  // ↵ ENTER
    ASSERT_TRUE(logged("odd: enter"));

    // Ending while background work runs: the agent's exit menu is answered with "Exit and stop tasks".
    hail("bg");
    ASSERT_TRUE(logged("line: bg"));
    hail("/exit");
    ASSERT_TRUE(shows("Background work is running"));
    tile->screenPrompts().stopTasksIfAsked(tile->pillKey(tile->sessions[0]));
    ASSERT_TRUE(logged("exit: stop tasks")) << screen();
    EXPECT_EQ(lines(home / "tui.log").back(), "exit: stop tasks");
}

}  // namespace
}  // namespace vorn::test
