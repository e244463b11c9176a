#pragma once
// The weather card: the place's conditions and up to five days; without a forecast, the setup card
// that takes a US ZIP code.
#include <memory>

#include "VornCore/geometry/Rect.h"
#include "VornCore/weather/Weather.h"

namespace vorn {

class InfoCards;
class TextField;
class View;

class WeatherCard {
public:
    explicit WeatherCard(InfoCards& cards) : cards_(cards) {}
    WeatherCard(const WeatherCard&) = delete;
    WeatherCard& operator=(const WeatherCard&) = delete;

    // Opens the forecast, or the setup when there is none, beside `near`; or closes it when open.
    void toggle(const Rect& near);
    std::shared_ptr<View> weatherView(double width, const Weather::Snapshot& snapshot);
    std::shared_ptr<View> setupView(double width);
    // Saves a valid ZIP code and closes; an invalid one is outlined in the alert colour.
    void saveZip();
    // The setup's field while it shows.
    std::shared_ptr<TextField> zipField;

private:
    InfoCards& cards_;
};

}  // namespace vorn
