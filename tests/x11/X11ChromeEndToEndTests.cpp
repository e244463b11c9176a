// The program's own windows on a real X display, used as a person would through XTEST: the console
// chrome and the menu bar stand around real xterms in a screenshot of the screen, a click on a rail
// row focuses its client, the status item opens its menu in a pop-up whose item runs (a press outside
// closes it) and which the keyboard works, an alert is answered on the keyboard and with a click, and
// a change repaints only the windows it changed.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <set>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Bitmap.h"
#include "x11/VornOnXvfb.h"

namespace vorn::test {
namespace {

using nlohmann::json;

class X11Chrome : public VornOnXvfb {
protected:
    json chrome() const {
        json c = ask({{"cmd", "chrome"}});
        return c.is_object() && c["ok"] == true ? c : json();
    }
    // Own windows shown now, by X id.
    std::map<uint32_t, json> shownOwnWindows() const {
        std::map<uint32_t, json> out;
        json c = chrome();
        if (c.is_null()) return out;
        for (auto& w : c["windows"])
            if (w["shown"] == true) out[w["window"].get<uint32_t>()] = w;
        return out;
    }
    std::optional<json> shownOwn(const std::string& what) const {
        for (auto& [id, w] : shownOwnWindows())
            if (w["what"] == what) return w;
        return std::nullopt;
    }
    std::map<uint32_t, uint64_t> paints() const {
        std::map<uint32_t, uint64_t> out;
        json c = chrome();
        if (!c.is_null())
            for (auto& w : c["windows"]) out[w["window"].get<uint32_t>()] = w["paints"].get<uint64_t>();
        return out;
    }
    // vorn started, with its status item in the menu bar (where it stands).
    bool startWithStatusItem(CGRect& item) {
        json c;
        if (!startVornOnServer() || !within(30, [&] { return log().find("started ") != std::string::npos; }) ||
            !within(10, [&] { return !(c = chrome()).is_null() && !c["statusItems"].empty(); }))
            return false;
        item = rectOf(c["statusItems"][0]);
        return true;
    }
    // The open menus as the pop-up shows them, outermost first (none while no menu shows).
    static json menusIn(const json& c) {
        return c.is_object() && c.contains("menus") && c["menus"].is_array() ? c["menus"] : json::array();
    }
    json menus() const { return menusIn(chrome()); }
    // The pop-up's window while it shows a menu, as one look at the chrome has both.
    std::optional<json> menuPopUp() const {
        json c = chrome();
        if (menusIn(c).empty()) return std::nullopt;
        for (auto& w : c["windows"])
            if (w["what"] == "MenuPopUp" && w["shown"] == true) return w;
        return std::nullopt;
    }
    // A click on the status item, and its menu shows in the pop-up.
    bool openStatusMenu(const CGRect& item) {
        return click(item.midX(), item.midY()) && within(10, [&] { return menuPopUp().has_value(); });
    }
    // A step worked on the open status menu, taken again when the program replaced the menu under it
    // (a replaced menu closes; the first seconds after the start bring such replacements). A step that
    // fails while its menu still shows is a real failure.
    bool onStatusMenu(const std::function<bool(std::string&)>& step, std::string& why) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (step(why)) return true;
            if (!menus().empty()) return false;
        }
        return false;
    }
    // The agent bus's window shows (what the status menu's first entry opens).
    bool bridgeShows() const {
        return within(20, [&] {
            for (auto& [id, w] : shownOwnWindows())
                if (w["title"] == "VORN\u00B7BRIDGE") return true;
            return false;
        });
    }
    // vorn with two real xterms tiled and the rail listing both.
    bool startWithTwoXterms(json& rail, std::string& why) {
        if (!startVornOnServer()) return why = "vorn did not start", false;
        for (const char* title : {"left term", "right term"})
            clients_.push_back(server_->start({"xterm", "-fn", "fixed", "-T", title, "-e", "/bin/sh"}));
        json s;
        if (!tiledInSlots(2, s, why)) return false;
        const std::string railFile = home() + "/Library/Application Support/Vorn/rail.json";
        return within(20, [&] {
            rail = json::parse(readWholeFile(railFile).value_or(""), nullptr, false);
            return (rail.is_object() && rail["rows"].size() == 2) || (why = "rail: " + rail.dump(), false);
        });
    }
};

