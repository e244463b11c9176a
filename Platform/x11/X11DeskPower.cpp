// The displays' power saving on the X11 desk: where the server has DPMS (a real Xorg), monitors it
// blanks or powers down are displays asleep, and they wake when it powers them up. DPMS sends no
// event, so the desk asks every few seconds; the answer is taken on a later turn, never waited for.
#include <xcb/dpms.h>
#include <xcb/xcbext.h>

#include <cstdlib>

#include "Platform/log/SystemLog.h"
#include "Platform/x11/X11Desk.h"

namespace vorn {

namespace {
constexpr double kPowerPoll = 2;  // seconds between questions
}  // namespace

void X11Desk::watchDisplayPower() {
    xcb_connection_t* c = x_->raw();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_dpms_id);
    xcb_dpms_capable_reply_t* capable =
        ext && ext->present ? xcb_dpms_capable_reply(c, xcb_dpms_capable(c), nullptr) : nullptr;
    const bool can = capable && capable->capable;
    std::free(capable);
    if (!can) {
        SystemLog::info("the display has no power saving (DPMS): its displays' sleep is not followed");
        return;
    }
    std::weak_ptr<X11Desk> weak = weak_from_this();
    powerTimer_ = main_.everyAligned(kPowerPoll, [weak] {
        if (auto d = weak.lock()) d->pollDisplayPower();
    });
    pollDisplayPower();
}

void X11Desk::pollDisplayPower() {
    if (stopped_ || x_->broken()) return;
    xcb_connection_t* c = x_->raw();
    if (powerQuestion_) {
        void* answer = nullptr;
        xcb_generic_error_t* error = nullptr;
        // Not come yet: asked again on the next turn, not twice meanwhile.
        if (!xcb_poll_for_reply(c, powerQuestion_, &answer, &error)) return;
        powerQuestion_ = 0;
        std::optional<x11::DpmsInfo> info;
        if (answer) info = x11::DpmsInfo::parse(static_cast<const uint8_t*>(answer), 32);
        std::free(answer);
        std::free(error);
        if (auto change = displayPower_.read(info)) setDisplaysAsleep(DisplaySleep::power, *change);
    }
    powerQuestion_ = xcb_dpms_info(c).sequence;
    x_->flush();
}

}  // namespace vorn
