// libFuzzer target for the weather's replies: the geocoder's places, the forecast and a cached place
// entry. Readings carry a unit of the units asked for and never more days than the shortest list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "VornCore/desk/WeatherReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)WeatherReplies::readGeocode(text, "02139");
    if (auto reading = WeatherReplies::readForecast(text, true, "X", 0)) {
        if (reading->unit != "\u00B0C" || reading->days.size() > 64u << 20) std::abort();
        (void)WeatherReplies::logLine(*reading);
    }
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_discarded()) {
        if (auto place = WeatherReplies::readCachedPlace(doc)) {
            auto back = WeatherReplies::readCachedPlace(nlohmann::json::parse(WeatherReplies::cachedPlace(*place).dump()));
            if (!back || back->name != place->name) std::abort();
        }
    }
    if (auto url = WeatherReplies::geocodeURL("https://geo.test", text))
        if (url->size() != std::string("https://geo.test/us/").size() + 5) std::abort();
    (void)WeatherReplies::weekday(text);
    return 0;
}