Color at(const Bitmap& b, double x, double y) { return b.pixel(int(x), int(y)); }
bool near(const Color& a, const Color& b, double tolerance = 0.03) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}
// How many distinct colours a rectangle of the picture holds (sampled every other pixel).
size_t coloursIn(const Bitmap& b, const CGRect& r) {
    std::set<uint32_t> seen;
    for (double y = r.minY(); y < r.maxY(); y += 2)
        for (double x = r.minX(); x < r.maxX(); x += 2) {
            Color c = at(b, x, y);
            seen.insert(uint32_t(c.red * 255) << 16 | uint32_t(c.green * 255) << 8 | uint32_t(c.blue * 255));
        }
    return seen.size();
}

const Color kMenuBar = Color::rgb(0.93, 0.93, 0.95);
const Color kMenuBody = Color::rgb(0.96, 0.96, 0.97);

TEST_F(X11Chrome, TheChromeStandsAroundRealXtermsAndARailRowFocusesItsClient) {
    json rail;
    std::string why;
    ASSERT_TRUE(startWithTwoXterms(rail, why)) << why << "\n" << log();

    // The menu bar across the top of the display, its status item inked at the right end.
    auto bar = shownOwn("MenuBar");
    ASSERT_TRUE(bar) << chrome().dump();
    EXPECT_EQ(rectOf((*bar)["frame"]), CGRect(0, 0, 1600, 24));
    json c = chrome();
    ASSERT_FALSE(c["statusItems"].empty()) << c.dump();
    CGRect item = rectOf(c["statusItems"][0]);
    // The tiles stand below the bar, not under it.
    for (auto& [n, w] : windowsOf(state())) EXPECT_GE(geometry(n).minY(), 24) << w.dump();

    Bitmap shot;
    ASSERT_TRUE(within(10, [&] {
        shot = screenshot("chrome-around-xterms");
        return shot.isValid() && coloursIn(shot, item) > 2;
    })) << "no status item in the menu bar";
    EXPECT_TRUE(near(at(shot, 4, 12), kMenuBar)) << "the menu bar's colour at its left end";
    // Each rail row is drawn where the rail says it is: not the xterm's white nor the bare screen.
    for (auto& row : rail["rows"]) {
        CGRect r = rectOf(row);
        EXPECT_GT(coloursIn(shot, r), 2u) << row.dump();
        for (auto& [n, w] : windowsOf(state())) EXPECT_FALSE(geometry(n).intersects(r)) << "a tile over the rail " << w.dump();
    }

    // A click on the row of the client that does not have the focus focuses it.
    json other;
    for (auto& row : rail["rows"])
        if (row["id"].get<uint32_t>() != activeWindow()) other = row;
    ASSERT_FALSE(other.is_null()) << rail.dump();
    CGRect r = rectOf(other);
    ASSERT_TRUE(click(r.midX(), r.midY()));
    EXPECT_TRUE(within(10, [&] { return activeWindow() == other["id"].get<uint32_t>(); }))
        << "active " << activeWindow() << " after a click on " << other.dump() << "\n" << log();
}

// Vorn's own windows as xprop reads them in a UTF-8 locale: WM_NAME typed as the ICCCM says (the
// console's middle dot as one Latin-1 byte), beside the UTF-8 _NET_WM_NAME.
TEST_F(X11Chrome, OwnWindowsNameThemselvesAsTheIcccmAndEwmhSay) {
    if (std::system("command -v xprop >/dev/null 2>&1") != 0) GTEST_SKIP() << "xprop is not installed (scripts/setup installs it)";
    ASSERT_TRUE(startVornOnServer()) << log();
    std::optional<json> console;
    ASSERT_TRUE(within(20, [&] {
        for (auto& [id, w] : shownOwnWindows())
            if (w.value("title", "") == "VORN\u00B7CONSOLE") console = w;
        return console.has_value();
    })) << chrome().dump();
    const std::string id = std::to_string((*console)["window"].get<uint32_t>());
    ProgramResult read = run_program("/usr/bin/xprop", {"-id", id, "WM_NAME", "_NET_WM_NAME"},
                                     {"DISPLAY=" + server_->display(), "LC_ALL=C.UTF-8"});
    ASSERT_EQ(read.code, 0) << read.err;
    EXPECT_NE(read.out.find("WM_NAME(STRING) = \"VORN\u00B7CONSOLE\""), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("_NET_WM_NAME(UTF8_STRING) = \"VORN\u00B7CONSOLE\""), std::string::npos) << read.out;
}

