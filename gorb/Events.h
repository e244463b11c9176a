#pragma once
// The event lines the tool writes on standard output: one JSON object per line, flushed at once,
// the key "event" naming the kind.
#include <string>
#include <vector>

namespace gorb::Events {

void open(const std::vector<std::string>& droppedContext);
void utterance(const std::string& text, const std::string& endReason);
void level(double db, bool speech);
void warning(const std::string& reason);
void wake(const std::string& phrase);
void wakeTimeout();
void wakeRejected(const std::string& reason);
void close(const std::string& reason);

}  // namespace gorb::Events
