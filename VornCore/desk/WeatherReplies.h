#pragma once
// The weather's outside conversation as text: the ZIP geocoder's and forecast service's addresses,
// their replies read field by field, the cached place of a ZIP code, and when a reading is logged.
// Pure: the caller fetches, stores and keeps the clock.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/weather/Weather.h"

namespace vorn::WeatherReplies {

struct Place {
    double latitude = 0;
    double longitude = 0;
    std::string name;  // upper case
};

// "<site>/us/<zip>"; none unless the code is five ASCII digits (anything else would change the
// address's path or query).
std::optional<std::string> geocodeURL(const std::string& site, const std::string& zip);
// "<site>/v1/forecast?latitude=…&longitude=…&current=…&daily=…&temperature_unit=…&timezone=auto&forecast_days=5".
std::string forecastURL(const std::string& site, double latitude, double longitude, bool celsius);

// The first place of the geocoder's reply; the ZIP code stands in for a missing place name.
std::optional<Place> readGeocode(const std::string& body, const std::string& zip);
// The cached entry "wxGeo.<zip>": exactly [latitude, longitude, place].
std::optional<Place> readCachedPlace(const nlohmann::json& entry);
nlohmann::json cachedPlace(const Place& place);

// The forecast reply as a reading; none without a numeric current temperature and integer code.
std::optional<Weather::Snapshot> readForecast(const std::string& body, bool celsius, const std::string& place,
                                              double now);
// "MON"… of a "yyyy-MM-dd" date; "—" when it does not read as a date.
std::string weekday(const std::string& date);

// A reading is logged when it is the first or its code or place changed.
bool worthLogging(const std::optional<Weather::Snapshot>& previous, const Weather::Snapshot& next);
// "weather: <place> <temp><unit> code <code> (<n> days)".
std::string logLine(const Weather::Snapshot& reading);

}  // namespace vorn::WeatherReplies