// On X the keys the menus show with ⌘ are pressed with Super: the status menu says so once, beside
// the cheat sheet's item, and the cheat sheet says so too.
TEST_F(X11Chrome, TheStatusMenuAndTheCheatSheetSayOnceThatCommandIsSuper) {
    ASSERT_TRUE(startVornOnServer()) << log();
    json menu;
    ASSERT_TRUE(within(20, [&] { return (menu = ask({{"cmd", "menu"}})).value("ok", false); })) << menu.dump();
    const std::string outline = menu.value("outline", "");
    const std::string note = "\u2318 in these keys is the Super key";
    ASSERT_NE(outline.find(note), std::string::npos) << outline;
    EXPECT_EQ(outline.find(note), outline.rfind(note)) << "said more than once\n" << outline;
    std::string cheat;
    for (auto& item : menu["items"])
        if (item.get<std::string>().find("cheat sheet") != std::string::npos) cheat = item.get<std::string>();
    ASSERT_FALSE(cheat.empty()) << outline;
    ASSERT_EQ(ask({{"cmd", "menu"}, {"path", {cheat}}})["ok"], true);
    json texts;
    EXPECT_TRUE(within(20, [&] {
        texts = ask({{"cmd", "texts"}});
        return texts.dump().find("is the Super key") != std::string::npos;
    })) << texts.dump();
}

TEST_F(X11Chrome, TheStatusItemOpensItsMenuWhoseItemRunsAndAPressOutsideClosesIt) {
    CGRect item;
    ASSERT_TRUE(startWithStatusItem(item)) << chrome().dump() << "\n" << log();

    // A press outside the menu closes it and runs nothing.
    size_t before = shownOwnWindows().size();
    ASSERT_TRUE(openStatusMenu(item)) << chrome().dump() << "\n" << log();
    ASSERT_TRUE(click(800, 600));
    EXPECT_TRUE(within(10, [&] { return !shownOwn("MenuPopUp"); })) << chrome().dump();
    EXPECT_EQ(shownOwnWindows().size(), before) << "nothing else shows";

    // Open again: the menu hangs below the bar, drawn where the pop-up stands; the agent bus's entry
    // opens the bus: its window shows, the pop-up goes.
    std::string why;
    ASSERT_TRUE(onStatusMenu([&](std::string& why) {
        if (!openStatusMenu(item)) return why = "no menu: " + chrome().dump(), false;
        json c = chrome();
        std::optional<CGRect> popUp, bus;
        for (auto& w : c["windows"])
            if (w["what"] == "MenuPopUp" && w["shown"] == true) popUp = rectOf(w["frame"]);
        const json shown = menusIn(c);
        if (!popUp || shown.empty()) return why = "the menu went: " + c.dump(), false;
        if (std::abs(popUp->minY() - 24) > 2) return why = "not below the menu bar: " + c.dump(), false;
        for (auto& entry : shown[0]["items"])
            if (entry["title"].get<std::string>().rfind("Agent Comm Bus", 0) == 0) bus = rectOf(entry["frame"]);
        if (!bus || !popUp->contains(CGPoint{bus->midX(), bus->midY()})) return why = "no bus entry in the pop-up: " + c.dump(), false;
        Bitmap shot = screenshot("status-menu-open");
        if (!shot.isValid() || !near(at(shot, popUp->minX() + 12, popUp->minY() + 4), kMenuBody))
            return why = "the menu's body is not drawn in the pop-up", false;
        if (!click(bus->minX() + 60, bus->midY()) || !within(10, [&] { return !shownOwn("MenuPopUp"); }))
            return why = "the pop-up stays: " + chrome().dump(), false;
        // The entry makes the bus's window as it runs, before its pop-up goes: without one, the click
        // came after the menu had been replaced.
        bool made = false;
        const json after = chrome();
        if (after.is_object())
            for (auto& w : after["windows"]) made = made || w["title"] == "VORN\u00B7BRIDGE";
        if (!made) return why = "the click came after the menu went: " + after.dump(), false;
        return bridgeShows() || (why = "no bus: " + chrome().dump(), false);
    }, why)) << why << "\n" << log();
}

