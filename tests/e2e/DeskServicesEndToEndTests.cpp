// The desk services in the running vorn: the weather from loopback services reaching the console bar
// (in the driver's screenshot and in what the bar and the weather card read), the wallpaper hot
// key turning the display's background, also on a display connected later, and the calendar card
// reading the user's calendar files once a sync tool made their folder; comms switched on with no
// session bus say on the console why no notification will come.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/Image.h"
#include "support/LoopbackHTTPServer.h"
#include "support/TestSupport.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn {
namespace {

using nlohmann::json;

struct DeskServicesEndToEnd : ::testing::Test {
    test::TempDir home{"vorn-e2e-services"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv desk{"VORN_DESK", std::string(VORN_FIXTURES_DIR) + "/desk/empty-desk.json"};

    void configure(const std::string& toml) {
        Paths::makeDirectories(home / ".config/vorn");
        ASSERT_TRUE(writeFileAtomically(home / ".config/vorn/vorn.toml", toml));
    }
    static bool started(const RunningVorn& vorn) {
        return test::eventually([&] { return Paths::exists(vorn.socket()) && vorn.log().find("started ") != std::string::npos; });
    }
    // Every text the application's windows read, with where it lies on the desk.
    static std::vector<json> texts(const RunningVorn& vorn) {
        std::vector<json> out;
        json answer = vorn.ask({{"cmd", "texts"}});
        for (const auto& window : answer.value("windows", json::array()))
            for (const auto& text : window.value("texts", json::array())) out.push_back(text);
        return out;
    }
    static std::optional<json> textReading(const RunningVorn& vorn, const std::string& wanted) {
        for (const auto& text : texts(vorn))
            if (text.value("text", "") == wanted) return text;
        return std::nullopt;
    }
    std::optional<Bitmap> screenshot(const RunningVorn& vorn, std::optional<uint32_t> display = std::nullopt,
                                     std::optional<double> scale = std::nullopt) {
        json request = {{"cmd", "screenshot"}, {"dir", home / "shots"}};
        if (display) request["display"] = *display;
        if (scale) request["scale"] = *scale;
        json shot = vorn.ask(request);
        if (shot["ok"] != true) return std::nullopt;
        auto image = Image::load(shot["files"][0].get<std::string>());
        if (!image) return std::nullopt;
        return image->bitmap();
    }
};

// The console bar's stardate ("yy·MMdd") of the local time now.
std::string stardateNow() {
    ::tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d\u00b7%02d%02d", local.tm_year % 100, local.tm_mon + 1, local.tm_mday);
    return text;
}

bool near(const Color& a, const Color& b, double tol = 0.06) {
    return std::abs(a.red - b.red) < tol && std::abs(a.green - b.green) < tol && std::abs(a.blue - b.blue) < tol;
}

// Pixels of the band (pixel rows) that differ between two shots.
int differing(const Bitmap& a, const Bitmap& b, int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (!near(a.pixel(x, y), b.pixel(x, y), 0.02)) ++n;
    return n;
}

// Pixels of the whole shot near the colour.
int counted(const Bitmap& shot, const Color& colour) {
    int n = 0;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4)
            if (near(shot.pixel(x, y), colour)) ++n;
    return n;
}

TEST_F(DeskServicesEndToEnd, TheWeatherReachesTheConsoleBar) {
    test::LoopbackHTTPServer geocoder, forecaster;
    geocoder.script({200, R"({"places":[{"latitude":"40.75","longitude":"-73.99","place name":"New York"}]})"});
    // The forecast is held until the bar was seen once without a reading.
    test::LoopbackHTTPServer::Reply reading{200, R"({"current":{"temperature_2m":71.6,"weather_code":0},)"
                                                 R"("daily":{"time":["2024-03-04"],"weather_code":[0],)"
                                                 R"("temperature_2m_max":[75.4],"temperature_2m_min":[59.6],)"
                                                 R"("precipitation_probability_max":[40]}})"};
    reading.held = true;
    forecaster.script(reading);
    test::ScopedEnv geo{"VORN_GEOCODER_SITE", geocoder.url("")};
    test::ScopedEnv fc{"VORN_FORECAST_SITE", forecaster.url("")};
    // Only the weather in the bar: nothing else there changes while the test looks.
    configure("[weather]\nzip = \"10001\"\n\n[widgets]\noff = [\"cpu\", \"mem\", \"wf\", \"ssd\", \"temp\", \"ai\", \"date\", \"time\"]\n");
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(started(vorn)) << vorn.log();
    ASSERT_TRUE(test::eventually([&] { return forecaster.requests().size() == 1; })) << vorn.log();
    std::optional<Bitmap> before = screenshot(vorn);
    ASSERT_TRUE(before);
    ASSERT_EQ(vorn.log().find("weather: NEW YORK"), std::string::npos) << "the reading came before the first look";
    forecaster.release();
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("weather: NEW YORK 72\u00B0F code 0 (1 days)") != std::string::npos; }, 30))
        << vorn.log();
    // The bar (under the menu bar, within the top 100 points, at 2x) now shows the glyph and the
    // temperature where it showed none.
    std::optional<Bitmap> after;
    ASSERT_TRUE(test::eventually([&] {
        after = screenshot(vorn);
        return after && differing(*before, *after, 0, 200) > 40;
    })) << "the bar looks the same with the reading";
    auto query = forecaster.requests()[0].path;
    EXPECT_NE(query.find("latitude=40.75&longitude=-73.99"), std::string::npos) << query;

    // What the bar reads: the glyph of code 0, a blank and the temperature rounded, in place of "WX —".
    std::optional<json> pill;
    ASSERT_TRUE(test::eventually([&] { return (pill = textReading(vorn, "\u2600 72\u00B0")).has_value(); }))
        << json(texts(vorn)).dump();
    EXPECT_FALSE(textReading(vorn, "WX \u2014"));
    // A click on it opens the weather card: the place, the reading with its unit, the conditions
    // word, and the day of 2024-03-04 with its high, low and chance of rain.
    const json frame = (*pill)["frame"];
    const double x = frame[0].get<double>() + frame[2].get<double>() / 2, y = frame[1].get<double>() + frame[3].get<double>() / 2;
    ASSERT_EQ(vorn.ask({{"cmd", "click"}, {"at", {x, y}}}).value("ok", false), true);
    for (const std::string wanted : {"NEW YORK \u00b7 WEATHER", "\u2600  72\u00B0F", "CLEAR", "MON", "75\u00b0 / 60\u00b0", "\u2602 40%"})
        EXPECT_TRUE(test::eventually([&] { return textReading(vorn, wanted).has_value(); }, 10))
            << wanted << " in " << json(texts(vorn)).dump();
}

