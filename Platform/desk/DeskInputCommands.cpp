/*
 * Turns JSON requests into the Core Graphics events that a mouse, trackpad or keyboard would give,
 * and posts them to the window system. The pointer and key commands both start by reading the
 * modifier list, then check their own fields and post the events in the order a real device would.
 * Success answers an empty object and a refused request an error text. No state is kept between
 * requests: held buttons and modifiers are read from the window system.
 */
#include "Platform/desk/DeskInputCommands.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "Platform/desk/KeyNames.h"
#include "Platform/desk/SystemDefinedEvent.h"
#include "Platform/desk/WindowSystem.h"

namespace vorn::DeskInputCommands {

namespace {

using nlohmann::json;
using Answer = Result<json, std::string>;

// A missing point and a malformed one give the same empty result. Scrolling then falls back to the
// pointer's location, while the other commands report an error.
std::optional<CGPoint> point(const json& req, const char* key) {
    if (!req.contains(key)) return std::nullopt;
    const json& v = req[key];
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return std::nullopt;
    return CGPoint{v[0].get<double>(), v[1].get<double>()};
}

}  // namespace

// No list means no modifiers. A single unknown entry fails the whole request, so an event is not
// posted with only some of its modifiers.
Result<uint64_t, std::string> flags(const json& req) {
    CGEventFlags f = 0;
    if (!req.contains("modifiers")) return f;
    if (!req["modifiers"].is_array()) return unexpected(std::string("modifiers must be a list"));
    for (auto& m : req["modifiers"]) {
        auto mod = m.is_string() ? KeyNames::modifier(m.get<std::string>()) : std::nullopt;
        if (!mod) return unexpected("unknown modifier " + m.dump());
        f |= mod->flag;
    }
    return f;
}

// Handles scroll, mouse and click by name, and any other command as a drag. Fields are checked
// before the first event is posted, so a refused request does not leave a button held down.
Answer pointer(WindowSystem& desk_, const std::string& cmd, const json& req) {
    auto f = flags(req);
    if (!f) return unexpected(f.error());
    auto post = [&](CGEventType type, CGPoint p, CGMouseButton button) {
        auto e = CGEventCreateMouseEvent(type, p, button);
        e->flags = *f;
        desk_.post(e);
    };
    if (cmd == "scroll") {
        auto e = CGEventCreateScrollWheelEvent(req.value("dy", 0), req.value("dx", 0));
        e->location = point(req, "at").value_or(desk_.mouseLocation());
        // A trackpad gesture: the finger phase and the momentum phase after it, by name.
        const auto phaseOf = [&](const char* key) -> std::optional<int64_t> {
            // Zero means that no phase was given, and an empty result means that the name is
            // unknown. The two must stay apart, because only the second is an error.
            if (!req.contains(key)) return int64_t(0);
            if (!req[key].is_string()) return std::nullopt;
            const std::string name = req[key].get<std::string>();
            for (const auto& [n, bit] : {std::pair{"began", 1}, {"stationary", 2}, {"changed", 4}, {"ended", 8},
                                        {"cancelled", 16}, {"mayBegin", 32}})
                if (name == n) return int64_t(bit);
            return std::nullopt;
        };
        const auto phase = phaseOf("phase");
        const auto momentum = phaseOf("momentum");
        if (!phase || !momentum)
            return unexpected(std::string("phase and momentum must be began, stationary, changed, ended, cancelled or mayBegin"));
        // A plain wheel scroll leaves the phase fields alone. Either phase makes the event a
        // continuous one, as a trackpad sends it.
        if (*phase || *momentum) {
            CGEventSetIntegerValueField(e, kCGScrollWheelEventScrollPhase, *phase);
            CGEventSetIntegerValueField(e, kCGScrollWheelEventMomentumPhase, *momentum);
            CGEventSetIntegerValueField(e, kCGScrollWheelEventIsContinuous, 1);
        }
        if (req.value("inverted", false)) CGEventSetIntegerValueField(e, kVornScrollWheelEventInvertedFromDevice, 1);
        e->flags = *f;
        desk_.post(e);
        return json::object();
    }
    if (cmd == "mouse") {
        auto to = point(req, "to");
        if (!to) return unexpected(std::string("to must be [x, y]"));
        // With the left button held, movement is a drag and not a plain move, so the current
        // button state chooses the event type.
        bool dragging = desk_.buttonState(kCGMouseButtonLeft);
        post(dragging ? kCGEventLeftMouseDragged : kCGEventMouseMoved, *to, kCGMouseButtonLeft);
        return json::object();
    }
    std::string button = req.value("button", std::string("left"));
    if (button != "left" && button != "right") return unexpected(std::string("button must be left or right"));
    bool left = button == "left";
    if (cmd == "click") {
        auto at = point(req, "at");
        if (!at) return unexpected(std::string("at must be [x, y]"));
        // The pointer is moved first, so that it is already at the point when the button goes
        // down.
        post(kCGEventMouseMoved, *at, kCGMouseButtonLeft);
        post(left ? kCGEventLeftMouseDown : kCGEventRightMouseDown, *at, left ? kCGMouseButtonLeft : kCGMouseButtonRight);
        post(left ? kCGEventLeftMouseUp : kCGEventRightMouseUp, *at, left ? kCGMouseButtonLeft : kCGMouseButtonRight);
        return json::object();
    }
    // drag: press at "from", move in steps, release at "to".
    auto from = point(req, "from");
    auto to = point(req, "to");
    if (!from || !to) return unexpected(std::string("from and to must be [x, y]"));
    // A request for 0 steps becomes 1, so that at least one drag event comes between press and
    // release.
    int steps = std::clamp(req.value("steps", 10), 1, 1000);
    post(kCGEventMouseMoved, *from, kCGMouseButtonLeft);
    post(left ? kCGEventLeftMouseDown : kCGEventRightMouseDown, *from, left ? kCGMouseButtonLeft : kCGMouseButtonRight);
    for (int i = 1; i <= steps; ++i) {
        // From x 0 to 100 in 4 steps the drags fall at 25, 50, 75 and 100. The last one is at
        // `to`, where the button is then released.
        CGPoint p{from->x + (to->x - from->x) * i / steps, from->y + (to->y - from->y) * i / steps};
        post(left ? kCGEventLeftMouseDragged : kCGEventRightMouseDragged, p, left ? kCGMouseButtonLeft : kCGMouseButtonRight);
    }
    post(left ? kCGEventLeftMouseUp : kCGEventRightMouseUp, *to, left ? kCGMouseButtonLeft : kCGMouseButtonRight);
    return json::object();
}

Answer key(WindowSystem& desk_, const std::string& cmd, const json& req) {
    auto f = flags(req);
    if (!f) return unexpected(f.error());
    // The sound keys are no key codes: they come as system-defined events (auxiliary buttons).
    if (cmd == "key" && req.contains("key") && req["key"].is_string()) {
        static const std::map<std::string, int> sound = {{"volume-up", 0}, {"volume-down", 1}, {"mute", 7}};
        auto found = sound.find(req["key"].get<std::string>());
        if (found != sound.end()) {
            std::string phase = req.value("phase", std::string("press"));
            if (phase != "press" && phase != "down" && phase != "up")
                return unexpected(std::string("phase must be press, down or up"));
            for (bool down : {true, false}) {
                // A press sends down and then up; the other two phases send only their own half.
                if ((down && phase == "up") || (!down && phase == "down")) continue;
                // The key number goes in the bits from 16 up and the down or up state in the byte
                // below. Mute, number 7, gives 0x70A00 for down and 0x70B00 for up.
                int64_t data1 = int64_t(found->second) << 16 | int64_t(down ? 0x0A : 0x0B) << 8;
                desk_.post(CGEventCreateSystemDefined(NSEventSubtypeAuxiliaryControlButtons, data1, *f));
            }
            return json::object();
        }
    }
    std::optional<CGKeyCode> code;
    if (req.contains("key")) {
        // A key may be given as a raw code or by name. A negative number is neither and is
        // reported as unknown.
        if (req["key"].is_number_unsigned()) code = req["key"].get<CGKeyCode>();
        else if (req["key"].is_string()) code = KeyNames::keyCode(req["key"].get<std::string>());
        if (!code) return unexpected("unknown key " + req["key"].dump());
    }
    auto flagsChanged = [&](CGEventFlags to, CGKeyCode keyCode) {
        auto e = CGEventCreate(kCGEventFlagsChanged);
        e->flags = to;
        CGEventSetIntegerValueField(e, kCGKeyboardEventKeycode, keyCode);
        desk_.post(e);
    };
    // The key is optional here and its code defaults to 0. The new modifiers stay in force, since
    // nothing restores them afterwards.
    if (cmd == "flags") {
        // A modifier change alone, as pressing or releasing a modifier key gives it.
        flagsChanged(*f, code.value_or(0));
        return json::object();
    }
    if (!code) return unexpected(std::string("key is missing"));
    std::string phase = req.value("phase", std::string("press"));
    if (phase != "press" && phase != "down" && phase != "up")
        return unexpected(std::string("phase must be press, down or up"));
    // The modifiers are brought to the requested state before the key event. With none held,
    // pressing a key with one modifier posts four events: flags changed, key down, key up, flags
    // changed back.
    CGEventFlags before = desk_.flagsState();
    if (*f != before) flagsChanged(*f, 0);
    if (phase != "up") {
        auto down = CGEventCreateKeyboardEvent(*code, true);
        down->flags = *f;
        desk_.post(down);
    }
    if (phase != "down") {
        auto up = CGEventCreateKeyboardEvent(*code, false);
        up->flags = *f;
        desk_.post(up);
    }
    // Only a full press restores the earlier modifiers. After "down" they stay as requested, so
    // that the key remains held together with them until a later "up".
    if (phase == "press" && *f != before) flagsChanged(before, 0);
    return json::object();
}

}  // namespace vorn::DeskInputCommands