// The program rebuilds its status menu whenever what the menu shows may have changed, here when the
// settings are saved while it shows: the menu that shows closes there and then. The screen no
// longer shows it (it is looked at before anything asks for the menus, which would close a menu
// left behind on the way), and the desk hears that the status menu closed.
TEST_F(X11Chrome, AStatusMenuRebuiltWhileItShowsLeavesTheScreen) {
    CGRect item;
    ASSERT_TRUE(startWithStatusItem(item)) << chrome().dump() << "\n" << log();
    auto count = [&](const std::string& line) {
        const std::string text = log();
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    };
    // The reload logs its line and then rebuilds the menu, so the close it makes comes after that line.
    auto closedAfterReload = [&] {
        const std::string text = log();
        const size_t reload = text.rfind("config reloaded");
        return reload != std::string::npos && text.find("VORN menu closed", reload) != std::string::npos;
    };
    CGPoint body;
    auto menuDrawn = [&](const std::string& name) {
        Bitmap shot = screenshot(name);
        return shot.isValid() && near(at(shot, body.x, body.y), kMenuBody);
    };
    std::filesystem::create_directories(home() + "/.config/vorn");
    int gaps = 30;
    std::string why;
    // A menu that a rebuild of the start-up's own closed before the settings came in is opened again,
    // and the settings saved again with another value, so that they change.
    ASSERT_TRUE(onStatusMenu([&](std::string& why) {
        auto popUp = openStatusMenu(item) ? menuPopUp() : std::nullopt;
        if (!popUp) return why = "no menu: " + chrome().dump(), false;
        const CGRect frame = rectOf((*popUp)["frame"]);
        body = CGPoint{frame.minX() + 12, frame.minY() + 4};
        if (!menuDrawn("menu-before-rebuild")) return why = "the menu's body is not drawn in the pop-up", false;
        const size_t reloads = count("config reloaded");
        if (!writeFileAtomically(home() + "/.config/vorn/vorn.toml", "[gaps]\ninner = " + std::to_string(gaps++) + "\n"))
            return why = "the settings could not be written", false;
        if (!within(20, [&] { return count("config reloaded") > reloads; })) return why = "the settings were not reloaded", false;
        return within(10, closedAfterReload) || (why = "the status menu's close went unheard", false);
    }, why)) << why << "\n" << log();
    EXPECT_TRUE(within(10, [&] { return !menuDrawn("menu-after-rebuild"); })) << "the replaced menu stays on the screen";
    EXPECT_FALSE(shownOwn("MenuPopUp")) << chrome().dump();
}

// What each of the program's windows shows on the screen is what drawing it afresh gives once the
// desk rests, so no change went without its repaint; also after the plain look puts the
// workspace's number in the status item's mark, and after another workspace changes that number,
// which the menu bar then shows.
TEST_F(X11Chrome, EveryWindowShowsWhatItDrawsAlsoAfterTheStatusMarkChanges) {
    CGRect item;
    ASSERT_TRUE(startWithStatusItem(item)) << chrome().dump() << "\n" << log();
    // The windows whose picture on the screen is not what they draw, by what they are.
    auto stale = [&](std::string& why) {
        json c = ask({{"cmd", "chrome"}, {"check", true}});
        if (!c.is_object() || c["ok"] != true) return why = "no chrome", true;
        why.clear();
        for (auto& w : c["windows"]) {
            // A window that waits for its repaint is not compared; the menu bar, which nothing
            // animates, is compared once it has had it.
            if (w["what"] == "MenuBar" && !w.contains("unreportedPixels")) why += "MenuBar (waiting for its repaint) ";
            if (w.value("unreportedPixels", uint64_t(0)) > 0)
                why += w["what"].get<std::string>() + " (" + std::to_string(w["unreportedPixels"].get<uint64_t>()) + " pixels) ";
        }
        return !why.empty();
    };
    std::string why;
    EXPECT_TRUE(within(20, [&] { return !stale(why); })) << why;

    ASSERT_EQ(control("plain", {"on"})["ok"], true) << log();
    ASSERT_TRUE(within(10, [&] {
        json c = chrome();
        return c.is_object() && !c["statusItems"].empty() && rectOf(c["statusItems"][0]).width() > item.width();
    })) << "the mark did not widen: " << chrome().dump();
    EXPECT_TRUE(within(20, [&] { return !stale(why); })) << "in the plain look: " << why;

    ASSERT_EQ(control("workspace", {"2"})["ok"], true) << log();
    EXPECT_TRUE(within(20, [&] { return !stale(why); })) << "on workspace 2: " << why;
    screenshot("plain-look-workspace-2");
}

