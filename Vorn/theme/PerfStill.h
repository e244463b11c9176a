#pragma once
// The animation governor. Every repeating layer animation costs the window server time, so once a
// second the governor decides whether the desk should settle (by the motion level and the time
// since the last visible change) and, when it should, pauses every looping layer of the visible
// windows where it stands. A wake resumes them from the same frame. On top of that: a hard freeze
// of whole windows (`setStill`), a hold for the audio spectrum alone, and the probes the `perf`
// command drives (census, solo, frame-rate caps, beat lamp). Main thread only.
#include <functional>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/theme/MotionLevel.h"

namespace vorn {

class Layer;
class Window;

namespace PerfStill {

// Flags other parts read before they animate.
MotionLevel level();
bool still();
bool spectrumZire();
bool keepSteppers();
void setKeepSteppers(bool keep);
// Animation keys of attention animations: paused at their rest state (time offset 0).
std::set<std::string>& attentionKeys();

// Once at launch: the level in force and the 1 s governor timer. Later calls only set the level.
void start(MotionLevel level);
// A configuration change, a menu item or `perf motion`: logs and wakes when the level changes.
void setLevel(MotionLevel level);
// Something visible changed: the settle clock starts again and paused loops resume.
void wake(const std::string& reason);
// The hard freeze; `only` filters windows by name ("a,b" freezes those, "!a" all others), and
// "spectrum" with still on holds the audio spectrum alone.
void setStill(bool still, const std::optional<std::string>& only);
// One governor step (the timer calls it every second).
void tick();
// True once the desk settled since the last wake.
bool settled();
// Whole seconds since the last wake.
double sinceWake();

// Probes.
nlohmann::json status();
nlohmann::json solo(const std::optional<std::string>& key);
int capLoops(std::optional<float> fps, const std::optional<std::string>& only);
void beat(std::optional<double> hz);

// Answers for the census from the console's audio spectrum; false until the console provides them.
struct SpectrumFlags {
    std::function<bool()> hearing;
    std::function<bool()> on;
};
void setSpectrumFlags(SpectrumFlags flags);

// A window's name for the probes: its title, else its class name.
std::string windowName(const Window& window);
// The layer a window's animations hang from: its content view's superview's, else its content view's.
Layer* rootLayer(const Window& window);

// Back to the state before start (no timer, level medium, nothing paused).
void resetForTesting();

}  // namespace PerfStill
}  // namespace vorn
