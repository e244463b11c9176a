#pragma once
// The rules of the software output volume that do not touch a device: how a level is stored, the
// gain law, the volume keys, the texts it logs and answers, and the limit on rebuilds of the audio
// path as a function of time.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn::SoftVolumeRules {

// Device notifications are gathered this long before one evaluation.
inline constexpr double debounceSeconds = 0.5;
// A held device that comes back is rebuilt this long after its adoption.
inline constexpr double cameBackDelay = 5;
// A format change within this many seconds of a build is the build's own echo.
inline constexpr double formatQuietSeconds = 3;
inline constexpr double formatRebuildDelay = 1;
// Rebuilds allowed in any window of this many seconds.
inline constexpr int rebuildCap = 3;
inline constexpr double rebuildWindow = 60;

// x × 64 rounded half away from zero, over 64, then kept within 0 … 1 (not a number gives 0).
float quantise(float x);
// 0 when muted, else level³ (a cubic taper).
float gain(float level, bool muted);
// level × 100, rounded half away from zero.
int percent(float level);

enum class Key { soundUp, soundDown, mute };
struct KeyPress {
    Key key = Key::soundUp;
    bool down = false;  // key state 0x0A (repeats are downs too); anything else is an up
};
// A system-defined event of subtype 8 carrying one of the three sound keys in `data1`; nothing for
// every other event (brightness keys, other subtypes), which passes on to the system.
std::optional<KeyPress> volumeKey(int type, int subtype, int64_t data1);
// The system-defined event's data1 for a key and its state (what the desk posts).
int64_t data1Of(Key key, bool down);
// 1/64 with Option and Shift held, else 1/16.
float keyStep(bool optionAndShift);

// "soft volume: <name> has no volume control — Vorn holds it (<p> %)", with ", muted" when muted.
std::string holdingLine(const std::string& name, float level, bool muted);
std::string standingDownLine(const std::string& name);

// The times of recent rebuilds and what a new request gets.
class RebuildLog {
public:
    struct Decision {
        bool run = false;             // rebuild now (the time is recorded)
        std::optional<double> retryAt;  // refused: when the window next has room
    };
    Decision request(double now);
    const std::vector<double>& times() const { return times_; }

private:
    std::vector<double> times_;
};

}  // namespace vorn::SoftVolumeRules