// The rows of a picture in `r` painted in the highlight's blue: their mean, or -1 when there is none.
double highlightRow(const Bitmap& b, const CGRect& r) {
    const Color blue = Color::rgb(0.2, 0.45, 0.9);
    double sum = 0, n = 0;
    for (double y = r.minY(); y < r.maxY(); ++y)
        for (double x = r.minX(); x < r.maxX(); x += 4)
            if (near(at(b, x, y), blue, 0.05)) sum += y, ++n;
    return n > 20 ? sum / n : -1;
}

// The status menu on the keyboard while it holds the keyboard, the keys typed as fast as the driver
// takes them (none waits for the one before): Down and Up move the highlight item by item over what
// cannot be chosen, Right opens the highlighted item's submenu beside it and Left closes it, Escape
// closes the menu, Return runs the highlighted item. Each step is checked in the menu the pop-up
// shows and in the picture, where the highlight is drawn on its item's row.
TEST_F(X11Chrome, TheStatusMenuIsWorkedFromTheKeyboard) {
    CGRect item;
    ASSERT_TRUE(startWithStatusItem(item)) << chrome().dump() << "\n" << log();
    auto keys = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (ask({{"cmd", "key"}, {"key", name}})["ok"] != true) return false;
        return true;
    };
    // The items of the top menu a key stops on, by index.
    auto reachable = [&] {
        std::vector<size_t> out;
        json m = menus();
        if (!m.empty())
            for (auto& i : m[0]["items"])
                if (i["enabled"] == true) out.push_back(i["index"].get<size_t>());
        return out;
    };
    // The top menu's highlighted item shows once every key typed has been taken.
    auto highlighted = [&](size_t index) {
        return within(10, [&] {
            json m = menus();
            if (m.size() != 1) return false;
            for (auto& i : m[0]["items"])
                if (i["highlighted"] == true) return i["index"].get<size_t>() == index;
            return false;
        });
    };
    auto popUpFrame = [&] {
        auto p = shownOwn("MenuPopUp");
        return p ? rectOf((*p)["frame"]) : CGRect::null();
    };
    auto rowOf = [&](size_t index) {
        const json m = menus();
        if (m.empty()) return CGRect::null();
        for (auto& i : m[0]["items"])
            if (i["index"].get<size_t>() == index) return rectOf(i["frame"]);
        return CGRect::null();
    };
    std::vector<size_t> rows;
    std::string why;
    auto walk = [&]() -> bool {
        if (!openStatusMenu(item)) return why = "no pop-up", false;
        rows = reachable();
        const json m = menus();
        if (m.empty()) return why = "the menu went", false;
        auto profiles = std::find_if(rows.begin(), rows.end(), [&](size_t i) {
            for (auto& e : m[0]["items"])
                if (e["index"].get<size_t>() == i) return e["title"].get<std::string>().rfind("Profiles", 0) == 0;
            return false;
        });
        if (profiles == rows.end() || profiles - rows.begin() < 2) return why = "no Profiles: " + m.dump(), false;
        const CGRect menu = rectOf(m[0]["frame"]), popUp = popUpFrame();
        if (highlightRow(screenshot("menu-keys-none"), menu) >= 0) return why = "a highlight when the menu opens", false;
        // Down twice, Up, Down: the highlight on the second item that can be chosen, drawn on its row.
        if (!keys({"down", "down", "up", "down"})) return why = "keys", false;
        if (!highlighted(rows[1])) return why = "not on the second item after Down, Down, Up, Down: " + menus().dump(), false;
        // The menu says where the highlight is at once; the picture shows it with the next frame.
        const CGRect second = rowOf(rows[1]);
        double drawn = -1;
        within(10, [&] {
            drawn = highlightRow(screenshot("menu-keys-second"), menu);
            return drawn >= second.minY() && drawn <= second.maxY();
        });
        if (drawn < second.minY() || drawn > second.maxY())
            return why = "the highlight drawn at " + std::to_string(drawn) + ", its row at " + std::to_string(second.minY()), false;
        // Down to Profiles; Right opens its submenu beside the menu (the pop-up widens), Left closes it.
        for (long i = 1; i < profiles - rows.begin(); ++i)
            if (!keys({"down"})) return why = "keys", false;
        if (!highlighted(*profiles)) return why = "not on Profiles: " + menus().dump(), false;
        if (!keys({"right"}) || !within(10, [&] { return menus().size() == 2 && popUpFrame().width() > popUp.width() + 50; }))
            return why = "no submenu: " + chrome().dump(), false;
        screenshot("menu-keys-submenu");
        if (!keys({"left"}) || !within(10, [&] { return menus().size() == 1 && popUpFrame().width() == popUp.width(); }))
            return why = "the submenu stays: " + chrome().dump(), false;
        return true;
    };
    ASSERT_TRUE(onStatusMenu([&](std::string&) { return walk(); }, why)) << why << "\n" << log();
    ASSERT_TRUE(keys({"escape"}));
    EXPECT_TRUE(within(10, [&] { return !shownOwn("MenuPopUp"); })) << chrome().dump();

    // Open again: the first item that can be chosen opens the agent bus on Return. (The program
    // rebuilds its status menu now and then, which closes a showing one: the step is taken again
    // when the menu went.)
    ASSERT_TRUE(onStatusMenu([&](std::string& w) {
        if (!openStatusMenu(item)) return w = "no pop-up: " + chrome().dump(), false;
        if (!keys({"down", "return"})) return w = "keys", false;
        if (!within(10, [&] { return !shownOwn("MenuPopUp"); })) return w = "the menu stays: " + chrome().dump(), false;
        return bridgeShows() || (w = "no bus: " + chrome().dump(), false);
    }, why)) << why << "\n" << log();
}

