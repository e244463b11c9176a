/*
 * Card requests end as log lines and nothing is drawn; show and close alone change the kind held
 * as showing, the toggles leave it.
 */
#include "Vorn/windows/DeskCards.h"

#include <fmt/format.h>

#include "Vorn/shell/Log.h"

namespace vorn {

namespace {
void interim(const std::string& call) { Log::info("interim: cards." + call); }
}  // namespace

void StandInDeskCards::toggleWidgets(const Rect&) { interim("toggleWidgets"); }
void StandInDeskCards::toggleThermals(const Rect&) { interim("toggleThermals"); }
void StandInDeskCards::toggleAI(const Rect&) { interim("toggleAI"); }
void StandInDeskCards::toggleComms(const Rect&) { interim("toggleComms"); }
void StandInDeskCards::toggleWeather(const Rect&) { interim("toggleWeather"); }

// Logs only while a kind is held, so a second close in a row is silent.
void StandInDeskCards::close() {
    if (showing_) interim("close");
    showing_.reset();
}

void StandInDeskCards::show(const std::string& kind, double width, const Rect& anchor) {
    showing_ = kind;
    interim(fmt::format("show({}, width: {}, near: {},{})", kind, int(width), int(anchor.x), int(anchor.y)));
}

}  // namespace vorn
