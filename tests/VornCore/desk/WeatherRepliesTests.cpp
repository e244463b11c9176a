// The weather's addresses and reply readers, read field by field.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/desk/WeatherReplies.h"

namespace vorn {
namespace {

using namespace WeatherReplies;

// The code goes straight into the address path, so anything but five ASCII digits is refused: ../x
// or a ? would change which address is asked. The Arabic-Indic digits show that other scripts'
// digits do not count. A slash at the end of the base is not doubled.
TEST(WeatherReplies, OnlyFiveDigitsFormAGeocodingAddress) {
    EXPECT_EQ(geocodeURL("https://geo.test/", "02139"), "https://geo.test/us/02139");
    for (const char* zip : {"../x", "0213", "021399", "02 39", "0213?", "0213#", "", "\u0661\u0662\u0663\u0664\u0665"})
        EXPECT_EQ(geocodeURL("https://geo.test", zip), std::nullopt) << zip;
}

// The address is compared as one string, so the order of the parameters and the way coordinates
// are printed are both fixed. The last argument picks celsius.
TEST(WeatherReplies, ForecastAddressCarriesTheQueryInOrder) {
    EXPECT_EQ(forecastURL("https://wx.test", 42.3601, -71.0942, true),
              "https://wx.test/v1/forecast?latitude=42.3601&longitude=-71.0942&current=temperature_2m,weather_code"
              "&daily=weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max"
              "&temperature_unit=celsius&timezone=auto&forecast_days=5");
    EXPECT_NE(forecastURL("https://wx.test", 1, 2, false).find("&temperature_unit=fahrenheit&"), std::string::npos);
}

TEST(WeatherReplies, GeocodeReplies) {
    struct Case {
        const char* body;
        std::optional<std::string> place;
    };
    // A place needs both coordinates, given as strings that hold numbers; a bare 42.36 is refused.
    // The name matters less: if it is missing or not a string, the postal code stands in for it.
    const Case cases[] = {
        {R"({"places":[{"latitude":"42.36","longitude":"-71.09","place name":"Cambridge"}]})", "CAMBRIDGE"},
        {R"({"places":[{"latitude":"42.36","longitude":"-71.09"}]})", "02139"},
        {R"({"places":[{"latitude":"42.36","longitude":"-71.09","place name":7}]})", "02139"},
        {R"({"places":[]})", std::nullopt},
        {R"({"places":[{"latitude":42.36,"longitude":"-71.09"}]})", std::nullopt},
        {R"({"places":[{"latitude":"north","longitude":"-71.09"}]})", std::nullopt},
        {R"({"places":"none"})", std::nullopt},
        {"<html>404</html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto place = readGeocode(c.body, "02139");
        EXPECT_EQ(place ? std::optional(place->name) : std::nullopt, c.place) << c.body;
    }
    auto place = readGeocode(cases[0].body, "02139");
    ASSERT_TRUE(place);
    EXPECT_DOUBLE_EQ(place->latitude, 42.36);
    EXPECT_DOUBLE_EQ(place->longitude, -71.09);
}

// A cached place is an array of latitude, longitude and name, here taken through text and back.
// Unlike in a geocode reply, the coordinates must be numbers, and a missing or fourth element
// makes the entry unreadable.
TEST(WeatherReplies, CachedPlacesReadBackAndMalformedOnesDoNot) {
    using nlohmann::json;
    auto entry = cachedPlace({42.5, -71.0, "CAMBRIDGE"});
    auto back = readCachedPlace(json::parse(entry.dump()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "CAMBRIDGE");
    EXPECT_DOUBLE_EQ(back->longitude, -71.0);
    for (const char* bad : {R"([42.5, -71.0])", R"(["42.5", -71.0, "X"])", R"([42.5, -71.0, 3])", R"({"a":1})",
                            R"([1, 2, "X", 4])"})
        EXPECT_FALSE(readCachedPlace(json::parse(bad))) << bad;
}

TEST(WeatherReplies, ForecastReadings) {
    // The lists differ in length: time, codes and highs have five entries, lows four, rain chances
    // three. Days stop at the shortest of the first four, while a rain chance that is null or
    // absent counts as 0 and does not shorten the forecast.
    const std::string daily =
        R"("daily":{"time":["2024-03-04","2024-03-05","2024-03-06","2024-03-07","2024-03-08"],)"
        R"("weather_code":[0,3,61,95,71],"temperature_2m_max":[50.1,51,52,53,54],)"
        R"("temperature_2m_min":[30,31,32,33],"precipitation_probability_max":[10,null,30]})";
    auto reading = readForecast(R"({"current":{"temperature_2m":48.6,"weather_code":2},)" + daily + "}", false, "CAMBRIDGE", 5);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->unit, "\u00B0F");
    EXPECT_EQ(reading->code, 2);
    EXPECT_EQ(reading->fetched, 5);
    ASSERT_EQ(reading->days.size(), 4u) << "the shortest of the four lists";
    EXPECT_EQ(reading->days[0], (Weather::Day{"MON", 0, 50.1, 30, 10}));
    EXPECT_EQ(reading->days[1].precip, 0) << "null";
    EXPECT_EQ(reading->days[3].precip, 0) << "past the list's end";
    EXPECT_EQ(reading->days[3].label, "THU");

    auto bare = readForecast(R"({"current":{"temperature_2m":-3,"weather_code":71}})", true, "X", 0);
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->days.empty());
    EXPECT_EQ(bare->unit, "\u00B0C");
    // A daily block with wrong types costs the days but not the reading: the current temperature
    // and code are still returned.
    auto mistyped = readForecast(R"({"current":{"temperature_2m":1,"weather_code":1},"daily":{"time":[1],"weather_code":[1],)"
                                 R"("temperature_2m_max":[1],"temperature_2m_min":[1]}})",
                                 false, "X", 0);
    ASSERT_TRUE(mistyped);
    EXPECT_TRUE(mistyped->days.empty());

    // The current values are required. The temperature must be a number, and the code a whole
    // number that fits, so 1.5 and 99999999999 are refused and not cut to size.
    for (const char* bad : {R"({"current":{"temperature_2m":"1","weather_code":1}})",
                            R"({"current":{"temperature_2m":1,"weather_code":1.5}})", R"({"current":{"temperature_2m":1}})",
                            R"({"current":{"temperature_2m":1,"weather_code":99999999999}})", "[]", "", "nope"})
        EXPECT_FALSE(readForecast(bad, false, "X", 0)) << bad;
}

// Dates are checked against the calendar before the weekday is worked out: 2023 is no leap year,
// so its 29 February gives a dash, as does text that is no date.
TEST(WeatherReplies, WeekdaysAndLogLines) {
    EXPECT_EQ(weekday("1970-01-01"), "THU");
    EXPECT_EQ(weekday("2000-02-29"), "TUE");
    EXPECT_EQ(weekday("2023-02-29"), "\u2014");
    EXPECT_EQ(weekday("2024-13-01"), "\u2014");
    EXPECT_EQ(weekday("tomorrow"), "\u2014");
    Weather::Snapshot a{71.5, 3, "CAMBRIDGE", "\u00B0F", {Weather::Day{}}, 0};
    EXPECT_EQ(logLine(a), "weather: CAMBRIDGE 72\u00B0F code 3 (1 days)");
    Weather::Snapshot b = a;
    // A change of temperature alone is not logged; the first reading and a new code are.
    b.temp = 60;
    EXPECT_TRUE(worthLogging(std::nullopt, a));
    EXPECT_FALSE(worthLogging(a, b)) << "same code and place";
    b.code = 0;
    EXPECT_TRUE(worthLogging(a, b));
}

// Glyphs cover wider code ranges than words: 58 and 60 still show the rain glyph but have only a
// dash for a word. Codes outside the ranges, such as 78 and -1, get a dot and a dash.
TEST(WeatherReplies, GlyphsAndWords) {
    const std::tuple<int, const char*, const char*> table[] = {
        {0, "\u2600", "CLEAR"},      {2, "\u26C5", "PART CLOUD"}, {3, "\u2601", "OVERCAST"}, {48, "\u224B", "FOG"},
        {55, "\u2602", "DRIZZLE"},   {58, "\u2602", "\u2014"},   {60, "\u2602", "\u2014"},   {65, "\u2602", "RAIN"},
        {77, "\u2744", "SNOW"},      {78, "\u2022", "\u2014"},   {81, "\u2602", "SHOWERS"},  {86, "\u2744", "SNOW"},
        {96, "\u26A1", "THUNDER"},   {-1, "\u2022", "\u2014"},
    };
    for (const auto& [code, glyph, word] : table) {
        EXPECT_EQ(Weather::glyph(code), glyph) << code;
        EXPECT_EQ(Weather::word(code), word) << code;
    }
}

}  // namespace
}  // namespace vorn
