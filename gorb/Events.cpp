/*
 * Builds each event as a JSON object and passes it to `write`, the one place here that touches
 * standard output.
 */
#include "gorb/Events.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace gorb::Events {

namespace {

void write(const nlohmann::json& event) {
    // Text the recogniser gives is ASCII, but a context word may not be: never throw on bad UTF-8.
    const std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The compact dump escapes line breaks inside strings, so an event cannot spread over two
    // lines.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Into a pipe stdout is buffered in blocks: without the flush a reader would get events late
    // and in batches.
    std::fflush(stdout);
}

}  // namespace

void open(const std::vector<std::string>& droppedContext) {
    nlohmann::json event{{"event", "open"}};
    // The key is left out when no names were dropped.
    if (!droppedContext.empty()) event["context_trim"] = {{"dropped", droppedContext}};
    write(event);
}

void utterance(const std::string& text, const std::string& endReason) {
    write({{"event", "utterance"}, {"text", text}, {"end_reason", endReason}});
}

void level(double db, bool speech) {
    // Keeps one decimal: -23.456 is scaled to -234.56, rounds to -235 and is written as -23.5.
    write({{"event", "level"}, {"db", std::round(db * 10) / 10}, {"speech", speech}});
}

void warning(const std::string& reason) { write({{"event", "warning"}, {"reason", reason}}); }
void wake(const std::string& phrase) { write({{"event", "wake"}, {"phrase", phrase}}); }
void wakeTimeout() { write({{"event", "wake_timeout"}}); }
void wakeRejected(const std::string& reason) { write({{"event", "wake_rejected"}, {"reason", reason}}); }
void close(const std::string& reason) { write({{"event", "close"}, {"reason", reason}}); }

}  // namespace gorb::Events
