// The usage meters through a running vorn with vendor files in its home: `ai refresh`, then `ai`
// answers three providers (the local Claude estimate from a transcript, the Antigravity credits from
// a SQLite store made here, grok from a Drane record); the console's AI widget shows the headline.
// Then the bar's widgets as a user meets them through the desk driver: a click on the AI widget opens
// the usage card and a click in another application closes it; the CPU card follows the samples; the
// live Claude switch of the widgets card lands in vorn.toml.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Image.h"
#include "e2e/ProgramRun.h"
#include "e2e/RunningVorn.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using nlohmann::json;

std::string isoAgo(double seconds) {
    const auto now = std::chrono::system_clock::now();
    const time_t t = std::chrono::system_clock::to_time_t(now) - time_t(seconds);
    struct tm g {};
    gmtime_r(&t, &g);
    char buf[40];
    strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000Z", &g);
    return buf;
}

void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(UsageCardsEndToEnd, AiAnswersThreeProviders) {
    test::TempDir home{"vorn-usage-e2e"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    write(home.path() + "/.claude/projects/-work/a.jsonl",
          R"({"timestamp":")" + isoAgo(60) + R"(","message":{"id":"m1","usage":{"input_tokens":1500}}})" "\n");
    write(home.path() + "/.drane/sessions/s1/record.jsonl",
          R"({"type":"turn_complete","provider":"xai","ts":")" + isoAgo(60) + R"(","cost_usd":0.5,"model":"grok-4"})" "\n");
    // One credits entry (availableCreditsSentinelKey = 3) in the IDE's layered form.
    const std::string store = home.path() + "/.config/Antigravity/User/globalStorage/state.vscdb";
    std::filesystem::create_directories(std::filesystem::path(store).parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "CREATE TABLE ItemTable (key TEXT, value BLOB);"
                 "INSERT INTO ItemTable VALUES ('antigravityUnifiedStateSync.modelCredits',"
                 "'CiUKG2F2YWlsYWJsZUNyZWRpdHNTZW50aW5lbEtleRIGGgRDQU09');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);

    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("socket: listening at") != std::string::npos; })) << vorn.log();
    auto refresh = test::runVornHelper({"ai", "refresh"});
    EXPECT_EQ(refresh.code, 0) << refresh.out << refresh.err;
    json report;
    ASSERT_TRUE(test::eventually([&] {
        auto r = test::runVornHelper({"ai"});
        report = json::parse(r.out, nullptr, false);
        return r.code == 0 && report.is_object();
    })) << report.dump();
    ASSERT_EQ(report["providers"].size(), 3u) << report.dump();
    EXPECT_EQ(report["providers"][0]["provider"], "claude");
    EXPECT_EQ(report["providers"][0]["detected"], true) << report.dump();
    EXPECT_EQ(report["providers"][0]["windows"][0]["used"], 1500);
    EXPECT_EQ(report["providers"][1]["detected"], true) << report.dump();
    EXPECT_EQ(report["providers"][1]["windows"][0]["used"], 3);
    EXPECT_EQ(report["providers"][2]["windows"][0]["used"], 0.5);
    EXPECT_EQ(report["headline"], "AI 1.0x") << "one active hour is its own typical five hours";
}

// The display's picture at 2× from the driver; colours read in points.
struct Shot {
    std::optional<Image> image;
    Color at(double x, double y) const { return image->bitmap().pixel(int(x * 2), int(y * 2)); }
};

