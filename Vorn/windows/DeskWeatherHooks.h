#pragma once
// What the desk asks of the weather and the wallpaper: the latest reading, for a console that just
// connected and for the weather card (none before the first, or without a ZIP code), and a display
// connected later dressed with the picture the others show. `DeskWeather` (Vorn/weather) installs
// it when it starts; until then a new console shows no weather and a new display keeps its picture.
#include <optional>

#include "VornCore/weather/Weather.h"

namespace vorn {

struct NSScreen;

class DeskWeatherHooks {
public:
    virtual ~DeskWeatherHooks() = default;
    virtual std::optional<Weather::Snapshot> reading() const = 0;
    virtual void dress(const NSScreen& screen) = 0;
};

}  // namespace vorn
