// A user's whole day with the desk, in one run of the real programs on the default simulated desk
// with a private home: the desk tiled and the console chrome drawn; windows opened and closed and
// the desk retiling around them; a workspace switched by its hot key; a plan arranged over the
// control socket and the desk's report read back; a theme and a gap saved in vorn.toml; an agent
// tile on the stand-in claude through a real holder, a prompt typed into it and its answer drawn; a
// display added and removed; the application killed with SIGKILL while an agent lane and a shell
// are open (the lane's holder dying with it), started again on the same desk: the desk restored, the
// shell reattached, the lost lane offered and resumed; and a clean quit that returns every parked
// window. Every wait polls with a deadline: the run must hold on a loaded two-core machine.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Image.h"
#include "VornCore/desk/PersistedStateCoding.h"
#include "VornCore/theme/Palette.h"
#include "e2e/ProgramRun.h"
#include "support/ProjectFolders.h"
#include "support/TestSupport.h"
#include "support/UnixLine.h"
#include "e2e/RecordedSessionsEnd.h"
#include "tests/e2e/RunningVorn.h"
#include "tests/e2e/TiledDeskModel.h"

namespace vorn {
namespace {

using nlohmann::json;

const std::string holderProgram = std::string(VORN_BIN_DIR) + "/quon-hold";
const std::string termTitle = "VORN\u00B7TERM";
const std::string agentTileTitle = "VORN\u00B7DERODADODE";

// Polls every 50 ms until `condition` holds or `seconds` have passed (the machine may be busy).
bool waitFor(const std::function<bool()>& condition, double seconds = 30) {
    return test::eventually(condition, seconds, [] { ::usleep(50000); });
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

bool nearColour(const Color& c, const SRGBColour& want, double tolerance = 0.03) {
    return std::abs(c.red - want.r) < tolerance && std::abs(c.green - want.g) < tolerance && std::abs(c.blue - want.b) < tolerance;
}

// The seam flow of a palette down the left outer gap: accent 0 blended a quarter toward the band
// above the elbow pair's gap, accent 3 below it.
bool seamOf(const Color& c, const Palette& palette) {
    return nearColour(c, palette.accents[0].blended(0.25, palette.band)) || nearColour(c, palette.accents[3]);
}

// Rows of the rectangle (points, at 2×) that hold ink: some pixel far from the row's first one.
int inkRows(const Bitmap& bitmap, const Rect& r) {
    int rows = 0;
    for (int y = int(2 * r.y); y < int(2 * r.maxY()) && y < bitmap.height(); ++y) {
        const Color ground = bitmap.pixel(int(2 * r.x), y);
        for (int x = int(2 * r.x); x < int(2 * r.maxX()) && x < bitmap.width(); x += 2) {
            const Color c = bitmap.pixel(x, y);
            if (std::abs(c.red - ground.red) + std::abs(c.green - ground.green) + std::abs(c.blue - ground.blue) > 0.45) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

struct WholeDesk : ::testing::Test {
    test::TempDir home{"vorn-day"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv noSessions{"VORN_SESSIONS_DIR", std::nullopt};
    test::ScopedEnv claude{"QUON_CLAUDE_BIN", std::string(VORN_FIXTURES_DIR) + "/quon-zire/vendors/fake_claude"};
    test::ScopedEnv mcp{"QUON_CLAUDE_MCP_CONFIG", std::nullopt};
    test::ScopedEnv shell{"SHELL", "/bin/sh"};
    std::unique_ptr<test::ScopedEnv> deskFile;
    std::string support = home.path() + "/Library/Application Support/Vorn";
    std::string sessions = support + "/sessions";
    // Ended after vorn has stopped (members go in reverse order).
    test::RecordedSessionsEnd holders{{sessions}};
    std::unique_ptr<RunningVorn> vorn;

    std::string log() const { return readWholeFile(home / "Library/Logs/Vorn/vorn.log").value_or(""); }
    bool logHas(const std::string& text) const { return log().find(text) != std::string::npos; }

    // vorn on the default desk, or on a desk file; back once its two sockets answer and the desk has
    // taken its windows under management.
    void start(std::optional<std::string> desk = std::nullopt) {
        // A killed run leaves its sockets behind: wait for this run's own.
        ::unlink((support + "/vorn.sock").c_str());
        ::unlink((support + "/desk.sock").c_str());
        const size_t managed = count(log(), "managing ");
        deskFile.reset();
        deskFile = std::make_unique<test::ScopedEnv>("VORN_DESK", desk);
        vorn = std::make_unique<RunningVorn>(home.path());
        ASSERT_TRUE(vorn->ok());
        ASSERT_TRUE(waitFor([&] { return Paths::exists(vorn->socket()) && Paths::exists(support + "/vorn.sock"); })) << log();
        ASSERT_TRUE(waitFor([&] { return count(log(), "managing ") > managed; })) << log();
    }

    json driver(const json& request) const {
        json answer = vorn->ask(request);
        return answer.is_object() ? answer : json::object();
    }
    json control(const std::string& cmd, const std::vector<std::string>& args = {}) const {
        json reply = json::parse(test::askUntilRun(support + "/vorn.sock", json{{"cmd", cmd}, {"args", args}}.dump()), nullptr, false);
        return reply.is_object() ? reply : json::object();
    }
    json term(const std::vector<std::string>& words, int* code = nullptr) const {
        std::vector<std::string> args{"term"};
        args.insert(args.end(), words.begin(), words.end());
        auto r = test::run_program(test::kVornHelper, args, {});
        if (code) *code = r.code;
        return json::parse(r.out, nullptr, false);
    }
    bool key(const std::string& k, const std::vector<std::string>& modifiers = {}) const {
        json request = {{"cmd", "key"}, {"key", k}};
        if (!modifiers.empty()) request["modifiers"] = modifiers;
        return driver(request).value("ok", false);
    }
    std::optional<Image> screenshot() const {
        json shot = driver({{"cmd", "screenshot"}, {"dir", home / "shots"}});
        if (shot.value("ok", false) != true || !shot["files"].is_array() || shot["files"].empty()) return std::nullopt;
        auto image = Image::load(shot["files"][0].get<std::string>());
        if (!image) return std::nullopt;
        return *image;
    }
    std::optional<Rect> ownWindow(const std::string& titlePrefix) const {
        for (const auto& w : driver({{"cmd", "state"}}).value("windows", json::array()))
            if (w.value("title", "").rfind(titlePrefix, 0) == 0 && w.contains("frame")) return e2e::rectOf(w["frame"]);
        return std::nullopt;
    }

    // The managed windows as the control socket reports them.
    json windows() const {
        json reply = control("windows");
        return reply["data"].is_array() ? reply["data"] : json::array();
    }

    // Whether the shown workspace of the first display is tiled: every tile's slot inside the tiling
    // area, the slots filling it with these gaps, and every window standing in its slot (the origin
    // alone for an application that holds its windows to a grid or a minimum size). `why` says what
    // is not so yet.
    bool tiled(Gaps gaps, std::string* why, size_t atLeast = 2) const {
        const json state = driver({{"cmd", "state"}});
        if (state.value("ok", false) != true) return false;
        const Rect area = e2e::tilingArea(state);
        std::map<WindowID, Rect> live;
        for (const auto& w : state["windows"]) live[w["window"].get<WindowID>()] = e2e::rectOf(w["frame"]);
        std::vector<Rect> slots;
        for (const auto& w : windows()) {
            if (w.value("floating", false) || !w.contains("slot")) continue;
            const Rect slot{w["slot"]["x"].get<double>(), w["slot"]["y"].get<double>(), w["slot"]["w"].get<double>(),
                            w["slot"]["h"].get<double>()};
            if (!area.intersects(slot)) continue;  // another display's
            slots.push_back(slot);
            auto frame = live.find(w["id"].get<WindowID>());
            const std::string app = w.value("app", "");
            if (frame == live.end() || !e2e::near(frame->second.x, slot.x) || !e2e::near(frame->second.y, slot.y) ||
                (!e2e::refusesSizes(app) && (!e2e::near(frame->second.w, slot.w) || !e2e::near(frame->second.h, slot.h)))) {
                *why = "not in its slot yet: " + w.dump();
                return false;
            }
        }
        if (slots.size() < atLeast) {
            *why = std::to_string(slots.size()) + " tiles";
            return false;
        }
        // The report's coordinates are whole points, cut toward zero: each slot may come up to a
        // point short in width and in height.
        double cut = 0;
        for (const Rect& slot : slots) cut += slot.w + slot.h + 2 * gaps.inner + 1;
        return e2e::fillsArea(slots, area, why, gaps, 0.002 + cut / (area.w * area.h));
    }
    bool waitTiled(Gaps gaps = e2e::kGaps, size_t atLeast = 2) {
        std::string why;
        const bool done = waitFor([&] { return tiled(gaps, &why, atLeast); });
        if (!done) ADD_FAILURE() << why << "\n" << log();
        return done;
    }
    // Whether the saved desk (state.json) has the window in a workspace's tree.
    bool savedHolds(WindowID id) const {
        auto text = readWholeFile(support + "/state.json");
        if (!text) return false;
        auto state = decodePersistedState(*text);
        if (!state) return false;
        auto holds = [&](auto& self, const DwindleTree::Snapshot* node) -> bool {
            return node && (node->id == id || self(self, node->first.get()) || self(self, node->second.get()));
        };
        for (const auto& [key, display] : state->displays)
            if (display.spaces)
                for (const auto& space : *display.spaces)
                    if (space.tree && holds(holds, &*space.tree)) return true;
        return false;
    }
    size_t tileCount() const {
        size_t n = 0;
        for (const auto& w : windows())
            if (!w.value("floating", false) && w.contains("slot")) ++n;
        return n;
    }
};

TEST_F(WholeDesk, AUsersDayFromStartToQuit) {
    test::ProjectFolders projectsDir;
    const std::string projects = projectsDir.path();
    const std::string project = projects + "/atlas";
    ASSERT_TRUE(Paths::makeDirectories(project));
    // Prompts go at once, without the take-back hold.
    ASSERT_TRUE(Paths::makeDirectories(home / "Library/Preferences", 0700));
    ASSERT_TRUE(writeFileAtomically(home / "Library/Preferences/com.telvane.vorn.json", R"({"hail.undoSeconds": 0})"));

    start();
    const json first = driver({{"cmd", "state"}});
    const Rect area = e2e::tilingArea(first);
    const Rect visible = e2e::rectOf(first["displays"][0]["visible"]);
    const Rect screen = e2e::rectOf(first["displays"][0]["frame"]);

    {
        SCOPED_TRACE("the default desk tiled, the console chrome drawn");
        ASSERT_TRUE(waitTiled(e2e::kGaps, 5));
        // The rails' seam flow down the left outer gap, in the default palette; the console's side
        // rail beside it differs from the desktop picture; the status item's ink at the right of the
        // menu bar. The launch's power-up wave passes first: the shot is taken again until it has.
        const Palette coral = *Palette::find("Coral");
        std::optional<Image> shot;
        const double midY = area.y + area.h / 2;
        ASSERT_TRUE(waitFor([&] {
            shot = screenshot();
            return shot && seamOf(shot->bitmap().pixel(int(2 * (area.x + 9)), int(2 * midY)), coral);
        })) << "no seam flow in the left outer gap";
        const Bitmap& bitmap = shot->bitmap();
        EXPECT_GT(inkRows(bitmap, Rect{visible.x, area.y, area.x - visible.x, area.h}), 40) << "the console's rail";
        EXPECT_GT(inkRows(bitmap, Rect{screen.maxX() - 120, screen.y, 110, visible.y - screen.y}), 4) << "the status item";
        // The rail lists the desk's windows.
        json rail;
        EXPECT_TRUE(waitFor([&] {
            rail = json::parse(readWholeFile(support + "/rail.json").value_or(""), nullptr, false);
            return rail.is_object() && rail["rows"].is_array() && rail["rows"].size() >= 5;
        })) << rail.dump();
        // The status menu is there to open.
        json menu = driver({{"cmd", "menu"}});
        EXPECT_NE(menu.dump().find("quit Vorn"), std::string::npos) << menu.dump();
    }

    {
        SCOPED_TRACE("a window opened and closed through the desk driver");
        const size_t before = tileCount();
        json opened = driver({{"cmd", "open"}, {"app", "TextEdit"}, {"title", "Draft"}, {"frame", {300, 300, 500, 400}}});
        ASSERT_EQ(opened.value("ok", false), true) << opened.dump();
        const uint32_t draft = opened.value("window", 0u);
        ASSERT_TRUE(waitFor([&] {
            for (const auto& w : windows())
                if (w["id"] == draft) return w.contains("slot");
            return false;
        })) << log();
        ASSERT_TRUE(waitTiled(e2e::kGaps, before + 1));
        ASSERT_EQ(driver({{"cmd", "close"}, {"window", draft}}).value("ok", false), true);
        ASSERT_TRUE(waitFor([&] {
            for (const auto& w : windows())
                if (w["id"] == draft) return false;
            return true;
        })) << log();
        ASSERT_TRUE(waitTiled(e2e::kGaps, before));
    }

    {
        SCOPED_TRACE("workspace 2 and back by hot key");
        ASSERT_TRUE(waitFor([&] { return logHas("hotkeys: 65 bindings registered"); })) << log();
        std::set<WindowID> shown;
        for (const auto& w : windows())
            if (w.value("workspace", 0) == 1 && !w.value("floating", false)) shown.insert(w["id"].get<WindowID>());
        ASSERT_TRUE(key("2", {"ctrl", "alt", "cmd"}));
        ASSERT_TRUE(waitFor([&] { return count(log(), "\u2328 ws2") == 1; })) << log();
        // Workspace 1's tiles wait one point inside the display's bottom-right corner.
        EXPECT_TRUE(waitFor([&] {
            size_t parked = 0;
            for (const auto& w : driver({{"cmd", "state"}}).value("windows", json::array())) {
                if (!shown.count(w["window"].get<WindowID>())) continue;
                const Rect f = e2e::rectOf(w["frame"]);
                if (e2e::near(f.x, visible.maxX() - 1) && e2e::near(f.y, visible.maxY() - 1)) ++parked;
            }
            return parked == shown.size();
        })) << log();
        EXPECT_EQ(control("status")["data"].value("workspace", 0), 2) << control("status").dump();
        ASSERT_TRUE(key("1", {"ctrl", "alt", "cmd"}));
        ASSERT_TRUE(waitFor([&] { return count(log(), "\u2328 ws1") == 1; })) << log();
        ASSERT_TRUE(waitTiled(e2e::kGaps, shown.size()));
        // Focus follows the mouse until its hot key turns it off, and back on: the desk's own switch.
        EXPECT_EQ(control("doctor")["data"].value("mouse_focus", false), true);
        ASSERT_TRUE(key("m", {"ctrl", "alt", "cmd"}));
        ASSERT_TRUE(waitFor([&] { return logHas("focus follows mouse: false"); })) << log();
        EXPECT_EQ(control("doctor")["data"].value("mouse_focus", true), false);
        ASSERT_TRUE(key("m", {"ctrl", "alt", "cmd"}));
        ASSERT_TRUE(waitFor([&] { return logHas("focus follows mouse: true"); })) << log();
        EXPECT_EQ(control("doctor")["data"].value("mouse_focus", false), true);
    }

    {
        SCOPED_TRACE("a plan arranged over the control socket");
        json arranged = control("arrange", {R"({"layout":"dwindle","left":["Notes"],"right":["Terminal"]})"});
        ASSERT_EQ(arranged.value("ok", false), true) << arranged.dump();
        EXPECT_EQ(arranged["data"]["refused"], json::array()) << arranged.dump();
        EXPECT_EQ(arranged["data"]["unmatched"], json::array()) << arranged.dump();
        // The desk's report read back: Notes' slot left of Terminal's, and the desk following it.
        auto slotX = [&](const std::string& app) {
            for (const auto& w : windows())
                if (w.value("app", "") == app && w.contains("slot")) return w["slot"]["x"].get<double>();
            return -1.0;
        };
        EXPECT_TRUE(waitFor([&] { return slotX("Notes") >= 0 && slotX("Terminal") > slotX("Notes"); }))
            << windows().dump();
        json layout = control("layout");
        EXPECT_EQ(layout["data"]["layout"], "dwindle") << layout.dump();
        ASSERT_TRUE(waitTiled());
    }

    {
        SCOPED_TRACE("a theme and a gap saved in vorn.toml");
        const std::string config = home / ".config/vorn/vorn.toml";
        const Palette amber = *Palette::find("Amber");
        const std::string amberName = amber.qualifiedName();
        ASSERT_TRUE(writeFileAtomically(config, "[theme]\nname = \"Amber\"\n\n[gaps]\ninner = 30\n"));
        ASSERT_TRUE(waitFor([&] { return logHas("config reloaded (gaps 30/18, theme Amber"); })) << log();
        EXPECT_EQ(control("status")["data"].value("theme", ""), amberName) << control("status").dump();
        ASSERT_TRUE(waitTiled(Gaps{30, 18}));
        EXPECT_TRUE(waitFor([&] {
            auto shot = screenshot();
            return shot && seamOf(shot->bitmap().pixel(int(2 * (area.x + 9)), int(2 * (area.y + area.h / 2))), amber);
        })) << "the rails did not take the new palette";
    }

    std::string lane;
    {
        SCOPED_TRACE("an agent tile on the stand-in claude through a real holder");
        // On a workspace of its own, where the tile has room to show its transcript.
        ASSERT_TRUE(key("3", {"ctrl", "alt", "cmd"}));
        ASSERT_TRUE(waitFor([&] { return count(log(), "\u2328 ws3") == 1; })) << log();
        int code = -1;
        json started = term({"structured", project}, &code);
        ASSERT_EQ(code, 0) << started.dump() << log();
        // The lane's holder writes its record; the tile gets its tab.
        ASSERT_TRUE(waitFor([&] {
            for (const auto& name : FileSystem::list(sessions))
                if (name.size() == 13 && name.compare(8, 5, ".json") == 0) lane = name.substr(0, 8);
            return !lane.empty();
        })) << log();
        // The tile opens once there is an agent to show: asked again until the lane has its tab.
        json tabs;
        ASSERT_TRUE(waitFor([&] {
            tabs = term({"multi", "open"});
            return tabs.value("multi_term", "") == "open" && tabs["tabs"].is_array() && !tabs["tabs"].empty();
        })) << tabs.dump() << log();
        std::optional<Rect> tile;
        ASSERT_TRUE(waitFor([&] { return (tile = ownWindow(agentTileTitle)).has_value(); })) << log();
        ASSERT_TRUE(waitTiled(Gaps{30, 18}, 1));
        tile = ownWindow(agentTileTitle);
        ASSERT_TRUE(tile);
        // The transcript area: the tile less its frame's left meter and its HAIL line at the foot.
        const Rect transcript{tile->x + 40, tile->y + 60, tile->w - 60, tile->h - 160};
        auto before = screenshot();
        ASSERT_TRUE(before);
        const int emptyRows = inkRows(before->bitmap(), transcript);

        // Keys go to the frontmost application's key window, where the tile keeps HAIL in focus:
        // typed once the driver marks HAIL as the view the keys go to (clicked when not).
        ASSERT_TRUE(waitFor([&] {
            driver({{"cmd", "activate"}, {"pid", vorn->pid()}});
            return driver({{"cmd", "state"}}).value("frontmost", -1) == vorn->pid();
        }));
        ASSERT_TRUE(vorn->focusText(agentTileTitle, RunningVorn::emptyField)) << driver({{"cmd", "texts"}});
        // "reply …" makes the stand-in answer with the text, a written \n breaking its lines.
        std::vector<std::string> keys{"r", "e", "p", "l", "y", "space"};
        for (int line = 0; line < 8; ++line)
            for (const char* k : {"\\", "n", "o", "k", "space", "d", "o", "n", "e"}) keys.push_back(k);
        keys.push_back("return");
        for (const auto& k : keys) ASSERT_TRUE(key(k)) << k;
        auto events = [&] { return test::run_program(holderProgram, {"events", lane}, {}).out; };
        ASSERT_TRUE(waitFor([&] { return events().find("ok done") != std::string::npos; })) << events() << log();
        // The answer's lines are drawn in the transcript view.
        int answeredRows = 0;
        EXPECT_TRUE(waitFor([&] {
            auto after = screenshot();
            answeredRows = after ? inkRows(after->bitmap(), transcript) : 0;
            if (const char* keep = std::getenv("VORN_KEEP_PNG"); keep && after) (void)after->bitmap().writePNG(std::string(keep) + "/answer.png");
            return answeredRows >= emptyRows + 8 * 2 * 8;
        })) << emptyRows << " ink rows before, " << answeredRows << " after";
    }

    std::string shell;
    {
        SCOPED_TRACE("a shell in a terminal tile");
        int code = -1;
        json made = term({"new", "--", "/bin/sh"}, &code);
        ASSERT_EQ(code, 0) << made.dump() << log();
        shell = made.value("id", "");
        ASSERT_EQ(shell.size(), 8u) << made.dump();
        ASSERT_TRUE(waitFor([&] { return ownWindow(termTitle).has_value(); })) << log();
    }

    uint32_t sideWindow = 0;
    {
        SCOPED_TRACE("a display added and removed");
        json side = {{"cmd", "display"}, {"action", "add"}, {"id", 2}, {"frame", {screen.maxX(), 0, 1280, 800}},
                     {"name", "Side"}, {"uuid", "SIDE-2"}};
        ASSERT_EQ(driver(side).value("ok", false), true);
        ASSERT_TRUE(waitFor([&] { return logHas("1280\u00D7800 [Side]"); })) << log();
        json opened = driver({{"cmd", "open"}, {"app", "Notes"}, {"title", "On the side"}, {"frame", {screen.maxX() + 100, 100, 600, 400}}});
        ASSERT_EQ(opened.value("ok", false), true) << opened.dump();
        const uint32_t window = sideWindow = opened["window"].get<uint32_t>();
        ASSERT_TRUE(waitFor([&] { return logHas("#" + std::to_string(window)); })) << log();
        ASSERT_EQ(driver({{"cmd", "display"}, {"action", "remove"}, {"id", 2}}).value("ok", false), true);
        ASSERT_TRUE(waitFor([&] { return logHas("(confirmed gone)"); })) << log();
        // Its window comes over to the main display.
        EXPECT_TRUE(waitFor([&] {
            for (const auto& w : driver({{"cmd", "state"}}).value("windows", json::array()))
                if (w["window"] == window) {
                    const Rect f = e2e::rectOf(w["frame"]);
                    return f.x >= screen.x && f.maxX() <= screen.maxX();
                }
            return false;
        })) << log();
        ASSERT_TRUE(waitTiled(Gaps{30, 18}, 1));
    }

    {
        SCOPED_TRACE("killed with SIGKILL, the lane's holder lost with it, started again");
        // The desk as the window server would keep it (the applications keep running).
        const std::string deskPath = home / "desk.json";
        ASSERT_EQ(driver({{"cmd", "save"}, {"path", deskPath}}).value("ok", false), true);
        auto foreign = [&] {
            std::vector<std::string> rows;
            for (const auto& w : windows()) {
                const std::string app = w.value("app", "");
                if (app.rfind("VORN", 0) == 0) continue;
                rows.push_back(std::to_string(w.value("id", 0)) + " " + app + " ws" + std::to_string(w.value("workspace", 0)) +
                               (w.value("floating", false) ? " float" : ""));
            }
            std::sort(rows.begin(), rows.end());
            return rows;
        };
        // The saved arrangement has caught up with the last change: the side display's window tiled
        // on the main one.
        ASSERT_TRUE(waitFor([&] { return savedHolds(sideWindow); })) << log();
        const std::vector<std::string> before = foreign();
        const json record = json::parse(readWholeFile(sessions + "/" + lane + ".json").value_or(""), nullptr, false);
        ASSERT_TRUE(record.is_object());
        vorn->killHard();
        for (const char* k : {"holder_pid", "pid"})
            if (record.value(k, 0) > 1) ::kill(record.value(k, 0), SIGKILL);
        ASSERT_TRUE(waitFor([&] {
            return test::run_program(holderProgram, {"list", "--recoverable", "--json"}, {}).out.find(lane) != std::string::npos;
        })) << test::run_program(holderProgram, {"list", "--recoverable", "--json"}, {}).out;

        start(deskPath);
        ASSERT_TRUE(waitFor([&] { return logHas("display(s) (restored)"); })) << log();
        EXPECT_TRUE(waitFor([&] { return foreign() == before; })) << json(foreign()).dump() << "\n" << json(before).dump();
        EXPECT_TRUE(waitFor([&] { return logHas("term: reattached ") && logHas("[" + shell + "]"); })) << log();
        EXPECT_TRUE(waitFor([&] { return ownWindow(termTitle).has_value(); })) << log();
        // The lost lane is offered, and comes back through the holder.
        json offered;
        ASSERT_TRUE(waitFor([&] {
            offered = json::parse(test::run_program(test::kVornHelper, {"sessions"}, {}).out, nullptr, false);
            return offered.dump().find("zire:" + lane) != std::string::npos;
        })) << offered.dump() << log();
        auto resumed = test::run_program(test::kVornHelper, {"term", "resume", "zire:" + lane}, {});
        EXPECT_EQ(resumed.code, 0) << resumed.out << resumed.err;
        EXPECT_TRUE(waitFor([&] { return logHas("[holder " + lane + "]") && logHas("recovered(newId: "); })) << log();
        EXPECT_TRUE(waitTiled(Gaps{30, 18}, 1));
    }

    {
        SCOPED_TRACE("a clean quit returns every parked window");
        // Workspace 3 is shown: workspace 1's windows of other applications are parked (vorn's own
        // tiles close with it). A window that refused its slot under load floats, and a float of a
        // hidden workspace is parked as well: both count.
        size_t hidden = 0;
        ASSERT_TRUE(waitFor([&] {
            hidden = 0;
            for (const auto& w : windows())
                if (w.value("workspace", 0) == 1 && !w.contains("slot") && w.value("app", "").rfind("VORN", 0) != 0)
                    ++hidden;
            return hidden >= 5;
        })) << windows().dump();
        const pid_t pid = vorn->pid();
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        ASSERT_TRUE(vorn->waitForExit(30)) << log();
        const std::string said = "quit: returned ";
        const size_t at = log().find(said);
        ASSERT_NE(at, std::string::npos) << log();
        EXPECT_GE(std::stoul(log().substr(at + said.size())), hidden) << log();
        EXPECT_FALSE(logHas("could not be returned")) << log();
        EXPECT_TRUE(logHas("Vorn stopping")) << log();
    }
}

}  // namespace
}  // namespace vorn