// The status menu at two pixels a point on a screen of 800 × 450 points is taller than the screen
// below the menu bar: it stands on the screen with an arrow at its foot, and what lies below comes
// into sight under the wheel, on the keys and while the pointer rests on the arrow; the last item,
// hidden when the menu opened, is then chosen with a click.
TEST_F(X11Chrome, AStatusMenuTallerThanTheScreenScrollsToItsLastItem) {
    ASSERT_TRUE(twoPixelsAPoint());
    CGRect item;
    ASSERT_TRUE(startWithStatusItem(item)) << chrome().dump() << "\n" << log();
    // The top menu as the pop-up shows it, while it shows items (null otherwise).
    auto menu = [&]() -> json {
        json m = menus();
        return m.empty() || !m[0]["items"].is_array() || m[0]["items"].empty() ? json() : m[0];
    };
    auto firstShown = [](const json& m) { return m["items"].front()["index"].get<size_t>(); };
    auto lastShown = [](const json& m) { return m["items"].back()["index"].get<size_t>(); };
    auto reopen = [&] {
        if (shownOwn("MenuPopUp") && (!(ask({{"cmd", "key"}, {"key", "escape"}})["ok"] == true) ||
                                      !within(10, [&] { return !shownOwn("MenuPopUp"); })))
            return false;
        return openStatusMenu(item);
    };
    json m;
    CGRect arrow;
    size_t last = 0;
    std::string why;
    // Opened, it stands on the screen with an arrow at its foot, drawn there: dark at its middle, the
    // menu's body beside it. The wheel: three steps down take three items out of sight at the top,
    // under an arrow there; many more steps stop at the last item, hidden when the menu opened.
    ASSERT_TRUE(onStatusMenu([&](std::string& why) {
        if (!reopen() || !(m = menu()).is_object()) return why = "no menu: " + chrome().dump(), false;
        const CGRect frame = rectOf(m["frame"]);
        if (frame.maxY() > 450 || m["scrollDown"].is_null() || !m["scrollUp"].is_null()) return why = "opened: " + m.dump(), false;
        const size_t lastAtFirst = lastShown(m);
        arrow = rectOf(m["scrollDown"]);
        Bitmap shot = screenshot("tall-menu-open");
        if (!shot.isValid() || at(shot, arrow.midX() * 2, arrow.midY() * 2).red > 0.6 ||
            !near(at(shot, (arrow.minX() + 12) * 2, arrow.midY() * 2), kMenuBody))
            return why = "no arrow drawn in its strip", false;
        if (ask({{"cmd", "scroll"}, {"dy", -3}, {"at", {frame.midX(), frame.midY()}}})["ok"] != true ||
            !within(10, [&] { return (m = menu()).is_object() && firstShown(m) == 3 && !m["scrollUp"].is_null(); }))
            return why = "three wheel steps: " + m.dump(), false;
        if (ask({{"cmd", "scroll"}, {"dy", -100}, {"at", {frame.midX(), frame.midY()}}})["ok"] != true ||
            !within(10, [&] { return (m = menu()).is_object() && m["scrollDown"].is_null(); }))
            return why = "a hundred wheel steps: " + m.dump(), false;
        last = lastShown(m);
        return last > lastAtFirst || (why = "nothing lay below the fold: " + m.dump(), false);
    }, why)) << why << "\n" << log();

    // The keys: opened again it starts at the top, and Up from nothing highlights the last item,
    // which comes into sight.
    ASSERT_TRUE(onStatusMenu([&](std::string& why) {
        if (!reopen() || !(m = menu()).is_object() || !m["scrollUp"].is_null()) return why = "opened: " + chrome().dump(), false;
        return (ask({{"cmd", "key"}, {"key", "up"}})["ok"] == true && within(10, [&] {
                   m = menu();
                   return m.is_object() && lastShown(m) == last && m["items"].back()["highlighted"] == true;
               })) || (why = "after Up: " + m.dump(), false);
    }, why)) << why << "\n" << log();

    // The pointer resting on the arrow: the menu scrolls down by itself to its end, and a click on
    // the last item runs it: vorn quits.
    ASSERT_TRUE(onStatusMenu([&](std::string& why) {
        if (!reopen()) return why = "no menu: " + chrome().dump(), false;
        if (ask({{"cmd", "mouse"}, {"to", {arrow.midX(), arrow.midY()}}})["ok"] != true ||
            !within(10, [&] { return (m = menu()).is_object() && m["scrollDown"].is_null(); }))
            return why = "resting on the arrow: " + m.dump(), false;
        screenshot("tall-menu-at-its-end");
        if (lastShown(m) != last) return why = "at the end: " + m.dump(), false;
        const CGRect quit = rectOf(m["items"].back()["frame"]);
        return (click(quit.midX(), quit.midY()) && within(20, [&] { return !vorn_->running(); })) ||
               (why = "vorn still runs after a click on " + m["items"].back().dump(), false);
    }, why)) << why << "\n" << log();
}

