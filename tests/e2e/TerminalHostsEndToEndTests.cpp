// Agents running in a terminal program rather than a holder, driven through its remote control by the
// running program: the fake terminal claude in panes of a private tmux server. Its tab reads the
// agent's mode off the pane's screen and takes a line that the agent answers, ending it types /exit, reads the background-work menu off its screen and
// answers it, and closes the pane; moving another in types /exit, closes its pane and resumes the
// same conversation in a holder.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "e2e/AgentsHome.h"
#include "e2e/DriverReadings.h"
#include "e2e/ProgramRun.h"
#include "e2e/RecordedSessionsEnd.h"
#include "e2e/RunningVorn.h"
#include "e2e/TermVerb.h"
#include "e2e/TmuxPane.h"
#include "support/ProjectFolders.h"
#include "support/TestSupport.h"
#include "x11/XvfbServer.h"

namespace vorn {
namespace {

using nlohmann::json;
using test::termVerb;

// The live session record of the agent tool in `cwd`.
std::optional<json> liveSessionIn(const std::string& home, const std::string& cwd) {
    for (const auto& name : FileSystem::list(home + "/.claude/sessions")) {
        const json r = json::parse(readWholeFile(home + "/.claude/sessions/" + name).value_or(""), nullptr, false);
        if (r.is_object() && r.value("cwd", "") == cwd && r.value("pid", 0) > 1 && ::kill(r.value("pid", 0), 0) == 0)
            return r;
    }
    return std::nullopt;
}

TEST(TerminalHostsEndToEnd, AgentsInTmuxPanes) {
    test::AgentsHome agents{"vorn-tmux-hosts"};
    ASSERT_TRUE(agents.ready);
    test::TempDir& home = agents.home;
    test::ScopedEnv notNested{"TMUX", std::nullopt};
    ASSERT_TRUE(writeFileAtomically(home.path() + "/Library/Preferences/com.telvane.vorn.json", R"({"hail.undoSeconds": 0})",
                                    {.createParents = 0700}));
    const std::string sessions = home.path() + "/Library/Application Support/Vorn/sessions";
    test::RecordedSessionsEnd cleanup{{sessions, home.path() + "/.claude/sessions"}};
    test::ProjectFolders projectsDir;
    const std::string shop = projectsDir.path() + "/shop", cart = projectsDir.path() + "/cart";
    for (const auto& d : {shop, cart}) ASSERT_TRUE(Paths::makeDirectories(d));

    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("managing ") != std::string::npos; }, 20)) << vorn.log();
    test::TmuxPane shopPane("cd '" + shop + "' && exec claude");
    test::TmuxPane cartPane("cd '" + cart + "' && exec claude");
    ASSERT_TRUE(shopPane.started() && cartPane.started());
    json shopAgent, cartAgent;
    ASSERT_TRUE(test::eventually([&] {
        auto s = liveSessionIn(home.path(), shop);
        auto c = liveSessionIn(home.path(), cart);
        if (s) shopAgent = *s;
        if (c) cartAgent = *c;
        return s && c;
    }, 30)) << shopPane.screen();
    const std::string shopPid = std::to_string(shopAgent.value("pid", 0));
    const std::string cartPid = std::to_string(cartAgent.value("pid", 0));

    // Linked, it is a tmux tab that takes lines.
    json linked;
    ASSERT_TRUE(test::eventually([&] { return (linked = termVerb({"link", shopPid})).contains("linked"); }, 20)) << linked;
    EXPECT_EQ(linked["host"], "TMUX") << linked;
    EXPECT_EQ(linked["hail"], true) << linked;
    EXPECT_TRUE(test::eventually([&] { return test::driverText(vorn, "\u2192 TMUX").has_value(); }, 20))
        << json(test::driverTexts(vorn)).dump();

    // A line sent from the tab is typed into the pane; the agent's answer shows in the tile.
    EXPECT_TRUE(termVerb({"hail", shopPid, "hello from vorn"}).contains("status")) << vorn.log();
    const std::string tuiLog = home.path() + "/tui.log";
    ASSERT_TRUE(test::eventually([&] {
        return readWholeFile(tuiLog).value_or("").find("line: hello from vorn") != std::string::npos;
    }, 20)) << vorn.log() << shopPane.screen();
    // Its answer is in its conversation.
    EXPECT_TRUE(test::eventually([&] {
        for (const auto& dir : FileSystem::list(home.path() + "/.claude/projects"))
            for (const auto& file : FileSystem::list(home.path() + "/.claude/projects/" + dir))
                if (readWholeFile(home.path() + "/.claude/projects/" + dir + "/" + file).value_or("").find("got 15 bytes") !=
                    std::string::npos)
                    return true;
        return false;
    }, 20));
    // The tab reads the agent's permission mode off the pane's screen.
    EXPECT_TRUE(test::eventually([&] { return test::driverText(vorn, "MODE MANUAL \u25BE").has_value(); }, 20))
        << json(test::driverTexts(vorn)).dump();
    if (const char* keep = std::getenv("VORN_KEEP_SHOTS")) {
        auto shot = test::driverScreenshot(vorn, home / "shots");
        if (shot) (void)shot->writePNG(std::string(keep) + "/tmux-tab.png");
    }
    EXPECT_TRUE(test::eventually([&] { return vorn.log().find("link: hail SHOP via TMUX \u2192 ok") != std::string::npos; }, 20))
        << vorn.log();

    // Ended with background work running: /exit brings up the menu, which is read off the pane's
    // screen and answered with its keys; then the pane is closed.
    EXPECT_TRUE(termVerb({"hail", shopPid, "bg"}).contains("status"));
    ASSERT_TRUE(test::eventually([&] { return readWholeFile(tuiLog).value_or("").find("line: bg") != std::string::npos; }, 20));
    const json ended = termVerb({"end", "SHOP", "--yes"});
    EXPECT_EQ(ended.value("ok", true), true) << ended;
    EXPECT_TRUE(test::eventually([&] {
        return readWholeFile(tuiLog).value_or("").find("exit: stop tasks") != std::string::npos;
    }, 30)) << vorn.log() << shopPane.screen();
    EXPECT_TRUE(test::eventually([&] { return ::kill(shopAgent.value("pid", 0), 0) != 0; }, 20)) << vorn.log();
    EXPECT_TRUE(test::eventually([&] { return shopPane.format("#{pane_id}").empty(); }, 20)) << shopPane.screen();

    // Moved into Vorn: its pane closes and the same conversation goes on in a holder.
    const json moved = termVerb({"move", cartPid, "--yes"});
    EXPECT_EQ(moved.value("status", ""), "moving \u2014 see vorn.log") << moved;
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("TMUX \u2192 Vorn") != std::string::npos; }, 60))
        << vorn.log();
    EXPECT_TRUE(test::eventually([&] { return cartPane.format("#{pane_id}").empty(); }, 20)) << cartPane.screen();
    json resumed;
    ASSERT_TRUE(test::eventually([&] {
        auto r = liveSessionIn(home.path(), cart);
        if (r) resumed = *r;
        return r && r->value("pid", 0) != cartAgent.value("pid", 0);
    }, 30)) << vorn.log();
    EXPECT_EQ(resumed["sessionId"], cartAgent["sessionId"]);
    EXPECT_NE(readWholeFile(tuiLog).value_or("").find("argv: --resume " + cartAgent.value("sessionId", "")),
              std::string::npos)
        << readWholeFile(tuiLog).value_or("");
}

