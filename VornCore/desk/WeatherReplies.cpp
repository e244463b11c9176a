/*
 * Builds the addresses for a ZIP code lookup and a forecast, and reads the replies without
 * throwing on malformed JSON. A Place, from readGeocode or from the cached entry, holds the
 * coordinates forecastURL needs and the name readForecast puts into the reading. That reading is
 * what worthLogging compares and logLine prints. No state is kept between calls.
 */
#include "VornCore/desk/WeatherReplies.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "VornCore/text/UnicodeText.h"

namespace vorn::WeatherReplies {

using nlohmann::json;

namespace {

// The callers append a path that begins with a slash, so trailing ones are removed to avoid
// doubling it.
std::string withoutSlash(std::string site) {
    while (!site.empty() && site.back() == '/') site.pop_back();
    return site;
}

// Reads the whole text as one finite number, independent of the locale; "12.5x" gives none.
std::optional<double> decimal(const std::string& text) {
    if (text.empty()) return std::nullopt;
    double value = 0;
    const char* begin = text.data();
    // std::from_chars does not accept a leading plus sign, so it is skipped here.
    if (*begin == '+') ++begin;
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    // The finite test is needed because from_chars also reads "inf" and "nan".
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// An integer of the reply (JSON integers only, within int range).
std::optional<int> integer(const json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    // Unsigned values are read as such, because one above the signed 64-bit range would turn
    // negative if read as int64_t and could then pass the range test.
    if (value.is_number_unsigned()) {
        auto v = value.get<uint64_t>();
        if (v > uint64_t(INT32_MAX)) return std::nullopt;
        return int(v);
    }
    auto v = value.get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return int(v);
}

// An empty array passes, while a null, as used for an absent list, fails.
bool allOf(const json& list, bool (json::*test)() const noexcept) {
    return list.is_array() && std::all_of(list.begin(), list.end(), [&](const json& v) { return (v.*test)(); });
}

std::string shortest(double value) { return fmt::format("{}", value); }

}  // namespace

std::optional<std::string> geocodeURL(const std::string& site, const std::string& zip) {
    if (zip.size() != 5 || !std::all_of(zip.begin(), zip.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return withoutSlash(site) + "/us/" + zip;
}

// The names requested under `current` and `daily` are the keys readForecast looks up, so the two
// must change together.
std::string forecastURL(const std::string& site, double latitude, double longitude, bool celsius) {
    return withoutSlash(site) + "/v1/forecast?latitude=" + shortest(latitude) + "&longitude=" + shortest(longitude) +
           "&current=temperature_2m,weather_code"
           "&daily=weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max"
           "&temperature_unit=" +
           (celsius ? "celsius" : "fahrenheit") + "&timezone=auto&forecast_days=5";
}

std::optional<Place> readGeocode(const std::string& body, const std::string& zip) {
    json doc = json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto places = doc.find("places");
    if (places == doc.end() || !places->is_array() || places->empty() || !(*places)[0].is_object()) return std::nullopt;
    const json& first = (*places)[0];
    auto lat = first.find("latitude"), lon = first.find("longitude");
    if (lat == first.end() || lon == first.end() || !lat->is_string() || !lon->is_string()) return std::nullopt;
    // The reply carries its coordinates as text, so they are parsed here, and either one failing
    // rejects the place.
    auto latitude = decimal(lat->get<std::string>()), longitude = decimal(lon->get<std::string>());
    if (!latitude || !longitude) return std::nullopt;
    auto name = first.find("place name");
    std::string place = name != first.end() && name->is_string() ? name->get<std::string>() : zip;
    return Place{*latitude, *longitude, UnicodeText::upper(place)};
}

std::optional<Place> readCachedPlace(const json& entry) {
    if (!entry.is_array() || entry.size() != 3) return std::nullopt;
    if (!entry[0].is_number() || !entry[1].is_number() || !entry[2].is_string()) return std::nullopt;
    return Place{entry[0].get<double>(), entry[1].get<double>(), entry[2].get<std::string>()};
}

json cachedPlace(const Place& place) {
    // Stored as doubles even when whole, so that the entry reads back as [double, double, text].
    return json::array({json(double(place.latitude)), json(double(place.longitude)), place.name});
}

// Checks the date against the calendar, leap years included, before computing, so "2023-02-29"
// gives the dash and not the name of a neighbouring day.
std::string weekday(const std::string& date) {
    static const char* const names[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return "\u2014";
    auto part = [&](size_t at, size_t n) -> std::optional<int> {
        int v = 0;
        auto [end, ec] = std::from_chars(date.data() + at, date.data() + at + n, v);
        // from_chars stops at the first character it cannot use, so a field such as "1x" is caught
        // by the end test.
        if (ec != std::errc() || end != date.data() + at + n) return std::nullopt;
        return v;
    };
    auto y = part(0, 4), m = part(5, 2), d = part(8, 2);
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1) return "\u2014";
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A year divisible by 100 is a leap year only if 400 divides it too: 2000 is one, 1900 is not.
    bool leap = (*y % 4 == 0 && *y % 100 != 0) || *y % 400 == 0;
    if (*d > lengths[*m - 1] + (*m == 2 && leap ? 1 : 0)) return "\u2014";
    // Days from the civil date (proleptic Gregorian); 1970-01-01 was a Thursday.
    int yy = *y - (*m <= 2 ? 1 : 0);
    int era = (yy >= 0 ? yy : yy - 399) / 400;
    int yoe = yy - era * 400;
    // Day of a year that starts on 1 March, which puts the leap day last: 29 February is 337 + 29
    // - 1 = 365.
    int doy = (153 * (*m + (*m > 2 ? -3 : 9)) + 2) / 5 + *d - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 moves day zero to 1970-01-01. For 2024-02-29
    // this is 5 * 146097 + 8765 - 719468 = 19782, and 19782 % 7 is 0, a Thursday.
    long days = long(era) * 146097 + doe - 719468;
    // Adding 4 puts day zero on THU, and adding 7 keeps the index from going negative before 1970:
    // day -1 gives 10 % 7 = 3, WED.
    long dow = ((days % 7) + 7 + 4) % 7;
    return names[dow];
}

// The current values are mandatory, the daily ones are not: unusable daily data still yields a
// reading, just with no days.
std::optional<Weather::Snapshot> readForecast(const std::string& body, bool celsius, const std::string& place,
                                              double now) {
    json doc = json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto current = doc.find("current");
    if (current == doc.end() || !current->is_object()) return std::nullopt;
    auto temp = current->find("temperature_2m"), code = current->find("weather_code");
    if (temp == current->end() || !temp->is_number() || code == current->end()) return std::nullopt;
    auto codeValue = integer(*code);
    if (!codeValue) return std::nullopt;
    Weather::Snapshot reading;
    reading.temp = temp->get<double>();
    reading.code = *codeValue;
    reading.place = place;
    reading.unit = celsius ? "\u00B0C" : "\u00B0F";
    reading.fetched = now;
    auto daily = doc.find("daily");
    if (daily != doc.end() && daily->is_object()) {
        // Declared outside the lambda because `list` returns a reference to it. Being null, it
        // fails the array tests below.
        const json empty;
        auto list = [&](const char* key) -> const json& {
            auto it = daily->find(key);
            return it == daily->end() ? empty : *it;
        };
        const json &times = list("time"), &codes = list("weather_code"), &highs = list("temperature_2m_max"),
                   &lows = list("temperature_2m_min"), &precip = list("precipitation_probability_max");
        // Tested with integer() and not by type alone, so dereferencing its result in the loop
        // cannot fail.
        bool codesOK = codes.is_array() && std::all_of(codes.begin(), codes.end(), [](const json& v) {
                           return integer(v).has_value();
                       });
        // One wrong entry in these four lists drops all the days. Precipitation is left out of the
        // test because it has a fallback per day.
        if (allOf(times, &json::is_string) && codesOK && allOf(highs, &json::is_number) && allOf(lows, &json::is_number)) {
            // Lists of unequal length are cut to the shortest, so each index is valid in all four.
            size_t n = std::min({times.size(), codes.size(), highs.size(), lows.size()});
            for (size_t i = 0; i < n; ++i) {
                Weather::Day day;
                day.label = weekday(times[i].get<std::string>());
                day.code = *integer(codes[i]);
                day.hi = highs[i].get<double>();
                day.lo = lows[i].get<double>();
                // A null, fractional or out-of-range entry counts as 0; past the end of the list
                // the day keeps its initial value.
                if (precip.is_array() && i < precip.size()) day.precip = integer(precip[i]).value_or(0);
                reading.days.push_back(std::move(day));
            }
        }
    }
    return reading;
}

bool worthLogging(const std::optional<Weather::Snapshot>& previous, const Weather::Snapshot& next) {
    return !previous || previous->code != next.code || previous->place != next.place;
}

std::string logLine(const Weather::Snapshot& reading) {
    // Rounds halves away from zero, so 2.5 prints as 3. Adding 0.0 turns a negative zero into a
    // plain one, so -0.4 prints as "0" and not "-0".
    return "weather: " + reading.place + " " + fmt::format("{:.0f}", std::round(reading.temp) + 0.0) + reading.unit +
           " code " + std::to_string(reading.code) + " (" + std::to_string(reading.days.size()) + " days)";
}

}  // namespace vorn::WeatherReplies
