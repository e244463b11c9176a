#pragma once
// The fleet-comms panel as a tile of the desk: its window and view while the panel is open.
#include <memory>

#include "Vorn/desk/TermWindow.h"
#include "Vorn/tollo/TolloView.h"

namespace vorn {

struct TolloTile {
    static constexpr const char* name = "VORN\u00b7TOLLO";
    static constexpr double refreshEvery = 60;
    static constexpr int drillRecent = 20;
    static constexpr const char* openDefault = "tollo.open";

    // The terminal tiles' borderless window, titled "VORN·TOLLO".
    std::shared_ptr<TermWindow> window;
    std::shared_ptr<TolloView> view;
};

}  // namespace vorn
