// The weather against two loopback services: one geocoding per ZIP code (cached), the forecast at
// once and every 900 s, readings logged only on a change, and replies made stale by a new ZIP code
// or units dropped.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/net/URLSession.h"
#include "Vorn/weather/WeatherService.h"
#include "Vorn/base/Log.h"
#include "support/LoopbackHTTPServer.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

const char* kPlace = R"({"places":[{"latitude":"42.36","longitude":"-71.09","place name":"Cambridge"}]})";
std::string forecast(double temp, int code) {
    return R"({"current":{"temperature_2m":)" + std::to_string(temp) + R"(,"weather_code":)" + std::to_string(code) +
           R"(},"daily":{"time":["2024-03-04"],"weather_code":[1],"temperature_2m_max":[5],"temperature_2m_min":[1]}})";
}

struct WeatherServiceTest : ::testing::Test {
    TempDir home{"vorn-wx"};
    ScopedEnv env{"HOME", home.path()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
    LoopbackHTTPServer geocoder, forecaster;
    URLSession session{"vorn.test.weather"};
    UserDefaults defaults{home / "defaults.json"};
    Weather::Service weather{loop, session, defaults, {geocoder.url(""), forecaster.url("")}};
    std::vector<std::optional<Weather::Snapshot>> updates;

    WeatherServiceTest() {
        Log::resetForTesting();
        weather.onUpdate = [this](const std::optional<Weather::Snapshot>& s) { updates.push_back(s); };
    }
    ~WeatherServiceTest() override { Log::resetForTesting(); }
    bool until(const std::function<bool()>& condition) {
        return eventually(condition, 10, [this] { loop.runOnce(0.01); });
    }
    // Turns the loop for a while so that a reply that should not come has had its chance.
    void settle() {
        eventually([] { return false; }, 0.3, [this] { loop.runOnce(0.01); });
    }
    std::string log() { return readWholeFile(Log::url()).value_or(""); }
};

TEST_F(WeatherServiceTest, GeocodesOnceThenReadsAndRefreshes) {
    geocoder.script({200, kPlace});
    forecaster.script({200, forecast(48.6, 2)});
    weather.configure(" 02139\t", "F");
    weather.configure("02139", "f");
    ASSERT_TRUE(until([&] { return updates.size() == 1; }));
    ASSERT_TRUE(updates[0]);
    EXPECT_EQ(updates[0]->place, "CAMBRIDGE");
    EXPECT_EQ(updates[0]->unit, "\u00B0F");
    EXPECT_EQ(updates[0]->days.size(), 1u);
    EXPECT_EQ(geocoder.requests().size(), 1u) << "the same trimmed code twice asks once";
    EXPECT_EQ(geocoder.requests()[0].path, "/us/02139");
    auto query = forecaster.requests().at(0).path;
    EXPECT_NE(query.find("/v1/forecast?latitude=42.36&longitude=-71.09&"), std::string::npos) << query;
    EXPECT_NE(query.find("temperature_unit=fahrenheit"), std::string::npos);
    EXPECT_EQ(defaults.json("wxGeo.02139"), nlohmann::json::array({42.36, -71.09, "CAMBRIDGE"}));

    // The 900 s tick: the cached place, no second geocoding; the same code and place is not logged again.
    forecaster.script({200, forecast(50, 2)});
    loop.advance(900);
    ASSERT_TRUE(until([&] { return updates.size() == 2; }));
    EXPECT_EQ(geocoder.requests().size(), 1u);
    EXPECT_DOUBLE_EQ(updates[1]->temp, 50);
    std::string text = log();
    EXPECT_NE(text.find("weather: CAMBRIDGE 49\u00B0F code 2 (1 days)"), std::string::npos) << text;
    EXPECT_EQ(text.find("weather: CAMBRIDGE 50"), std::string::npos) << "unchanged code and place";

    // Clearing the code drops the reading and stops the timer.
    weather.configure("", "f");
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_FALSE(updates[2]);
    loop.advance(900);
    settle();
    EXPECT_EQ(forecaster.requests().size(), 2u);
}

TEST_F(WeatherServiceTest, UnitsAndCachedEntries) {
    defaults.setJson("wxGeo.10001", nlohmann::json::array({40.75, -73.99, "NEW YORK"}));
    defaults.setJson("wxGeo.02139", nlohmann::json::array({42.36, -71.09}));  // malformed: replaced
    forecaster.script({200, forecast(10, 0)});
    weather.configure("10001", "C");
    ASSERT_TRUE(until([&] { return updates.size() == 1; }));
    EXPECT_TRUE(geocoder.requests().empty()) << "a cached place asks no geocoder";
    EXPECT_EQ(updates[0]->unit, "\u00B0C");
    EXPECT_NE(forecaster.requests()[0].path.find("temperature_unit=celsius"), std::string::npos);
    for (const char* units : {"celsius", "x", ""}) {
        weather.configure("10001", "c");
        weather.configure("10001", units);
        EXPECT_EQ(weather.units(), "f") << units;
    }
    // The unit switches above asked five times more; their replies are stale or empty.
    ASSERT_TRUE(eventually([&] { return forecaster.requests().size() == 6; }));
    geocoder.script({200, kPlace});
    forecaster.script({200, forecast(10, 0)});
    weather.configure("02139", "f");
    ASSERT_TRUE(until([&] { return updates.size() >= 2 && updates.back()->place == "CAMBRIDGE"; }));
    EXPECT_EQ(defaults.json("wxGeo.02139"), nlohmann::json::array({42.36, -71.09, "CAMBRIDGE"}));
}

TEST_F(WeatherServiceTest, FailuresWarnAndKeepTheReading) {
    geocoder.script({404, "<html>no</html>"});
    weather.configure("99999", "f");
    ASSERT_TRUE(until([&] { return log().find("weather: zip 99999 did not geocode") != std::string::npos; }));

    defaults.setJson("wxGeo.10001", nlohmann::json::array({40.75, -73.99, "NEW YORK"}));
    forecaster.script({200, forecast(10, 0)});
    weather.configure("10001", "f");
    ASSERT_TRUE(until([&] { return !updates.empty(); }));
    forecaster.script({200, R"({"current":{}})"});
    weather.fetch();
    ASSERT_TRUE(until([&] { return log().find("weather: fetch failed (bad payload)") != std::string::npos; }));
    EXPECT_TRUE(weather.snapshot) << "the previous reading stays";

    // A code that forms no address asks nothing and says nothing.
    size_t before = geocoder.requests().size();
    weather.configure("../x", "f");
    settle();
    EXPECT_EQ(geocoder.requests().size(), before);
    EXPECT_EQ(log().find("zip ../x"), std::string::npos);
}

TEST_F(WeatherServiceTest, AReplyToTheOldUnitsIsDropped) {
    defaults.setJson("wxGeo.10001", nlohmann::json::array({40.75, -73.99, "NEW YORK"}));
    forecaster.script({200, forecast(50, 1)});
    weather.configure("10001", "f");
    // Switch before the first reply is handled: it was asked in Fahrenheit and must not show as °C.
    ASSERT_TRUE(eventually([&] { return forecaster.requests().size() == 1; }));
    forecaster.script({200, forecast(10, 1)});
    weather.configure("10001", "c");
    ASSERT_TRUE(until([&] { return !updates.empty(); }));
    settle();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0]->unit, "\u00B0C");
    EXPECT_DOUBLE_EQ(updates[0]->temp, 10);
}

}  // namespace
}  // namespace vorn::test