struct BarDesk {
    test::TempDir home{"vorn-cards-e2e"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv noDesk{"VORN_DESK", std::nullopt};
    std::optional<RunningVorn> vorn;
    CGRect cog;

    explicit BarDesk(const std::string& toml = "") {
        write(home.path() + "/.config/vorn/vorn.toml", toml);
        vorn.emplace(home.path());
    }
    std::string configText() const { return readWholeFile(home.path() + "/.config/vorn/vorn.toml").value_or(""); }
    // Waits for the console's bar: the rail export names the cog's rectangle.
    bool ready() {
        return test::eventually([&] {
            json rail = json::parse(readWholeFile(home.path() + "/Library/Application Support/Vorn/rail.json").value_or(""), nullptr, false);
            if (!rail.is_object() || !rail.contains("cog")) return false;
            const json& c = rail["cog"];
            cog = CGRect(c["x"].get<double>(), c["y"].get<double>(), c["w"].get<double>(), c["h"].get<double>());
            return Paths::exists(vorn->socket());
        });
    }
    Shot screenshot() const {
        json shot = vorn->ask({{"cmd", "screenshot"}, {"dir", home.path() + "/shots"}});
        Shot s;
        if (shot["ok"] == true)
            if (auto image = Image::load(shot["files"][0].get<std::string>())) s.image = *image;
        return s;
    }
    // The bar's pills left of the cog, right to left, as x ranges along a line just under their top
    // edge (where no text is drawn); the bar's ground between them is black.
    std::vector<std::pair<double, double>> pillsLeftOfCog(const Shot& s) const {
        std::vector<std::pair<double, double>> pills;
        const double y = cog.minY() + 3;
        auto ground = [&](double x) {
            Color c = s.at(x, y);
            return c.red < 0.1 && c.green < 0.1 && c.blue < 0.1;
        };
        double x = cog.minX() - 1;
        while (x > 200) {
            while (x > 200 && ground(x)) x -= 0.5;
            const double right = x;
            while (x > 200 && !ground(x)) x -= 0.5;
            if (right - x >= 20) pills.emplace_back(x + 0.5, right);
        }
        return pills;
    }
    // The frame of the card window with this title ("VORN·CARD·AI"), if one is on the desk.
    std::optional<CGRect> card(const std::string& title) const {
        json state = vorn->ask({{"cmd", "state"}});
        for (const auto& w : state["windows"])
            if (w["title"] == title) {
                const json& f = w["frame"];
                return CGRect(f[0].get<double>(), f[1].get<double>(), f[2].get<double>(), f[3].get<double>());
            }
        return std::nullopt;
    }
    bool click(double x, double y) const { return vorn->ask({{"cmd", "click"}, {"at", {x, y}}})["ok"] == true; }
};

// Default bar, from the cog leftwards: clock, date, weather, AI, temperature, storage, Wi-Fi,
// memory, CPU.
constexpr size_t kAIPill = 3, kCPUPill = 8;

TEST(UsageCardsEndToEnd, ClickingTheAIWidgetOpensItsCardAndAClickElsewhereClosesIt) {
    BarDesk d;
    ASSERT_TRUE(d.vorn->ok());
    ASSERT_TRUE(d.ready()) << d.vorn->log();
    std::vector<std::pair<double, double>> pills;
    Shot before;
    // Each look is a whole-desk screenshot, a second or more on a busy machine: the wait allows for
    // a good number of them.
    ASSERT_TRUE(test::eventually([&] {
        before = d.screenshot();
        return before.image && (pills = d.pillsLeftOfCog(before)).size() > kCPUPill;
    }, 40)) << "pills found: " << pills.size();
    const double aiX = (pills[kAIPill].first + pills[kAIPill].second) / 2, barY = d.cog.midY();
    ASSERT_TRUE(d.click(aiX, barY));
    std::optional<CGRect> card;
    ASSERT_TRUE(test::eventually([&] { return (card = d.card("VORN\u00b7CARD\u00b7AI")).has_value(); })) << d.vorn->log();
    EXPECT_GE(card->minY(), barY) << "the card opens under the bar";
    EXPECT_EQ(card->width(), 380);

    // The title strip: one colour across, unlike what was there before, and its dark title text.
    Shot after;
    ASSERT_TRUE(test::eventually([&] {
        after = d.screenshot();
        return after.image && std::abs(after.at(card->minX() + 300, card->minY() + 4).red - before.at(card->minX() + 300, card->minY() + 4).red) +
                                      std::abs(after.at(card->minX() + 300, card->minY() + 4).blue - before.at(card->minX() + 300, card->minY() + 4).blue) > 0.02;
    }, 40));
    const Color strip = after.at(card->minX() + 300, card->minY() + 6);
    const Color stripLeft = after.at(card->minX() + 200, card->minY() + 6);
    EXPECT_NEAR(strip.red, stripLeft.red, 0.02);
    EXPECT_NEAR(strip.blue, stripLeft.blue, 0.02);
    bool darkTitle = false;
    for (double x = card->minX() + 14; x < card->minX() + 120 && !darkTitle; x += 0.5)
        for (double y = card->minY() + 8; y < card->minY() + 26 && !darkTitle; y += 0.5) {
            Color c = after.at(x, y);
            darkTitle = c.red + c.green + c.blue < 0.6 && strip.red + strip.green + strip.blue > 1.2;
        }
    EXPECT_TRUE(darkTitle) << "\"AI \u00b7 TOKEN USE\" in the ground colour on the strip";

    // A click into another application's window closes the card (it does not take the keyboard).
    json state = d.vorn->ask({{"cmd", "state"}});
    std::optional<CGRect> other;
    for (const auto& w : state["windows"])
        if (w["app"] != "Vorn" && w["app"] != "Dock" && w["app"] != "Window Server") {
            const json& f = w["frame"];
            CGRect r(f[0].get<double>(), f[1].get<double>(), f[2].get<double>(), f[3].get<double>());
            if (!r.intersects(*card)) other = r;
        }
    ASSERT_TRUE(other) << state.dump();
    ASSERT_TRUE(d.click(other->midX(), other->midY()));
    EXPECT_TRUE(test::eventually([&] { return !d.card("VORN\u00b7CARD\u00b7AI"); })) << "the card closed";
}

TEST(UsageCardsEndToEnd, TheCPUCardFollowsTheNextSample) {
    BarDesk d;
    ASSERT_TRUE(d.vorn->ok());
    ASSERT_TRUE(d.ready()) << d.vorn->log();
    std::vector<std::pair<double, double>> pills;
    ASSERT_TRUE(test::eventually([&] {
        Shot s = d.screenshot();
        return s.image && (pills = d.pillsLeftOfCog(s)).size() > kCPUPill;
    }, 40));
    ASSERT_TRUE(d.click((pills[kCPUPill].first + pills[kCPUPill].second) / 2, d.cog.midY()));
    std::optional<CGRect> card;
    ASSERT_TRUE(test::eventually([&] { return (card = d.card("VORN\u00b7CARD\u00b7CPU")).has_value(); })) << d.vorn->log();

    // The card's picture now, then again until a sample changed it; busy threads here move the
    // processors' loads so that a sample differs even on an idle machine.
    auto picture = [&] {
        std::vector<Color> px;
        Shot s = d.screenshot();
        if (!s.image) return px;
        for (double y = card->minY() + 34; y < card->maxY() - 2; y += 2)
            for (double x = card->minX() + 2; x < card->maxX() - 2; x += 2) px.push_back(s.at(x, y));
        return px;
    };
    // Each processor's idle and total ticks (the "cpuN" lines of /proc/stat), one bar of the card each.
    auto idleTicks = [] {
        std::istringstream in(readWholeFile("/proc/stat").value_or(""));
        std::vector<std::pair<double, double>> cores;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("cpu", 0) != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9') continue;
            std::istringstream fields(line.substr(line.find(' ')));
            std::pair<double, double> idleTotal{0, 0};
            unsigned long long v = 0;
            for (int field = 0; field < 8 && fields >> v; ++field) {
                if (field == 3 || field == 4) idleTotal.first += double(v);
                idleTotal.second += double(v);
            }
            cores.push_back(idleTotal);
        }
        return cores;
    };
    const auto idleBefore = idleTicks();
    const auto first = picture();
    ASSERT_FALSE(first.empty());
    std::atomic<bool> stop{false};
    std::vector<std::thread> burners;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency() / 2); ++i)
        burners.emplace_back([&] {
            volatile double x = 1;
            while (!stop) x = x * 1.0000001 + 1e-9;
        });
    size_t changed = 0;
    const bool moved = test::eventually([&] {
        const auto now = picture();
        changed = 0;
        for (size_t i = 0; i < std::min(now.size(), first.size()); ++i)
            changed += std::abs(now[i].red - first[i].red) + std::abs(now[i].green - first[i].green) > 0.1;
        return changed > 20;
    }, 40);
    stop = true;
    for (auto& t : burners) t.join();
    // A processor that stayed fully busy, or fully idle (the test confined to other processors, as
    // `taskset` does, cannot load it), keeps its bar where it was: when every bar is held so, the
    // card is right not to change.
    const auto idleAfter = idleTicks();
    std::string shares;
    bool held = !idleAfter.empty() && idleAfter.size() == idleBefore.size();
    for (size_t i = 0; i < idleAfter.size() && i < idleBefore.size(); ++i) {
        const double share = (idleAfter[i].first - idleBefore[i].first) /
                             std::max(1.0, idleAfter[i].second - idleBefore[i].second);
        held = held && (share < 0.02 || share > 0.98);
        shares += (shares.empty() ? "" : ", ") + std::to_string(int(share * 100)) + " %";
    }
    if (!moved && held)
        GTEST_SKIP() << "every processor of this machine stayed fully busy or fully idle (idle " << shares
                     << "): no sample could differ";
    EXPECT_TRUE(moved) << changed << " pixels changed; the processors were idle " << shares << " of the time meanwhile";
}

