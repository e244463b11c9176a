/*
 * Runs a control's action from a copy, so the closure may replace `action` while running.
 */
#include "Platform/ui/Control.h"

namespace vorn {

Control::Control(CGRect frame) : View(frame), font(Font::system(13)) {}

bool Control::sendAction() {
    if (!enabled_ || !action) return false;
    auto run = action;
    run(*this);
    return true;
}

}  // namespace vorn
