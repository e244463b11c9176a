#pragma once
// vorn --desk x11 as the window manager of a private Xvfb, for end-to-end tests: the server, vorn
// started on it with its driver answering, clients (xterm, xlogo, the test client), the test's own
// X connection for what the server really has, keys typed through XTEST, and the driver's state.
#include <cairo.h>
#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <future>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/desk/CGGeometry.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/files/Paths.h"
#include "e2e/ProgramRun.h"
#include "support/UnixLine.h"
#include "tests/e2e/TiledDeskModel.h"
#include "x11/XvfbServer.h"
#include "support/TestPaths.h"

namespace vorn::test {

using nlohmann::json;

class VornOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
        server_ = std::make_unique<XvfbServer>();
        ASSERT_TRUE(server_->ok());
        own_ = xcb_connect(server_->display().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(own_));
    }
    void TearDown() override {
        vorn_.reset();
        while (!clients_.empty()) clients_.pop_back();
        if (own_) xcb_disconnect(own_);
        server_.reset();
    }

    std::unique_ptr<XProcess> startVorn(std::vector<std::string> args, std::vector<std::string> env) {
        std::vector<std::string> argv = {std::string(VORN_BIN_DIR) + "/vorn"};
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<XProcess>(argv, env);
    }
    std::string home() const { return server_->home(); }
    std::string log() const { return readWholeFile(home() + "/Library/Logs/Vorn/vorn.log").value_or(""); }
    json ask(const json& request) const {
        return json::parse(askUnixLine(home() + "/Library/Application Support/Vorn/desk.sock", request.dump()), nullptr, false);
    }
    // One control command, asked again while the desk is too busy to run it; the reply, or null.
    json control(const std::string& cmd, const std::vector<std::string>& args = {}) const {
        return json::parse(askUntilRun(home() + "/Library/Application Support/Vorn/vorn.sock",
                                       json{{"cmd", cmd}, {"args", args}}.dump()),
                           nullptr, false);
    }
    json state() const {
        json s = ask({{"cmd", "state"}});
        return s.is_object() && s["ok"] == true ? s : json();
    }
    CGRect geometry(uint32_t window) { return geometryOf(own_, window); }
    // The first display as the driver's screenshot has it (kept under VORN_KEEP_SHOTS for a look).
    Bitmap screenshot(const std::string& name) const {
        json shot = ask({{"cmd", "screenshot"}, {"dir", home() + "/shots"}});
        if (shot["ok"] != true) return {};
        std::string path = shot["files"][0].get<std::string>();
        if (const char* keep = std::getenv("VORN_KEEP_SHOTS"))
            (void)writeFileAtomically(std::string(keep) + "/" + name + ".png", readWholeFile(path).value_or(""));
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            return {};
        }
        return Bitmap::adopt(s);
    }
    bool click(double x, double y) const { return ask({{"cmd", "click"}, {"at", {x, y}}})["ok"] == true; }
    // The window that has the X server's input focus, where keys go.
    uint32_t inputFocus() {
        auto* r = xcb_get_input_focus_reply(own_, xcb_get_input_focus(own_), nullptr);
        uint32_t focus = r ? r->focus : 0;
        std::free(r);
        return focus;
    }
    // The helper's `term` verb; code 5 (the desk too busy to run it) is asked again for a while.
    ProgramResult term(const std::vector<std::string>& words) const {
        std::vector<std::string> args{"term"};
        args.insert(args.end(), words.begin(), words.end());
        ProgramResult r;
        eventually([&] { return (r = run_program(kVornHelper, args, {})).code != 5; }, 20,
                   [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
        return r;
    }
    bool viewable(uint32_t window) { return isViewable(own_, window); }
    xcb_window_t root() { return rootOf(own_); }
    xcb_atom_t atom(const std::string& name) { return atomOf(own_, name); }
    std::vector<uint32_t> words(xcb_window_t window, const std::string& property) { return wordsOf(own_, window, property); }
    // The one word of a property, or -1 when it has none.
    long word(xcb_window_t window, const std::string& property) {
        auto w = words(window, property);
        return w.empty() ? -1 : long(w[0]);
    }
    // The window `_NET_ACTIVE_WINDOW` names (0: none).
    uint32_t activeWindow() { return activeWindowOf(own_); }
    // A desktop tool's run on the display (wmctrl, xdotool): its output, or nullopt when it failed.
    std::optional<std::string> tool(const std::string& program, const std::vector<std::string>& args) {
        ProgramResult r = run_program(program, args, {"DISPLAY=" + server_->display()});
        if (r.code != 0) return std::nullopt;
        return r.out;
    }
    // The keys of a chord pressed in order and released in reverse, as fingers do.
    void chord(const std::vector<xcb_keysym_t>& keysyms) {
        std::vector<xcb_keycode_t> codes;
        for (auto k : keysyms) codes.push_back(keycodeOf(own_, k));
        for (auto c : codes) xcb_test_fake_input(own_, XCB_KEY_PRESS, c, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            xcb_test_fake_input(own_, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(own_);
    }

    // A program of the display run to its end (xrdb, xclip -o); false when it fails or hangs.
    bool runToEnd(const std::vector<std::string>& argv) {
        clients_.push_back(server_->start(argv));
        XProcess* p = clients_.back().get();
        return within(20, [&] { return !p->running(); }) && p->exitCode() == 0;
    }
    // The display set to two pixels a point (Xft.dpi 192), as a HiDPI screen is, for programs that
    // start after it.
    bool twoPixelsAPoint() {
        const std::string resources = home() + "/x-resources";
        return writeFileAtomically(resources, "Xft.dpi:\t192\n").has_value() &&
               runToEnd({"xrdb", "-nocpp", "-merge", resources});
    }

    // vorn on the server, its driver answering.
    bool startVornOnServer() {
        vorn_ = startVorn({"--desk", "x11"}, server_->environment());
        return within(20, [&] { return Paths::exists(home() + "/Library/Application Support/Vorn/desk.sock"); });
    }
    // Our own client with `args`; its window, once it has one (0 if it never does).
    uint32_t ours(std::vector<std::string> args) {
        args.insert(args.begin(), std::string(VORN_BIN_DIR) + "/x11_test_client");
        clients_.push_back(server_->start(args, true));
        auto line = clients_.back()->firstLine();
        return line ? uint32_t(std::strtoul(line->c_str(), nullptr, 16)) : 0;
    }
    // Waits until `count` tiles stand in their dwindle slots over the tiling area, with the gaps; an
    // xterm stands on its cell grid inside its slot, which the health pass accepts. A client maps
    // focused, and a window goes beside the one that has vorn's focus when it comes, else beside the
    // largest leaf; which window that is depends on how soon vorn took each focus (on a busy machine
    // the first window may still have it when the third comes), so every tree in which each window
    // lies beside one opened before it is a tree vorn may have built.
    bool tiledInSlots(size_t count, json& s, std::string& why, double seconds = 30) {
        return within(seconds, [&] {
            s = state();
            if (s.is_null()) return why = "no state", false;
            e2e::TiledDesk desk = e2e::readDesk(s, log());
            if (desk.windows.size() != count || desk.slots.size() != count) {
                why = std::to_string(desk.windows.size()) + " windows, " + std::to_string(desk.slots.size()) + " slots";
                return false;
            }
            if (inSlots(desk, why)) return true;
            return inSomeTree(desk, e2e::tilingArea(s), e2e::tiledOrder(log()), {}, why);
        });
    }
    // Whether the windows of `desk` stand in their slots in some tree vorn may have built: each
    // window of `order` inserted beside one before it, then those of `gone` taken out again, as the
    // desk takes a window it lets go out of its tree (its neighbour fills the space it leaves).
    static bool inSomeTree(e2e::TiledDesk& desk, const Rect& area, const std::vector<WindowID>& order,
                           const std::set<WindowID>& gone, std::string& why) {
        if (order.empty()) return false;
        // Each choice picks, for every window after the first, the earlier one it went beside.
        std::vector<size_t> beside(order.size(), 0);
        for (;;) {
            DwindleTree tree;
            for (size_t i = 0; i < order.size(); ++i)
                tree.insert(order[i], i == 0 ? std::optional<WindowID>() : std::optional<WindowID>(order[beside[i]]));
            for (WindowID id : gone) tree.remove(id);
            desk.slots = tree.arrange(area, e2e::kGaps).frames;
            if (inSlots(desk, why)) return true;
            size_t i = 1;
            while (i < order.size() && ++beside[i] == i) beside[i++] = 0;
            if (i >= order.size()) return false;
        }
    }
    // Every window of `desk` stands in its slot; an xterm stands on its cell grid inside it.
    static bool inSlots(const e2e::TiledDesk& desk, std::string& why) {
        for (auto& w : desk.windows) {
            Rect f = e2e::rectOf(w["frame"]);
            auto slot = desk.slots.find(w["window"].get<WindowID>());
            if (slot == desk.slots.end()) return why = "no slot for " + w.dump(), false;
            const Rect& r = slot->second;
            bool grid = w["app"] == "XTerm";
            bool fits = e2e::near(f.x, r.x) && e2e::near(f.y, r.y) &&
                        (grid ? (f.w <= r.w && r.w - f.w < 6 && f.h <= r.h && r.h - f.h < 13)
                              : (e2e::near(f.w, r.w) && e2e::near(f.h, r.h)));
            if (!fits)
                return why = w.dump() + " in a slot at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
                             std::to_string(r.w) + "×" + std::to_string(r.h),
                       false;
        }
        return true;
    }

    // A menu choice that waits for an alert's answer. Left unanswered (a test that stops early), the
    // alert is cancelled, so that the choice ends and the test does not wait for it forever.
    struct PendingChoice {
        explicit PendingChoice(const VornOnXvfb* owner) : test(owner) {}
        PendingChoice(PendingChoice&&) = default;
        const VornOnXvfb* test;
        std::future<json> future;
        bool valid() const { return future.valid(); }
        std::future_status wait_for(std::chrono::seconds s) const { return future.wait_for(s); }
        json get() { return future.get(); }
        ~PendingChoice() {
            if (!future.valid() || future.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return;
            test->ask({{"cmd", "key"}, {"key", "escape"}});
            future.wait_for(std::chrono::seconds(30));
        }
    };
    // vorn started, with the Profiles menu's "Save current as…" alert up: the menu choice, and the
    // alert as the driver reads it (null if it never came).
    PendingChoice saveProfileAlert(json& alert) {
        PendingChoice chosen(this);
        if (!startVornOnServer() || !within(30, [&] { return log().find("started ") != std::string::npos; })) return chosen;
        chosen.future = std::async(std::launch::async, [this] {
            return ask({{"cmd", "menu"}, {"path", {"Profiles", "Save current as\u2026"}}});
        });
        within(20, [&] {
            alert = ask({{"cmd", "alert"}}).value("alert", json());
            return alert.is_object();
        });
        return chosen;
    }

    // vorn with an xlogo and two clients of ours, tiled.
    bool startWithThreeTiles(json& s, std::string& why) {
        if (!startVornOnServer()) return why = "vorn did not start", false;
        clients_.push_back(server_->start({"xlogo", "-geometry", "300x300+40+40"}));
        if (!ours({"--title", "one"}) || !ours({"--title", "two"})) return why = "a client has no window", false;
        return tiledInSlots(3, s, why);
    }

    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<XProcess> vorn_;
    std::vector<std::unique_ptr<XProcess>> clients_;
    xcb_connection_t* own_ = nullptr;
};

// Each managed window's frame by window number, from the driver's state.
inline std::map<uint32_t, json> windowsOf(const json& state) {
    std::map<uint32_t, json> out;
    if (!state.is_object()) return out;
    for (auto& w : state["windows"]) out[w["window"].get<uint32_t>()] = w;
    return out;
}

// A rectangle of the driver's answers, written as [x, y, w, h] or as {"x", "y", "w", "h"}.
inline CGRect rectOf(const json& r) {
    if (r.is_array()) return CGRect(r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>());
    return CGRect(r["x"].get<double>(), r["y"].get<double>(), r["w"].get<double>(), r["h"].get<double>());
}

}  // namespace vorn::test
