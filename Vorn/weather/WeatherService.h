#pragma once
// The weather of one United States ZIP code: the code geocoded once (cached in the user defaults under
// "wxGeo.<zip>"), then the current reading and a five-day forecast fetched at once and every 900 s.
// Each reading goes to `onUpdate` (the consoles' bars) and stays in `snapshot` (the weather card).
// Main thread only; replies come back through the main loop, and a reply to a request made before the
// ZIP code or units changed is dropped.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "VornCore/weather/Weather.h"

namespace vorn {
class RunLoop;
class URLSession;
class UserDefaults;
}  // namespace vorn

namespace vorn::Weather {

class Service {
public:
    struct Sites {
        std::string geocoder;  // https host of the ZIP geocoder ("/us/<zip>")
        std::string forecast;  // https host of the forecast service ("/v1/forecast")
    };
    // The build's sites, or `VORN_GEOCODER_SITE` / `VORN_FORECAST_SITE` when set.
    static Sites defaultSites();

    Service(RunLoop& loop, URLSession& session, UserDefaults& defaults, Sites sites = defaultSites());
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // The code (spaces and tabs trimmed) and units ("c" for exactly "c" in any case, else "f"); the
    // same values again change nothing.
    void configure(const std::string& zip, const std::string& units);
    // One refresh of the code and units in use.
    void fetch();

    std::optional<Snapshot> snapshot;
    std::function<void(const std::optional<Snapshot>&)> onUpdate;
    const std::string& zip() const { return zip_; }
    const std::string& units() const { return units_; }

    static constexpr double refreshSeconds = 900;

private:
    struct Request {
        std::string zip;
        bool celsius;
        uint64_t generation;
    };
    void forecast(const Request& request, double latitude, double longitude, const std::string& place);
    bool current(const Request& request) const;

    RunLoop& loop_;
    URLSession& session_;
    UserDefaults& defaults_;
    Sites sites_;
    std::string zip_;
    std::string units_ = "f";
    uint64_t generation_ = 0;
    uint64_t timer_ = 0;
    // Replies hold this weakly: once the service is gone they do nothing.
    std::shared_ptr<Service*> self_;
};

}  // namespace vorn::Weather