// Each window is painted on its own: while the console repaints its readouts, the menu bar, which
// nothing changed, is not painted again; opening the status menu paints the bar (its item shows
// pressed) and the pop-up, and closing it paints the bar once more.
TEST_F(X11Chrome, OnlyTheWindowsAChangeTouchesArePaintedAgain) {
    json rail;
    std::string why;
    ASSERT_TRUE(startWithTwoXterms(rail, why)) << why << "\n" << log();
    auto paintsOf = [&](const std::string& what) -> int64_t {
        json c = chrome();
        for (auto& w : c["windows"])
            if (w["what"] == what) return w["paints"].get<int64_t>();
        return -1;
    };
    int64_t bar = paintsOf("MenuBar"), console = paintsOf("ConsoleWindow");
    ASSERT_GT(bar, 0) << chrome().dump();
    ASSERT_TRUE(within(30, [&] { return paintsOf("ConsoleWindow") > console + 2; })) << "the console's readouts are live\n"
                                                                                       << chrome().dump();
    EXPECT_EQ(paintsOf("MenuBar"), bar) << chrome().dump();

    CGRect item = rectOf(chrome()["statusItems"][0]);
    ASSERT_TRUE(onStatusMenu([&](std::string& why) {
        const int64_t before = paintsOf("MenuBar");
        return (click(item.midX(), item.midY()) && within(10, [&] {
                   return menuPopUp().has_value() && paintsOf("MenuPopUp") > 0 && paintsOf("MenuBar") > before;
               })) || (why = "opened: " + chrome().dump(), false);
    }, why)) << why << "\n" << log();
    int64_t open = paintsOf("MenuBar");
    ASSERT_TRUE(click(800, 600));
    EXPECT_TRUE(within(10, [&] { return !shownOwn("MenuPopUp") && paintsOf("MenuBar") > open; })) << chrome().dump();
}

