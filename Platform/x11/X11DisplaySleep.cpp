// The displays' sleep on the X11 desk: the machine's, and their own power saving asked of DPMS.
#include "Platform/x11/X11DisplaySleep.h"

#include <xcb/dpms.h>
#include <xcb/xcbext.h>

#include <cstdlib>

#include "Platform/log/SystemLog.h"

namespace vorn::x11 {

namespace {
constexpr double kPowerPoll = 2;  // seconds between questions
}  // namespace

void X11DisplaySleep::watchPower(std::weak_ptr<void> owner) {
    xcb_connection_t* c = x_.raw();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_dpms_id);
    xcb_dpms_capable_reply_t* capable =
        ext && ext->present ? xcb_dpms_capable_reply(c, xcb_dpms_capable(c), nullptr) : nullptr;
    const bool can = capable && capable->capable;
    std::free(capable);
    if (!can) {
        SystemLog::info("the display has no power saving (DPMS): its displays' sleep is not followed");
        return;
    }
    owner_ = std::move(owner);
    capable_ = true;
}

void X11DisplaySleep::saverChanged(bool on) {
    if (!capable_) return;
    main_.post([this, owner = owner_, on] {
        if (auto held = owner.lock()) saverNow(on);
    });
}

void X11DisplaySleep::saverNow(bool on) {
    saverOn_ = on;
    if (!on || timer_ || stopped_) return;
    timer_ = main_.everyAligned(kPowerPoll, [this, owner = owner_] {
        if (auto held = owner.lock()) poll();
    });
    poll();
}

void X11DisplaySleep::stop() {
    stopped_ = true;
    if (timer_) main_.cancel(timer_);
    timer_ = 0;
}

void X11DisplaySleep::set(Source source, bool asleep) {
    const bool before = this->asleep();
    if (asleep) sources_ |= unsigned(source);
    else sources_ &= ~unsigned(source);
    const bool now = this->asleep();
    if (now != before && changed_) changed_(now);
}

void X11DisplaySleep::poll() {
    if (stopped_ || x_.broken()) return;
    xcb_connection_t* c = x_.raw();
    if (question_) {
        void* answer = nullptr;
        xcb_generic_error_t* error = nullptr;
        // Not come yet: asked again on the next turn, not twice meanwhile.
        if (!xcb_poll_for_reply(c, question_, &answer, &error)) return;
        question_ = 0;
        std::optional<DpmsInfo> info;
        if (answer) info = DpmsInfo::parse(static_cast<const uint8_t*>(answer), 32);
        std::free(answer);
        std::free(error);
        if (auto change = power_.read(info)) set(Source::power, *change);
    }
    // The saver ended and the monitors are on: nothing to ask until it runs again.
    if (!saverOn_ && !(sources_ & unsigned(Source::power))) {
        main_.cancel(timer_);
        timer_ = 0;
        return;
    }
    question_ = xcb_dpms_info(c).sequence;
    x_.flush();
}

}  // namespace vorn::x11
