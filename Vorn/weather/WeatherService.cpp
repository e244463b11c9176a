/*
 * Turns a ZIP code into a weather reading in two steps: `fetch` finds the place, from the user
 * defaults or by geocoding, and `forecast` asks for the weather there. `configure` drives both,
 * fetching at once and then on a repeating timer. Each reply is posted to the loop before it
 * touches the service, and carries a copy of the request it answers so that an outdated one can be
 * told apart. A step that fails leaves the earlier snapshot in place, and the next tick tries
 * again.
 */
#include "Vorn/weather/WeatherService.h"

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/net/URLSession.h"
#include "Platform/system/Environment.h"
#include "Vorn/VornVersion.h"
#include "Vorn/base/Log.h"
#include "VornCore/desk/WeatherReplies.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::Weather {

namespace {

std::string trimmedZip(const std::string& zip) {
    size_t begin = zip.find_first_not_of(" \t");
    // A code of blanks alone becomes empty, which `configure` takes as no code at all. Otherwise "
    // 90210 " gives begin 2 and end 6, so five characters from index 2.
    if (begin == std::string::npos) return "";
    size_t end = zip.find_last_not_of(" \t");
    return zip.substr(begin, end - begin + 1);
}

}  // namespace

Service::Sites Service::defaultSites() {
    return {Environment::value("VORN_GEOCODER_SITE").value_or(kGeocoderSite),
            Environment::value("VORN_FORECAST_SITE").value_or(kForecastSite)};
}

Service::Service(RunLoop& loop, URLSession& session, UserDefaults& defaults, Sites sites)
    : loop_(loop), session_(session), defaults_(defaults), sites_(std::move(sites)),
      self_(std::make_shared<Service*>(this)) {}

Service::~Service() {
    if (timer_) loop_.cancel(timer_);
}

void Service::configure(const std::string& zip, const std::string& units) {
    std::string code = trimmedZip(zip);
    std::string unit = UnicodeText::lower(units) == "c" ? "c" : "f";
    // Compared after trimming and folding, so a differently typed but equal setting keeps the
    // timer and the requests in flight. A new service already holds an empty code and "f", so
    // configuring it with those does not call `onUpdate`.
    if (code == zip_ && unit == units_) return;
    zip_ = code;
    units_ = unit;
    // Outdates every request in flight. The code and units alone would not do: after a switch from
    // one code to another and back they match again, while the generation does not.
    ++generation_;
    if (timer_) loop_.cancel(timer_);
    timer_ = 0;
    if (zip_.empty()) {
        // Without a code there is no timer and no reading; listeners get nullopt. With a new code
        // the old snapshot stays until its first reading arrives.
        snapshot.reset();
        if (onUpdate) onUpdate(std::nullopt);
        return;
    }
    fetch();
    std::weak_ptr<Service*> weak = self_;
    timer_ = loop_.every(refreshSeconds, [weak] {
        if (auto self = weak.lock()) (*self)->fetch();
    });
}

bool Service::current(const Request& request) const {
    return request.generation == generation_ && request.zip == zip_ && request.celsius == (units_ == "c");
}

void Service::fetch() {
    if (zip_.empty()) return;
    Request request{zip_, units_ == "c", generation_};
    // A cached entry that cannot be read falls through to the geocoder, whose answer then
    // overwrites it.
    if (auto entry = defaults_.json("wxGeo." + request.zip)) {
        if (auto cached = WeatherReplies::readCachedPlace(*entry)) {
            forecast(request, cached->latitude, cached->longitude, cached->name);
            return;
        }
    }
    auto address = WeatherReplies::geocodeURL(sites_.geocoder, request.zip);
    if (!address) return;  // a code that forms no address asks nothing and says nothing
    URLRequest get;
    get.url = *address;
    get.timeoutSeconds = 30;
    std::weak_ptr<Service*> weak = self_;
    // Taken before the request starts, so that the completion can reach the loop without going
    // through the service, which may be gone by then.
    auto poster = loop_.poster();
    session_.dataTask(std::move(get), [weak, poster, request](URLTaskResult result) {
        std::optional<WeatherReplies::Place> place;
        if (result.response) place = WeatherReplies::readGeocode(result.response->body, request.zip);
        poster.post([weak, request, place] {
            auto self = weak.lock();
            if (!self) return;
            Service& service = **self;
            if (!place) {
                Log::warn("weather: zip " + request.zip + " did not geocode");
                return;
            }
            // Stored before the check below: the place belongs to the request's own code, so even
            // an outdated reply spares a later lookup of that code.
            service.defaults_.setJson("wxGeo." + request.zip, WeatherReplies::cachedPlace(*place));
            if (!service.current(request)) return;
            service.forecast(request, place->latitude, place->longitude, place->name);
        });
    });
}

void Service::forecast(const Request& request, double latitude, double longitude, const std::string& place) {
    URLRequest get;
    get.url = WeatherReplies::forecastURL(sites_.forecast, latitude, longitude, request.celsius);
    get.timeoutSeconds = 30;
    std::weak_ptr<Service*> weak = self_;
    auto poster = loop_.poster();
    // The place's name travels with the request because the reading is built from the reply and
    // this name together.
    session_.dataTask(std::move(get), [weak, poster, request, place](URLTaskResult result) {
        poster.post([weak, request, place, result = std::move(result)] {
            auto self = weak.lock();
            if (!self) return;
            Service& service = **self;
            // A reply to a request made for another code or units would carry the wrong unit or place.
            if (!service.current(request)) return;
            if (!result.response) {
                Log::warn("weather: fetch failed (" + (result.error ? result.error->description : std::string("no reply")) +
                          ")");
                return;
            }
            auto reading = WeatherReplies::readForecast(result.response->body, request.celsius, place, service.loop_.now());
            if (!reading) {
                Log::warn("weather: fetch failed (bad payload)");
                return;
            }
            // Must come before the move below, since it weighs the new reading against the one
            // still held in `snapshot`.
            if (WeatherReplies::worthLogging(service.snapshot, *reading)) Log::info(WeatherReplies::logLine(*reading));
            service.snapshot = std::move(reading);
            if (service.onUpdate) service.onUpdate(service.snapshot);
        });
    });
}

}  // namespace vorn::Weather
