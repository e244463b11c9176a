#pragma once
// The speech-level bus: the voice input (`mic`) and the system output (`output`) each report a
// level from 0 to 1; the maximum is published as `level`, and every watcher hears it when it
// changes. Main thread only.
#include <functional>

namespace vorn::VoiceLevel {

enum class Source { mic = 0, output = 1 };

// Stores the source's level (clamped to 0…1; not a number reads 1) and tells the watchers, in
// the order they registered, when the maximum changes.
void set(double value, Source source);
// Registers the owner's sink, replacing an earlier one of the same owner; not called now.
void watch(const void* owner, std::function<void(double)> sink);
void unwatch(const void* owner);
double level();
double level(Source source);

// Back to silence with no watchers (tests).
void resetForTesting();

}  // namespace vorn::VoiceLevel