// The same agent in a kitty window with remote control on (a private virtual display for kitty alone,
// the desk stays simulated; the agent runs with the desk's home): linked, it is a KITTY tab that takes
// lines; moved into Vorn, its window closes and the same conversation goes on in a holder.
TEST(TerminalHostsEndToEnd, AnAgentInKittyIsMovedIntoVorn) {
    test::AgentsHome agents{"vorn-kitty-host"};
    ASSERT_TRUE(agents.ready);
    ASSERT_TRUE(test::XvfbServer::available());
    test::TempDir& home = agents.home;
    ASSERT_TRUE(writeFileAtomically(home.path() + "/Library/Preferences/com.telvane.vorn.json", R"({"hail.undoSeconds": 0})",
                                    {.createParents = 0700}));
    const std::string sessions = home.path() + "/Library/Application Support/Vorn/sessions";
    test::RecordedSessionsEnd cleanup{{sessions, home.path() + "/.claude/sessions"}};
    test::ProjectFolders projectsDir;
    const std::string cart = projectsDir.path() + "/cart";
    ASSERT_TRUE(Paths::makeDirectories(cart));

    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("managing ") != std::string::npos; }, 20)) << vorn.log();
    test::XvfbServer x;
    ASSERT_TRUE(x.ok());
    const std::string socket = "unix:" + home.path() + "/kitty.sock";
    auto kitty = x.start({"/usr/bin/kitty", "--config", "NONE", "-o", "allow_remote_control=yes", "--listen-on", socket,
                          "--directory", cart, "/usr/bin/env", "HOME=" + home.path(), "/bin/sh", "-c", "exec claude"});
    json agent;
    ASSERT_TRUE(test::eventually([&] {
        auto found = liveSessionIn(home.path(), cart);
        if (found) agent = *found;
        return found.has_value();
    }, 30)) << readWholeFile(home.path() + "/tui.log").value_or("");
    const std::string pid = std::to_string(agent.value("pid", 0));

    json linked;
    ASSERT_TRUE(test::eventually([&] { return (linked = termVerb({"link", pid})).contains("linked"); }, 20)) << linked;
    EXPECT_EQ(linked["host"], "KITTY") << linked;
    EXPECT_EQ(linked["hail"], true) << linked;
    // A line from the tab reaches the agent through kitty's remote control.
    EXPECT_TRUE(termVerb({"hail", pid, "hello from vorn"}).contains("status")) << vorn.log();
    const std::string tuiLog = home.path() + "/tui.log";
    ASSERT_TRUE(test::eventually([&] {
        return readWholeFile(tuiLog).value_or("").find("line: hello from vorn") != std::string::npos;
    }, 20)) << vorn.log();

    const json moved = termVerb({"move", pid, "--yes"});
    EXPECT_EQ(moved.value("status", ""), "moving \u2014 see vorn.log") << moved;
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("KITTY \u2192 Vorn") != std::string::npos; }, 60))
        << vorn.log();
    // Its only window closed, kitty itself ends.
    EXPECT_TRUE(test::eventually([&] { return !kitty->running(); }, 20)) << vorn.log();
    json resumed;
    ASSERT_TRUE(test::eventually([&] {
        auto r = liveSessionIn(home.path(), cart);
        if (r) resumed = *r;
        return r && r->value("pid", 0) != agent.value("pid", 0);
    }, 30)) << vorn.log();
    EXPECT_EQ(resumed["sessionId"], agent["sessionId"]);
    EXPECT_NE(readWholeFile(tuiLog).value_or("").find("argv: --resume " + agent.value("sessionId", "")), std::string::npos)
        << readWholeFile(tuiLog).value_or("");
}

}  // namespace
}  // namespace vorn
