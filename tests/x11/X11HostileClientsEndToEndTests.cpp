// vorn --desk x11 against hostile and broken clients of our own, as a person's desk meets them: drag
// sources and clipboard owners that never answer or trickle, absurd size hints, a
// client that names another process as its own, a kill -9 with a client minimised, a stale manager
// check on the root, and the X server going away. Through all of it the driver answers at once, the
// hot keys work and new clients are tiled.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "e2e/HolderClient.h"
#include "x11/VornOnXvfb.h"

namespace vorn::test {
namespace {

class X11Hostile : public VornOnXvfb {
protected:
    // A hostile client of ours (tests/fixtures/x11/x11hostile.cpp) that has begun.
    bool hostile(std::vector<std::string> args) {
        args.insert(args.begin(), std::string(VORN_BIN_DIR) + "/x11_hostile_client");
        clients_.push_back(server_->start(args, true));
        auto line = clients_.back()->firstLine();
        return line && *line == "ready";
    }

    // Asks the driver's state every 100 ms on a thread of its own, until stopped; the slowest answer
    // (an answer that never came counts as forever).
    class StateWatch {
    public:
        explicit StateWatch(const X11Hostile* test)
            : thread_([this, test] {
                  while (!stop_) {
                      const auto asked = std::chrono::steady_clock::now();
                      const bool answered = !test->state().is_null();
                      const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
                      slowest_ = std::max(slowest_.load(), answered ? took : 1e9);
                      ++asked_;
                      std::this_thread::sleep_for(std::chrono::milliseconds(100));
                  }
              }) {}
        ~StateWatch() { stop(); }
        double stop() {
            stop_ = true;
            if (thread_.joinable()) thread_.join();
            return slowest_;
        }
        int asked() const { return asked_; }

    private:
        std::atomic<bool> stop_{false};
        std::atomic<double> slowest_{0};
        std::atomic<int> asked_{0};
        std::thread thread_;
    };

