#pragma once
// The trackpad gesture probe's texts: the names of the gesture event kinds, the masks of its two
// channels, the line of one event, the finger-count line, the line of an event's unusual private
// fields and the closing summary.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorn::GestureLines {

// "rotate", "beginGesture", "endGesture", "gesture", "magnify", "swipe", "smartMagnify",
// "quickLook", "pressure", "type38", else "type<n>".
std::string kindName(int type);
// 1 << n for the nine kinds the global monitor hears (18–20, 29–34).
std::uint64_t monitorMask();
// The monitor's kinds and 38, which only the tap sees.
std::uint64_t tapMask();

// What a gesture event carries for its line.
struct Gesture {
    int type = 0;
    double dx = 0, dy = 0;
    int phase = 0;
    std::vector<int> touchPhases;  // every touch's phase bits
    std::int64_t window = 0;
};
// Touches in the touching phases (began, moved, stationary).
int down(const Gesture& g);
// "<source> <name>[ dx=… dy=… phase=…][ touches=<n>] window=<w>".
std::string line(const std::string& source, const Gesture& g);
// Whether the event's kind reports touches and finger changes (gesture, beginGesture, swipe).
bool countsFingers(int type);
// "fingers <old>→<new> phases=<p,…>": the touches' phases as texts, sorted as texts.
std::string fingersLine(int before, int now, const std::vector<int>& touchPhases);

// One private field as the event holds it.
struct Field {
    int number = 0;
    std::int64_t integer = 0;
    double real = 0;
};
// "raw type=<t> <n>=<v> …" for the fields 100…140 that are not zero, or none when no field is set
// or the only ones set are 101 and 107.
std::optional<std::string> rawLine(int rawType, const std::vector<Field>& fields);
// Raw lines a probe logs at most.
inline constexpr int maxRawLines = 60;

// "probe done — nothing arrived" or "probe done — <key>=<count> …" in key order.
std::string summary(const std::map<std::string, int>& seen);

}  // namespace vorn::GestureLines
