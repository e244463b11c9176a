/*
 * Holds the level arithmetic, sound-key decoding and log texts of a software volume, together with
 * a limiter for rebuilds. The free functions keep no state. Both key steps are whole multiples of
 * the 1/64 grid that quantise rounds to, and volumeKey and data1Of must agree on one bit layout.
 * RebuildLog alone remembers anything, and it takes the time from its caller.
 */
#include "VornCore/instruments/SoftVolumeRules.h"

#include <algorithm>
#include <cmath>

namespace vorn::SoftVolumeRules {

float quantise(float x) {
    float v = std::round(x * 64.0f) / 64.0f;
    // The negated test also catches NaN, which v < 0 would let through.
    if (!(v >= 0)) v = 0;
    if (v > 1) v = 1;
    return v;
}

float gain(float level, bool muted) { return muted ? 0.0f : level * level * level; }

int percent(float level) { return int(std::lround(double(level) * 100.0)); }

std::optional<KeyPress> volumeKey(int type, int subtype, int64_t data1) {
    if (type != 14 || subtype != 8) return std::nullopt;
    // The key code is in bits 16 to 31 and its state in bits 8 to 15, so mute going down is
    // 0x070A00.
    int code = int((uint64_t(data1) >> 16) & 0xFFFF);
    int state = int((uint64_t(data1) >> 8) & 0xFF);
    KeyPress press;
    if (code == 0) press.key = Key::soundUp;
    else if (code == 1) press.key = Key::soundDown;
    else if (code == 7) press.key = Key::mute;
    else return std::nullopt;
    press.down = state == 0x0A;
    return press;
}

int64_t data1Of(Key key, bool down) {
    int code = key == Key::soundUp ? 0 : key == Key::soundDown ? 1 : 7;
    return int64_t(code) << 16 | int64_t(down ? 0x0A : 0x0B) << 8;
}

float keyStep(bool optionAndShift) { return optionAndShift ? 1.0f / 64 : 1.0f / 16; }

std::string holdingLine(const std::string& name, float level, bool muted) {
    return "soft volume: " + name + " has no volume control \u2014 Vorn holds it (" + std::to_string(percent(level)) +
           " %" + (muted ? ", muted" : "") + ")";
}

std::string standingDownLine(const std::string& name) {
    return "soft volume: " + name + " has its own volume \u2014 standing down";
}

RebuildLog::Decision RebuildLog::request(double now) {
    // Expired times go first so that they do not count against the cap. After runs at 0, 10 and
    // 20, a request at 30 is refused with retryAt 60, and at 60 the first entry has just expired.
    // Refusals are not recorded, so asking again does not postpone the retry.
    times_.erase(std::remove_if(times_.begin(), times_.end(), [&](double t) { return !(now - t < rebuildWindow); }),
                 times_.end());
    Decision d;
    if (int(times_.size()) >= rebuildCap) {
        d.retryAt = *std::min_element(times_.begin(), times_.end()) + rebuildWindow;
        return d;
    }
    times_.push_back(now);
    d.run = true;
    return d;
}

}  // namespace vorn::SoftVolumeRules
