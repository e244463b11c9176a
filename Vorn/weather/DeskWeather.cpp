// The desk's weather and wallpaper: made at start from the configuration, reconfigured on every
// reload, the readings sent to every console's bar, and each picture change flashed on the consoles.
#include "Vorn/weather/DeskWeather.h"

#include "Platform/files/UserDefaults.h"
#include "Platform/net/URLSession.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/weather/Wallpaper.h"
#include "Vorn/weather/WeatherService.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/DeskWeatherHooks.h"

namespace vorn {

namespace {

// The desk's weather hooks over the part's service and wallpaper, both held weakly: once the shell
// lets the part go, there is no reading and no display is dressed.
class DeskWeatherReadings final : public DeskWeatherHooks {
public:
    DeskWeatherReadings(std::weak_ptr<Weather::Service> service, std::weak_ptr<Wallpaper> picture)
        : service_(std::move(service)), picture_(std::move(picture)) {}

    std::optional<Weather::Snapshot> reading() const override {
        if (auto s = service_.lock()) return s->snapshot;
        return std::nullopt;
    }
    void dress(const NSScreen& screen) override {
        if (auto p = picture_.lock()) p->dress(screen);
    }

private:
    std::weak_ptr<Weather::Service> service_;
    std::weak_ptr<Wallpaper> picture_;
};

}  // namespace

DeskWeather::DeskWeather(RunLoop& loop, const std::shared_ptr<DeskCore>& wm) : loop_(loop), wm_(wm) {}

void DeskWeather::start(const VornConfig& config) {
    auto wm = wm_.lock();
    if (!wm) return;
    std::weak_ptr<DeskCore> weak = wm;
    if (!weather) weather = std::make_shared<Weather::Service>(loop_, URLSession::shared(), UserDefaults::standard());
    weather->onUpdate = [weak](const std::optional<Weather::Snapshot>& reading) {
        auto self = weak.lock();
        if (!self) return;
        for (auto& [key, display] : self->displays) display->console().updateWeather(reading);
    };
    if (!wallpaper) wallpaper = std::make_shared<Wallpaper>(loop_, UserDefaults::standard());
    wallpaper->onCycle = [weak](const std::string& name) {
        if (auto self = weak.lock()) self->consoleWindows->flash("WALLPAPER \u00B7 " + name);
    };
    wm->weather = std::make_shared<DeskWeatherReadings>(weather, wallpaper);
    apply(config);
}

void DeskWeather::apply(const VornConfig& config) {
    if (weather) weather->configure(config.weatherZip, config.weatherUnits);
    if (wallpaper) wallpaper->configure(config.wallpaperDir, config.wallpaperCycleSeconds);
}

void DeskWeather::configure(const std::string& zip, const std::string& units) {
    if (weather) weather->configure(zip, units);
}

void DeskWeather::cycleWallpaper() {
    if (wallpaper) wallpaper->cycle();
}

}  // namespace vorn