// Once the desk rests, the console's ticking readouts (the data panel's beat, the metrics) repaint
// their own rectangles: a paint of the full-screen console draws a small part of it, not all of it.
TEST_F(X11Chrome, AtRestTheConsoleRepaintsItsReadoutsAloneNotItsWholePicture) {
    json rail;
    std::string why;
    ASSERT_TRUE(startWithTwoXterms(rail, why)) << why << "\n" << log();
    auto console = [&] {
        json c = chrome();
        for (auto& w : c["windows"])
            if (w["what"] == "ConsoleWindow") return w;
        return json();
    };
    json first = console();
    ASSERT_TRUE(first.is_object()) << chrome().dump();
    const CGRect frame = rectOf(first["frame"]);
    const double whole = frame.width() * frame.height();
    // Paints and pixels between two looks some seconds apart, until a stretch of at least three
    // paints drew on average less than a quarter of the console each (animations after start-up draw
    // it whole until the desk settles).
    json before = first, now;
    double perPaint = 0;
    EXPECT_TRUE(within(90, [&] {
        now = console();
        const double paints = now["paints"].get<double>() - before["paints"].get<double>();
        if (paints < 3) return false;
        perPaint = (now["pixels"].get<double>() - before["pixels"].get<double>()) / paints;
        before = now;
        return perPaint < whole / 4;
    })) << "the last paints drew " << perPaint << " pixels each of " << whole << "\n" << chrome().dump();
}

// An alert is a real modal panel: it takes the keyboard, what is typed on the keyboard lands in its
// field, and a click on its button answers it, so the action that asked goes on with the name typed.
TEST_F(X11Chrome, AnAlertIsAnsweredByTypingAndAClick) {
    json alert;
    auto chosen = saveProfileAlert(alert);
    ASSERT_TRUE(chosen.valid() && alert.is_object()) << log();
    EXPECT_EQ(alert["message"], "Save tile profile");
    auto panel = shownOwn("Panel");
    ASSERT_TRUE(panel) << chrome().dump();

    for (const char* key : {"w", "o", "r", "k"}) ASSERT_EQ(ask({{"cmd", "key"}, {"key", key}})["ok"], true);
    ASSERT_TRUE(within(10, [&] {
        json a = ask({{"cmd", "alert"}}).value("alert", json());
        return a.is_object() && a["fields"][0]["text"] == "work";
    })) << ask({{"cmd", "alert"}}).dump();

    // The default button, Save, stands rightmost in the panel's bottom row (20 points in from its
    // edges, 28 high).
    CGRect p = rectOf((*panel)["frame"]);
    ASSERT_TRUE(click(p.maxX() - 20 - 30, p.maxY() - 20 - 14));
    ASSERT_EQ(chosen.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(chosen.get()["ok"], true);
    EXPECT_TRUE(within(10, [&] { return Paths::exists(home() + "/.config/vorn/layouts/WORK.json"); })) << log();
    EXPECT_FALSE(shownOwn("Panel")) << "the answered alert's panel is gone";
}

}  // namespace
}  // namespace vorn::test