TEST_F(DeskServicesEndToEnd, TheWallpaperHotKeyTurnsTheBackground) {
    const Color magenta = Color::rgb255(255, 0, 255), green = Color::rgb255(0, 255, 0);
    Paths::makeDirectories(home / "pics");
    for (auto [name, colour] : {std::pair{"a.png", magenta}, std::pair{"b.png", green}}) {
        Bitmap picture(64, 48);
        picture.fill(colour);
        ASSERT_TRUE(picture.writePNG(home / ("pics/" + std::string(name))));
    }
    configure("[wallpaper]\ndir = \"" + (home / "pics") + "\"\n");
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(started(vorn)) << vorn.log();
    auto shows = [&](const Color& colour, const Color& not_) {
        return test::eventually([&] {
            auto shot = screenshot(vorn);
            return shot && counted(*shot, colour) > 1000 && counted(*shot, not_) == 0;
        });
    };
    auto cycle = [&] {
        return vorn.ask({{"cmd", "key"}, {"key", "b"}, {"modifiers", {"ctrl", "alt", "cmd"}}})["ok"] == true;
    };
    // The first press moves past the saved position (none: 0) to the second picture, then round.
    ASSERT_TRUE(cycle());
    EXPECT_TRUE(shows(green, magenta)) << vorn.log();
    EXPECT_NE(vorn.log().find("wallpaper \u2192 "), std::string::npos) << vorn.log();
    ASSERT_TRUE(cycle());
    EXPECT_TRUE(shows(magenta, green)) << vorn.log();
    const std::string log = vorn.log();
    EXPECT_NE(log.find("wallpaper \u2192 ", log.find("wallpaper \u2192 ") + 1), std::string::npos) << log;
}

