// The BRIDGE board through a crash of the running program: a structured lane and two claude sessions
// (the fake terminal claude) in real holders, the agent tile and the board open; vorn, one agent and
// the lane's holder are killed hard. The next vorn reattaches the surviving session and its tab,
// the ledger and the holder offer the two lost ones, the board comes back with its amber RECOVER
// pill, and both are resumed from the board's recover menu through the desk driver (the lane greeted
// in its resumed conversation). Last, an agent declares itself blocked through the helper: the board's
// store keeps it and the board shows its banner.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/core/ChildProcess.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Image.h"
#include "Platform/system/Environment.h"
#include "e2e/AgentsHome.h"
#include "e2e/DriverReadings.h"
#include "e2e/ProgramRun.h"
#include "support/ProjectFolders.h"
#include "support/TestSupport.h"
#include "e2e/RecordedSessionsEnd.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn {
namespace {

using nlohmann::json;

const std::string quon = std::string(VORN_BIN_DIR) + "/quon-hold";

json term(const std::vector<std::string>& words) {
    std::vector<std::string> args{"term"};
    args.insert(args.end(), words.begin(), words.end());
    return json::parse(test::run_program(test::kVornHelper, args, {}).out, nullptr, false);
}

json readJson(const std::string& path) { return json::parse(readWholeFile(path).value_or(""), nullptr, false); }

// The agent tool's live session record whose working folder is `cwd`.
std::optional<json> sessionIn(const std::string& home, const std::string& cwd) {
    for (const auto& name : FileSystem::list(home + "/.claude/sessions")) {
        const json r = readJson(home + "/.claude/sessions/" + name);
        if (r.is_object() && r.value("cwd", "") == cwd && r.value("pid", 0) > 1 && ::kill(r.value("pid", 0), 0) == 0)
            return r;
    }
    return std::nullopt;
}

// The first filled amber run at least `minWidth` points long inside `area` (points; the screenshot
// has 2 pixels a point): where a filled amber pill is, as a one-point-high rectangle.
std::optional<CGRect> amberRun(const Bitmap& b, const CGRect& area, double minWidth) {
    auto amber = [&](int x, int y) {
        const Color p = b.pixel(x, y);
        return std::abs(p.red - 1.0) < 0.06 && std::abs(p.green - 176.0 / 255) < 0.06 && p.blue < 0.06;
    };
    for (int y = int(area.minY() * 2); y < int(area.maxY() * 2) && y < b.height(); y += 2) {
        int runStart = -1;
        for (int x = int(area.minX() * 2); x <= int(area.maxX() * 2) && x <= b.width(); ++x) {
            const bool in = x < int(area.maxX() * 2) && x < b.width() && amber(x, y);
            if (in && runStart < 0) runStart = x;
            if (!in && runStart >= 0) {
                if ((x - runStart) / 2.0 >= minWidth) return CGRect(runStart / 2.0, y / 2.0, (x - runStart) / 2.0, 1);
                runStart = -1;
            }
        }
    }
    return std::nullopt;
}

// Whether `area` holds an amber box at least `minHeight` points tall: a column of amber pixels that
// long, at any opacity over the board's black (the banner breathes).
bool tallAmberBox(const Bitmap& b, const CGRect& area, double minHeight) {
    auto amberish = [&](int x, int y) {
        const Color p = b.pixel(x, y);
        return p.blue < 0.08 && p.red > 0.4 && std::abs(p.green / p.red - 176.0 / 255) < 0.07;
    };
    for (int x = int(area.minX() * 2); x < int(area.maxX() * 2) && x < b.width(); x += 2) {
        int run = 0;
        for (int y = int(area.minY() * 2); y < int(area.maxY() * 2) && y < b.height(); ++y) {
            run = amberish(x, y) ? run + 1 : 0;
            if (run / 2.0 >= minHeight) return true;
        }
    }
    return false;
}

TEST(BridgeToggleEndToEnd, BoardThroughACrashResumeFromTheBoardAndADeclaration) {
    test::AgentsHome agents{"vorn-bridge"};
    ASSERT_TRUE(agents.ready);
    test::TempDir& home = agents.home;
    const std::string support = home.path() + "/Library/Application Support/Vorn";
    const std::string sessions = support + "/sessions";
    test::RecordedSessionsEnd cleanup{{sessions, home.path() + "/.claude/sessions"}};
    test::ProjectFolders projectsDir;
    const std::string projects = projectsDir.path();
    const std::string shop = projects + "/shop", cart = projects + "/cart", laneDir = projects + "/lanes";
    for (const auto& d : {shop, cart, laneDir}) ASSERT_TRUE(Paths::makeDirectories(d));

    std::string laneId, shopHolder;
    json shopSession, cartSession;
    {
        RunningVorn first(home.path());
        ASSERT_TRUE(first.ok());
        ASSERT_TRUE(test::eventually([&] { return first.log().find("managing ") != std::string::npos; }, 20)) << first.log();
        ASSERT_EQ(term({"structured", laneDir}).value("ok", true), true);
        const json a = term({"new", "--cwd", shop, "--", "claude"});
        const json b = term({"new", "--cwd", cart, "--", "claude"});
        ASSERT_TRUE(a.contains("id") && b.contains("id")) << a.dump() << b.dump() << first.log();
        shopHolder = a["id"].get<std::string>();
        ASSERT_TRUE(test::eventually([&] {
            auto s = sessionIn(home.path(), shop);
            auto c = sessionIn(home.path(), cart);
            if (s) shopSession = *s;
            if (c) cartSession = *c;
            return s && c;
        }, 20)) << first.log();
        json laneRecord;
        ASSERT_TRUE(test::eventually([&] {
            for (const auto& name : FileSystem::list(sessions)) {
                const json r = readJson(sessions + "/" + name);
                if (r.is_object() && r.value("lane", "") == "agent" && r.value("pid", 0) > 1 &&
                    Paths::exists(sessions + "/" + name.substr(0, name.size() - 5) + ".sock")) {
                    laneId = name.substr(0, name.size() - 5);
                    laneRecord = r;
                    return true;
                }
            }
            return false;
        }, 20)) << first.log();
        // One turn, so the lane has a conversation of its own to resume after the crash.
        ASSERT_EQ(test::run_program(quon, {"say", laneId, "hello"}, {}).code, 0);
        ASSERT_TRUE(test::eventually([&] {
            return test::run_program(quon, {"events", laneId}, {}).out.find("claude-sess-1") != std::string::npos;
        }, 20)) << test::run_program(quon, {"events", laneId}, {}).out;
        EXPECT_EQ(term({"bridge", "open"}).value("bridge", ""), "open");
        EXPECT_EQ(term({"multi", "open"}).value("multi_term", ""), "open");
        // The tile's tabs are saved once it has taken the agents up.
        ASSERT_TRUE(test::eventually([&] {
            const json prefs = readJson(home.path() + "/Library/Preferences/com.telvane.vorn.json");
            return prefs.is_object() && prefs.value("multi.open", false) && prefs.contains("multi.pids") &&
                   prefs["multi.pids"].size() == 2;
        }, 20)) << readWholeFile(home.path() + "/Library/Preferences/com.telvane.vorn.json").value_or("") << first.log();
        // The ledger has taken both terminal sessions up (its tick is every 5 s).
        ASSERT_TRUE(test::eventually([&] {
            const std::string ledger = readWholeFile(support + "/session-ledger.json").value_or("");
            return ledger.find(shopSession["sessionId"].get<std::string>()) != std::string::npos &&
                   ledger.find(cartSession["sessionId"].get<std::string>()) != std::string::npos;
        }, 20)) << first.log();
        // The crash: vorn, the cart agent and the lane's holder with its agent, all at once.
        first.killHard();
        ::kill(cartSession["pid"].get<int>(), SIGKILL);
        ::kill(laneRecord.value("holder_pid", 0), SIGKILL);
        ::kill(laneRecord.value("pid", 0), SIGKILL);
    }
    ASSERT_TRUE(test::eventually([&] {
        return test::run_program(quon, {"list", "--recoverable", "--json"}, {}).out.find(laneId) != std::string::npos;
    }, 15));

    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    // The surviving session's holder is taken up again, off the desk, and its tab comes back.
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("term: reattached SHOP [" + shopHolder + "]") != std::string::npos; }, 20))
        << vorn.log();
    EXPECT_TRUE(test::eventually([&] { return vorn.log().find("link: DERODADODE restored") != std::string::npos; }, 15))
        << vorn.log();
    const std::string cartId = cartSession["sessionId"].get<std::string>();
    EXPECT_TRUE(test::eventually([&] {
        return vorn.log().find("ledger: CART [" + cartId.substr(0, 8) + "] gone without /exit \u2014 recoverable") !=
               std::string::npos;
    }, 20)) << vorn.log();
    EXPECT_TRUE(test::eventually([&] {
        return test::run_program(test::kVornHelper, {"sessions"}, {}).out.find("zire:" + laneId) != std::string::npos;
    }, 40)) << vorn.log();
    EXPECT_EQ(term({"bridge"}).value("bridge", ""), "open");

    // The board on the desk, its RECOVER pill amber in a screenshot.
    ASSERT_EQ(vorn.ask({{"cmd", "reduce-motion"}, {"on", true}}).value("ok", false), true);
    std::optional<CGRect> board, pill;
    ASSERT_TRUE(test::eventually([&] {
        board.reset();
        for (const auto& w : vorn.ask({{"cmd", "state"}}).value("windows", json::array()))
            if (w.value("title", "") == "VORN\u00B7BRIDGE" && w.contains("frame"))
                board = CGRect(w["frame"][0].get<double>(), w["frame"][1].get<double>(), w["frame"][2].get<double>(),
                               w["frame"][3].get<double>());
        if (!board) return false;
        const json shot = vorn.ask({{"cmd", "screenshot"}});
        if (!shot.contains("files") || shot["files"].empty()) return false;
        auto image = Image::load(shot["files"][0].get<std::string>());
        if (!image) return false;
        if (const char* keep = std::getenv("VORN_KEEP_SHOT")) ::link(shot["files"][0].get<std::string>().c_str(), keep);
        // The left column of the board, where its pills are; the pill of sessions lost in a restart is filled.
        pill = amberRun(image->bitmap(), CGRect(board->minX(), board->minY(), std::min(420.0, board->width()), board->height()), 50);
        return pill.has_value();
    }, 30)) << vorn.log();

    // Both lost sessions in the pill's menu, each resumed from it.
    const std::string laneName = "LANES";
    int resumed = 0;
    for (const std::string& name : {std::string("CART"), laneName}) {
        // The menu the click opens is read once it is there; a menu still open is closed first (a
        // press while one shows only closes it).
        json menu;
        std::string title;
        for (int attempt = 0; attempt < 3 && title.empty(); ++attempt) {
            test::closeMenus(vorn);
            vorn.ask({{"cmd", "click"}, {"at", {pill->midX(), pill->minY() + 8}}});
            test::eventually([&] {
                menu = vorn.ask({{"cmd", "menu"}});
                for (const auto& item : menu.value("items", json::array()))
                    if (item.is_string() && item.get<std::string>().rfind(name + " \u00B7", 0) == 0)
                        title = item.get<std::string>();
                return !title.empty();
            }, 3);
        }
        ASSERT_FALSE(title.empty()) << menu.dump();
        const json chosen = vorn.ask({{"cmd", "menu"}, {"path", {title, "Resume last session"}}});
        EXPECT_EQ(chosen.value("ok", false), true) << chosen.dump();
        ++resumed;
    }
    EXPECT_EQ(resumed, 2);
    // The lane through its holder under a new id, in its own conversation (what the console flashes as
    // "LANES · RESUMED AS <id>"); two seconds later the greeting reaches the agent through the holder.
    const std::string recovered = "recover: LANES [holder " + laneId + "] \u2014 recovered(newId: ";
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find(recovered) != std::string::npos; }, 20)) << vorn.log();
    const std::string log = vorn.log();
    const size_t idAt = log.find(recovered) + recovered.size();
    const std::string newLane = log.substr(idAt, log.find(',', idAt) - idAt);
    EXPECT_EQ(log.substr(log.find(',', idAt), 16), ", resumed: true)") << log;
    EXPECT_TRUE(test::eventually([&] {
        return test::run_program(quon, {"events", newLane}, {}).out.find("Vorn resumed this session") != std::string::npos;
    }, 20)) << test::run_program(quon, {"events", newLane}, {}).out;
    EXPECT_TRUE(test::eventually([&] {
        return readWholeFile(home.path() + "/tui.log").value_or("").find("argv: --resume " + cartId) != std::string::npos;
    }, 20)) << readWholeFile(home.path() + "/tui.log").value_or("") << test::run_program(quon, {"list"}, {}).out;
    EXPECT_TRUE(test::eventually([&] { return sessionIn(home.path(), cart).has_value(); }, 20));

    // An agent declares itself blocked from inside its own session; the board's store shows it.
    const std::string script = home.path() + "/agent.sh";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "printf '{\"pid\":%d,\"sessionId\":\"e2e-bridge-1\",\"cwd\":\"" << shop
                          << "\",\"status\":\"idle\"}' $$ > \"$HOME/.claude/sessions/$$.json\"\n"
                          << "\"" << test::kVornHelper << "\" agent state blocked --by operator --summary x\n"
                          << "exec sleep 60\n";
    ::chmod(script.c_str(), 0755);
    auto agent = ChildProcess::launchDetached({script}, Environment::all());
    ASSERT_TRUE(agent);
    const std::string file = support + "/agent-state/e2e-bridge-1.json";
    EXPECT_TRUE(test::eventually([&] { return Paths::exists(file); }, 20)) << vorn.log();
    const std::string text = readWholeFile(file).value_or("");
    EXPECT_LT(text.find("\"by\""), text.find("\"state\"")) << text;
    EXPECT_EQ(readJson(file).value("state", ""), "blocked");
    EXPECT_TRUE(test::eventually([&] {
        return vorn.log().find("agent-state: e2e-brid \u2192 blocked by operator") != std::string::npos;
    }, 20)) << vorn.log();
    // The board shows the waiting agent: its amber banner across the right column.
    EXPECT_TRUE(test::eventually([&] {
        const json shot = vorn.ask({{"cmd", "screenshot"}});
        if (!shot.contains("files") || shot["files"].empty()) return false;
        auto image = Image::load(shot["files"][0].get<std::string>());
        if (!image) return false;
        if (const char* keep = std::getenv("VORN_KEEP_BLOCKED_SHOT")) {
            ::unlink(keep);
            ::link(shot["files"][0].get<std::string>().c_str(), keep);
        }
        return tallAmberBox(image->bitmap(), CGRect(board->minX() + 420, board->minY(), board->width() - 420, board->height()), 24);
    }, 20)) << vorn.log();
    ::kill(*agent, SIGKILL);
}

}  // namespace
}  // namespace vorn