    // Two clients of ours tiled; their windows.
    std::vector<uint32_t> twoTiles() {
        if (!startVornOnServer()) return {};
        uint32_t one = ours({"--title", "one"}), two = ours({"--title", "two"});
        json s;
        std::string why;
        if (!one || !two || !tiledInSlots(2, s, why)) return {};
        return {one, two};
    }
    // The hot key that swaps the tile under the pointer with the next one works: two tiles move.
    bool hotKeySwaps() {
        auto before = windowsOf(state());
        if (before.size() < 2) return false;
        uint32_t first = 0;
        double leftmost = 1e9;
        for (auto& [n, w] : before)
            if (rectOf(w["frame"]).minX() < leftmost) leftmost = rectOf(w["frame"]).minX(), first = n;
        CGRect f = rectOf(before[first]["frame"]);
        if (ask({{"cmd", "mouse"}, {"to", {f.midX(), f.midY()}}})["ok"] != true) return false;
        if (!within(10, [&] { return activeWindow() == first; })) return false;
        chord({0xffe3, 0xffe9, 0xffeb, 0xffe1, 'j'});  // Control, Alt, Super, Shift, j
        return within(10, [&] {
            int moved = 0;
            for (auto& [n, w] : windowsOf(state()))
                if (before.count(n) && rectOf(w["frame"]).origin != rectOf(before[n]["frame"]).origin) ++moved;
            return moved >= 2;
        });
    }
    // A new client mapped while the desk is under attack is tiled beside the others.
    bool newClientTiled(size_t count) {
        if (!ours({"--title", "newcomer"})) return false;
        json s;
        std::string why;
        if (tiledInSlots(count, s, why)) return true;
        ADD_FAILURE() << why << "\n" << s.dump();
        return false;
    }
    // An own window of vorn's shown on the display (one that takes drops), by the chrome's report.
    std::optional<CGRect> ownKitWindow() {
        std::optional<CGRect> found;
        within(20, [&] {
            json c = ask({{"cmd", "chrome"}});
            for (auto& w : c.value("windows", json::array()))
                if (w["shown"] == true && w["what"] != "MenuBar" && w["what"] != "MenuPopUp") found = rectOf(w["frame"]);
            return bool(found);
        });
        return found;
    }
    void dragAttack(const std::string& mode);
    void clipboardAttack(const std::string& mode, const std::string& logged);
    std::optional<uint32_t> ownKitWindowNumber() {
        json c = ask({{"cmd", "chrome"}});
        for (auto& w : c.value("windows", json::array()))
            if (w["shown"] == true && w["what"] != "MenuBar" && w["what"] != "MenuPopUp") return w["window"].get<uint32_t>();
        return std::nullopt;
    }
};

// A drag source that never answers (or trickles its data) over one of vorn's own windows: the
// driver answers every 100 ms ask within 0.2 s, the hot key swaps two tiles and a new client is tiled
// while the drags go on.
void X11Hostile::dragAttack(const std::string& mode) {
    ASSERT_EQ(twoTiles().size(), 2u) << log();
    auto kit = ownKitWindow();
    auto number = ownKitWindowNumber();
    ASSERT_TRUE(kit && number) << ask({{"cmd", "chrome"}}).dump();
    StateWatch watch(this);
    ASSERT_TRUE(hostile({"xdnd", mode, std::to_string(*number), std::to_string(int(kit->midX())), std::to_string(int(kit->midY()))}));
    EXPECT_TRUE(newClientTiled(3)) << log();
    EXPECT_TRUE(hotKeySwaps()) << log();
    // The attack goes on for a few drags at least.
    EXPECT_TRUE(within(10 * timeScale(), [&] { return watch.asked() >= 30; }));
    const double slowest = watch.stop();
    EXPECT_LT(slowest, 0.2 * timeScale()) << "the driver was held up\n" << log();
}

TEST_F(X11Hostile, ADragSourceThatNeverAnswersHoldsNothingUp) { dragAttack("silent"); }
TEST_F(X11Hostile, ADragSourceThatTricklesItsDataHoldsNothingUp) { dragAttack("trickle"); }

// A clipboard owner that never answers (or trickles): the driver answers at once through it, the
// paste ends empty within its deadline, and the log says why.
void X11Hostile::clipboardAttack(const std::string& mode, const std::string& logged) {
    ASSERT_EQ(twoTiles().size(), 2u) << log();
    StateWatch watch(this);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(hostile({"clipboard", mode}));
    // A paste asks nobody while the owner holds out: empty at once, and empty after the deadline.
    json pasted = ask({{"cmd", "pasteboard"}});
    EXPECT_EQ(pasted["ok"], true) << pasted;
    EXPECT_TRUE(pasted["string"].is_null()) << pasted;
    EXPECT_TRUE(within(3 + 5 * timeScale(), [&] { return log().find(logged) != std::string::npos; })) << log();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(took, 3 + 2 * timeScale()) << "the read outlived its deadline";
    EXPECT_TRUE(ask({{"cmd", "pasteboard"}})["string"].is_null());
    EXPECT_TRUE(hotKeySwaps()) << log();
    const double slowest = watch.stop();
    EXPECT_LT(slowest, 0.2 * timeScale()) << "the driver was held up\n" << log();
}

TEST_F(X11Hostile, AClipboardOwnerThatNeverAnswersLeavesThePasteEmptyInTime) {
    clipboardAttack("silent", "no answer for TARGETS within 3 s");
}
TEST_F(X11Hostile, AClipboardOwnerThatTricklesLeavesThePasteEmptyInTime) {
    clipboardAttack("trickle", "bytes of TARGETS and no more within 3 s");
}

// Rounds of 500 windows mapped, unmapped, mapped again and destroyed: the driver answers within
// 0.5 s throughout, and afterwards the desk holds its own clients alone.
TEST_F(X11Hostile, AMapUnmapFloodLeavesTheDriverAnswering) {
    auto tiles = twoTiles();
    ASSERT_EQ(tiles.size(), 2u) << log();
    StateWatch watch(this);
    ASSERT_TRUE(hostile({"flood", "500"}));
    EXPECT_TRUE(within(30, [&] { return watch.asked() >= 80; }));
    const double slowest = watch.stop();
    EXPECT_LT(slowest, 0.5 * timeScale()) << "the driver was held up\n" << log();
    clients_.pop_back();  // the flood ends
    EXPECT_TRUE(within(30, [&] { return windowsOf(state()).size() == 2; })) << state().dump();
}

// Clients whose size hints ask for more than the display shows: no frame exceeds the display's
// visible frame, and the other tile keeps its own place.
TEST_F(X11Hostile, AbsurdSizeHintsNeverMakeAFrameLargerThanTheDisplay) {
    ASSERT_TRUE(startVornOnServer()) << log();
    uint32_t plain = ours({"--title", "plain"});
    ASSERT_NE(plain, 0u);
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    for (const auto& c : std::vector<Case>{{"a minimum far wider than the display", {"--min", "35468x100"}},
                                           {"a minimum far taller than the display", {"--min", "100x30000"}},
                                           {"one huge fixed size", {"--min", "65535x65535", "--max", "65535x65535"}},
                                           {"a huge size of its own", {"--size", "60000x50000"}}}) {
        SCOPED_TRACE(c.name);
        auto args = c.args;
        args.insert(args.begin(), {"--title", "absurd"});
        uint32_t absurd = ours(args);
        ASSERT_NE(absurd, 0u);
        ASSERT_TRUE(within(20, [&] { return windowsOf(state()).count(absurd) > 0; })) << log();
        json s;
        // Once the layout has settled, every frame lies within the display's visible frame.
        bool inside = within(20, [&] {
            s = state();
            if (s.is_null()) return false;
            CGRect visible = rectOf(s["displays"][0]["visible"]);
            for (auto& [n, w] : windowsOf(s)) {
                CGRect f = geometry(n);
                if (f.width() > visible.width() || f.height() > visible.height()) return false;
            }
            return true;
        });
        EXPECT_TRUE(inside) << s.dump() << "\n" << log();
        // The plain tile is not covered by the absurd one's frame beyond the display.
        CGRect p = geometry(plain);
        EXPECT_LE(p.width(), 1600);
        clients_.pop_back();
        ASSERT_TRUE(within(20, [&] { return windowsOf(state()).count(absurd) == 0; }));
    }
}

// A client that names vorn's own pid, and one that names an xterm's: each stays an application of
// its own, with the pid the X server knows for it, and neither joins the process it named.
TEST_F(X11Hostile, AClientNamingAnotherProcessStaysItsOwnApplication) {
    ASSERT_TRUE(startVornOnServer()) << log();
    clients_.push_back(server_->start({"xterm", "-fn", "fixed", "-T", "real xterm", "-e", "/bin/sh"}));
    const pid_t xterm = clients_.back()->pid();
    ASSERT_TRUE(within(20, [&] { return windowsOf(state()).size() == 1; })) << log();
    struct Case {
        const char* name;
        pid_t claimed;
    };
    for (const auto& c : std::vector<Case>{{"names vorn", vorn_->pid()}, {"names the xterm", xterm}}) {
        SCOPED_TRACE(c.name);
        uint32_t liar = ours({"--title", "liar", "--claim-pid", std::to_string(c.claimed)});
        ASSERT_NE(liar, 0u);
        const pid_t real = clients_.back()->pid();
        json s;
        ASSERT_TRUE(within(20, [&] { return windowsOf(s = state()).count(liar) > 0; })) << log();
        EXPECT_EQ(windowsOf(s)[liar]["pid"], real) << s.dump();
        EXPECT_NE(windowsOf(s)[liar]["app"], "XTerm") << s.dump();
        for (auto& a : s["applications"]) EXPECT_NE(a["pid"], vorn_->pid()) << "an application with vorn's pid " << a.dump();
        clients_.pop_back();
        ASSERT_TRUE(within(20, [&] { return windowsOf(state()).count(liar) == 0; }));
    }
}

// vorn killed with a client minimised, then started again: the client is listed, minimised, and
// restoring it shows it again.
TEST_F(X11Hostile, AClientMinimisedWhenVornWasKilledIsAdoptedMinimisedAndRestores) {
    ASSERT_TRUE(startVornOnServer()) << log();
    uint32_t kept = ours({"--title", "kept"}), minimised = ours({"--title", "minimised"});
    ASSERT_TRUE(kept && minimised);
    ASSERT_TRUE(within(20, [&] { return windowsOf(state()).size() == 2; })) << log();
    // The client iconifies itself (ICCCM WM_CHANGE_STATE), as a minimise button does.
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = minimised;
    m.type = atom("WM_CHANGE_STATE");
    m.data.data32[0] = 3;  // IconicState
    xcb_send_event(own_, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    xcb_flush(own_);
    ASSERT_TRUE(within(20, [&] { return windowsOf(state())[minimised]["minimized"] == true && !viewable(minimised); })) << log();

    vorn_->signal(SIGKILL);
    ASSERT_TRUE(within(20, [&] { return !vorn_->running(); }));
    vorn_.reset();
    ASSERT_TRUE(startVornOnServer()) << log();
    json s;
    ASSERT_TRUE(within(20, [&] { return windowsOf(s = state()).count(minimised) > 0; })) << "the minimised client was lost\n"
                                                                                           << s.dump() << "\n" << log();
    EXPECT_EQ(windowsOf(s)[minimised]["minimized"], true) << s.dump();
    EXPECT_FALSE(viewable(minimised));
    // The client asks to be shown (as a taskbar or the client itself does): it is mapped again.
    xcb_map_window(own_, minimised);
    xcb_flush(own_);
    EXPECT_TRUE(within(20, [&] { return viewable(minimised) && windowsOf(state())[minimised]["minimized"] == false; }))
        << state().dump();
}

// A crashed manager leaves the root naming a check window that is gone: a starting vorn names its
// own, which names itself as EWMH asks.
TEST_F(X11Hostile, AStaleManagerCheckOnTheRootIsReplacedAtStart) {
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    const uint32_t gone = 0x00dead01;
    xcb_change_property(own_, XCB_PROP_MODE_REPLACE, root(), check, XCB_ATOM_WINDOW, 32, 1, &gone);
    xcb_flush(own_);
    ASSERT_TRUE(startVornOnServer()) << log();
    auto words = [&](xcb_window_t w) {
        auto* r = xcb_get_property_reply(own_, xcb_get_property(own_, 0, w, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        uint32_t out = r && xcb_get_property_value_length(r) == 4 ? *static_cast<uint32_t*>(xcb_get_property_value(r)) : 0;
        std::free(r);
        return out;
    };
    uint32_t named = 0;
    ASSERT_TRUE(within(20, [&] { return (named = words(root())) != gone && named != 0; }));
    EXPECT_EQ(words(named), named) << "the check window does not name itself";
}

// The X server killed under a running desk with a shell's terminal tile: vorn exits within a second,
// non-zero, its reason logged and its state saved on the way out, and the tile's holder goes on: its
// shell still runs what a viewer types.
TEST_F(X11Hostile, TheXServerGoingAwayEndsVornAtOnceWithItsReasonLoggedAndTheHoldersRunOn) {
    ScopedEnv ownHome("HOME", home()), noSessions("VORN_SESSIONS_DIR", std::nullopt), noDesk("VORN_DESK", std::nullopt);
    ASSERT_EQ(twoTiles().size(), 2u) << log();
    ProgramResult made = term({"new", "--", "/bin/sh"});
    const json answer = json::parse(made.out, nullptr, false);
    const std::string id = answer.is_object() ? answer.value("id", "") : "";
    ASSERT_EQ(id.size(), 8u) << made.code << " " << made.out << made.err;
    const std::string session = home() + "/Library/Application Support/Vorn/sessions/" + id;
    json record;
    ASSERT_TRUE(within(20, [&] { 
        record = read_json_file(session + ".json");
        return record.is_object() && record.value("holder_pid", 0) > 1;
    })) << log();
    const pid_t holder = record.value("holder_pid", 0), shell = record.value("pid", 0);
    // The holder and its shell end with the test, whatever it found.
    // It is waited for: a holder still ending writes its signal log into the test's home after the
    // home is gone.
    std::shared_ptr<void> ended(nullptr, [this, holder, shell](void*) {
        if (shell > 1) ::kill(shell, SIGKILL);
        ::kill(holder, SIGTERM);
        auto gone = [holder] {
            if (::kill(holder, 0) != 0) return true;
            std::ifstream stat("/proc/" + std::to_string(holder) + "/stat");
            std::string line;
            std::getline(stat, line);
            const auto close = line.rfind(')');
            return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
        };
        if (!within(5 * timeScale(), gone)) ::kill(holder, SIGKILL);
        within(5 * timeScale(), gone);
    });
    ASSERT_TRUE(within(20, [&] {
        for (auto& w : ask({{"cmd", "chrome"}}).value("windows", json::array()))
            if (w.value("shown", false) && w.value("title", "").rfind("VORN\u00B7TERM", 0) == 0) return true;
        return false;
    })) << "no terminal tile\n" << log();

    ::kill(server_->pid(), SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(within(10 * timeScale(), [&] { return !vorn_->running(); })) << "vorn outlived its display\n" << log();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    EXPECT_LT(took, 1.0 * timeScale()) << log();
    EXPECT_NE(vorn_->exitCode(), 0);
    const std::string said = log();
    EXPECT_NE(said.find("lost the X display"), std::string::npos) << said;
    EXPECT_NE(said.find("Vorn stopping"), std::string::npos) << "it did not end through its normal termination\n" << said;

    EXPECT_EQ(::kill(holder, 0), 0) << "the holder ended with vorn";
    auto viewer = HolderClient::connect(session + ".sock");
    ASSERT_TRUE(viewer) << "the holder no longer answers";
    viewer->send_json({{"op", "hello"}, {"role", "driver"}});
    viewer->send_input("echo still-$((6*7))\n");
    EXPECT_TRUE(viewer->read_until_output("still-42", 10 * timeScale())) << viewer->output();
}

// A client that ignores the request to close its window: some seconds later an alert offers to end
// it; "Cancel" keeps it, "End Program" ends its connection and the window goes.
TEST_F(X11Hostile, AClientThatIgnoresCloseIsEndedOnlyWhenTheUserSaysSo) {
    ASSERT_TRUE(startVornOnServer()) << log();
    auto closeWindow = [&](uint32_t window) {
        // As a pager or a taskbar asks (EWMH), which the desk turns into WM_DELETE_WINDOW.
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = window;
        m.type = atom("_NET_CLOSE_WINDOW");
        xcb_send_event(own_, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
        xcb_flush(own_);
    };
    struct Case {
        const char* press;
        bool ended;
    };
    for (const auto& c : std::vector<Case>{{"Cancel", false}, {"End Program", true}}) {
        SCOPED_TRACE(c.press);
        uint32_t stubborn = ours({"--title", "stubborn", "--ignore-delete"});
        ASSERT_NE(stubborn, 0u);
        XProcess* client = clients_.back().get();
        ASSERT_TRUE(within(20, [&] { return windowsOf(state()).count(stubborn) > 0; })) << log();
        closeWindow(stubborn);
        json alert;
        ASSERT_TRUE(within(20 * timeScale(), [&] {
            alert = ask({{"cmd", "alert"}}).value("alert", json());
            return alert.is_object();
        })) << "no offer to end the client\n" << log();
        EXPECT_NE(alert.dump().find("stubborn"), std::string::npos) << alert.dump();
        EXPECT_TRUE(viewable(stubborn)) << "ended before the user said so";
        ASSERT_EQ(ask({{"cmd", "alert"}, {"press", c.press}})["ok"], true);
        if (c.ended) {
            EXPECT_TRUE(within(20, [&] { return !client->running() && windowsOf(state()).count(stubborn) == 0; })) << log();
        } else {
            EXPECT_FALSE(within(1, [&] { return !client->running(); })) << "ended although the user said no";
            EXPECT_TRUE(viewable(stubborn));
            clients_.pop_back();
            ASSERT_TRUE(within(20, [&] { return windowsOf(state()).count(stubborn) == 0; }));
        }
    }
}

}  // namespace
}  // namespace vorn::test