TEST_F(DeskServicesEndToEnd, ADisplayConnectedLaterShowsThePictureTheOthersShow) {
    const Color magenta = Color::rgb255(255, 0, 255);
    Paths::makeDirectories(home / "pics");
    Bitmap picture(64, 48);
    picture.fill(magenta);
    ASSERT_TRUE(picture.writePNG(home / "pics/only.png"));
    configure("[wallpaper]\ndir = \"" + (home / "pics") + "\"\n");
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(started(vorn)) << vorn.log();
    // The chrome covers a display's background once it is in; the translucent menu bar shows the
    // picture under it all the time: its colour, sampled across its middle, tells the picture.
    auto menuBar = [&](uint32_t display) -> std::optional<Color> {
        auto shot = screenshot(vorn, display, 1);
        if (!shot) return std::nullopt;
        const Color c = shot->pixel(shot->width() / 2, 12);
        for (int x : {shot->width() * 3 / 10, shot->width() * 7 / 10})
            if (!near(shot->pixel(x, 12), c, 0.02)) return std::nullopt;
        return c;
    };
    const json first = vorn.ask({{"cmd", "state"}})["displays"][0];
    const uint32_t main = first["id"].get<uint32_t>();
    const std::optional<Color> before = menuBar(main);
    ASSERT_TRUE(before);
    ASSERT_EQ(vorn.ask({{"cmd", "key"}, {"key", "b"}, {"modifiers", {"ctrl", "alt", "cmd"}}}).value("ok", false), true);
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("wallpaper \u2192 only") != std::string::npos; })) << vorn.log();
    std::optional<Color> tinted;
    ASSERT_TRUE(test::eventually([&] { return (tinted = menuBar(main)) && !near(*tinted, *before, 0.02); }))
        << "the picture shows through the main display's menu bar";
    EXPECT_GT(tinted->red, tinted->green + 0.08) << "magenta under the bar";
    EXPECT_GT(tinted->blue, tinted->green + 0.08);

    const double right = first["frame"][0].get<double>() + first["frame"][2].get<double>();
    json added = vorn.ask({{"cmd", "display"}, {"action", "add"}, {"id", 2}, {"frame", {right, 0, 1280, 800}},
                           {"name", "Side"}, {"uuid", "SIDE-2"}});
    ASSERT_EQ(added.value("ok", false), true) << added.dump();
    const uint32_t side = added["id"].get<uint32_t>();
    std::optional<Color> shown;
    EXPECT_TRUE(test::eventually([&] { return (shown = menuBar(side)) && near(*shown, *tinted, 0.02); }))
        << "the new display shows the same picture; its bar: "
        << (shown ? std::to_string(shown->red) + " " + std::to_string(shown->green) + " " + std::to_string(shown->blue) : "?");
}