TEST(UsageCardsEndToEnd, TheLiveClaudeSwitchIsWrittenToTheConfiguration) {
    BarDesk d("# my settings\n[ai]\ncap_5h = 5000000  # keep\n\n[widgets]\noff = [\"time\"]\n");
    ASSERT_TRUE(d.vorn->ok());
    ASSERT_TRUE(d.ready()) << d.vorn->log();
    ASSERT_TRUE(d.click(d.cog.midX(), d.cog.midY()));
    std::optional<CGRect> card;
    ASSERT_TRUE(test::eventually([&] { return (card = d.card("VORN\u00b7CARD\u00b7WIDGETS")).has_value(); })) << d.vorn->log();
    // The live switch: a pill at (308, 52) of the card, 104 × 26, in card coordinates from the bottom left.
    ASSERT_TRUE(d.click(card->minX() + 308 + 52, card->maxY() - 52 - 13));
    ASSERT_TRUE(test::eventually([&] { return d.configText().find("claude_live = true") != std::string::npos; }))
        << d.configText() << d.vorn->log();
    const std::string text = d.configText();
    // The new key joins its own table; the user's comments and other keys stay as they were.
    EXPECT_NE(text.find("# my settings\n"), std::string::npos) << text;
    EXPECT_NE(text.find("cap_5h = 5000000  # keep"), std::string::npos) << text;
    EXPECT_LT(text.find("claude_live = true"), text.find("[widgets]")) << text;
    EXPECT_NE(text.find("off = [\"time\"]"), std::string::npos) << text;
    EXPECT_TRUE(test::eventually([&] { return d.vorn->log().find("ai: claude_live on") != std::string::npos; })) << d.vorn->log();
}

}  // namespace
}  // namespace vorn