TEST_F(DeskServicesEndToEnd, TheCalendarCardReadsTheCalendarFilesOnceTheirFolderIsThere) {
    test::ScopedEnv utc{"TZ", "UTC"};
    const std::string folder = home / "calendars";
    configure("[calendar]\nfolder = \"" + folder + "\"\n\n[widgets]\noff = [\"cpu\", \"mem\", \"wf\", \"ssd\", \"temp\", \"ai\", "
              "\"weather\", \"time\"]\n");
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(started(vorn)) << vorn.log();
    auto clickOn = [&](const std::string& wanted) {
        std::optional<json> reading;
        if (!test::eventually([&] { return (reading = textReading(vorn, wanted)).has_value(); }, 20)) return false;
        const json frame = (*reading)["frame"];
        const double x = frame[0].get<double>() + frame[2].get<double>() / 2,
                     y = frame[1].get<double>() + frame[3].get<double>() / 2;
        return vorn.ask({{"cmd", "click"}, {"at", {x, y}}}).value("ok", false);
    };
    auto shows = [&](const std::string& wanted) {
        return test::eventually([&] { return textReading(vorn, wanted).has_value(); }, 20);
    };
    // The folder is named but not there: the card asks for access.
    ASSERT_TRUE(clickOn(stardateNow())) << json(texts(vorn)).dump();
    ASSERT_TRUE(shows("SENSOR ACCESS REQUIRED \u00b7 CALENDAR")) << json(texts(vorn)).dump();

    // A sync tool makes the folder with a calendar of its own: a daily meeting and an all-day event.
    Paths::makeDirectories(folder + "/work");
    ASSERT_TRUE(writeFileAtomically(folder + "/work/daily.ics",
                                    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:daily@vorn.test\r\n"
                                    "SUMMARY:Daily sync\r\nDTSTART:20200101T120000Z\r\nDTEND:20200101T123000Z\r\n"
                                    "RRULE:FREQ=DAILY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
    ASSERT_TRUE(writeFileAtomically(folder + "/work/offsite.ics",
                                    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:offsite@vorn.test\r\n"
                                    "SUMMARY:Offsite\r\nDTSTART;VALUE=DATE:20200101\r\nRRULE:FREQ=DAILY\r\n"
                                    "END:VEVENT\r\nEND:VCALENDAR\r\n"));
    // INITIATE looks again: the card is built anew with the next three meetings (all-day ones left out).
    ASSERT_TRUE(clickOn("INITIATE")) << json(texts(vorn)).dump();
    auto meetings = [&] {
        int n = 0;
        for (const auto& text : texts(vorn)) {
            const std::string t = text.value("text", "");
            if (t.size() > 17 && t.compare(t.size() - 17, 17, "12:00  Daily sync") == 0) ++n;
            if (t.find("Offsite") != std::string::npos) return -1;
        }
        return n;
    };
    EXPECT_TRUE(test::eventually([&] { return meetings() == 3; }, 20)) << json(texts(vorn)).dump() << vorn.log();
    EXPECT_FALSE(textReading(vorn, "SENSOR ACCESS REQUIRED \u00b7 CALENDAR"));
    EXPECT_NE(vorn.log().find("calendar: granted=true (status 3)"), std::string::npos) << vorn.log();
}

// The user switches comms on where no session bus runs: the consoles say that there is none, and the
// comms verb's listing carries the whole sentence, with how to get one.
TEST_F(DeskServicesEndToEnd, CommsWithoutASessionBusSayWhyOnTheConsole) {
    test::ScopedEnv noBus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(started(vorn)) << vorn.log();
    const json on = vorn.control("comms", {"on"});
    ASSERT_EQ(on["ok"], true) << on;
    const std::string notice =
        "No session bus: notifications are not watched (run Vorn in a desktop session or under dbus-run-session)";
    EXPECT_TRUE(test::eventually([&] { return vorn.control("comms")["data"].value("not_watched", "") == notice; }))
        << vorn.control("comms");
    std::string shown;
    EXPECT_TRUE(test::eventually([&] {
        for (const auto& text : texts(vorn))
            if (text.value("text", "").rfind("COMMS \u00B7 NO SESSION BUS", 0) == 0) shown = text.value("text", "");
        return !shown.empty();
    })) << vorn.ask({{"cmd", "texts"}});
    EXPECT_EQ(shown, "COMMS \u00B7 NO SESSION BUS") << "the few words the console's pill has room for";
    ASSERT_EQ(vorn.stop(), 0);
}

}  // namespace
}  // namespace vorn
