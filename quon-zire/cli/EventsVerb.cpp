/*
 * Reads an agent session's numbered event lines from its holder and prints those after a given
 * number, one JSON answer per event. verb_events parses the flags, checks the record's lane,
 * connects, and lets gather_frames collect events until a stop condition or the time limit. The
 * record's own `seq` tells how far the replay must reach before the result counts as complete. The
 * exit code then separates events printed, nothing new after a wait, and a holder that did not
 * answer.
 */
#include "quon-zire/cli/EventsVerb.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "quon-zera/Utf8.h"
#include "quon-zire/common/ArgumentList.h"
#include "quon-zire/cli/ClientSocket.h"
#include "quon-zire/cli/OpExchange.h"
#include "quon-zire/cli/RecordFields.h"
#include "quon-zire/cli/VerbOutcome.h"
#include "quon-zire/cli/VerbSession.h"

namespace quon {
namespace {

using Clock = std::chrono::steady_clock;
// Added to the `--wait` time, so that a call without `--wait` still has 400 ms to receive the
// replay.
constexpr auto kExtraRead = std::chrono::milliseconds(400);
// How long `events` goes on reading a replay that is still arriving when its time is up.
constexpr auto kReplayGrace = std::chrono::seconds(10);
// 31,536,000 s, about 3.2e16 ns, so the conversion to clock ticks in verb_events stays well within
// 64 bits.
constexpr double kLongestWait = 365.0 * 24 * 3600;

bool has_event_after(const std::vector<nlohmann::json>& events, unsigned long long since) {
    for (const auto& event : events)
        if (auto seq = event_seq(event); seq && *seq > since) return true;
    return false;
}

// True while the replay has not yet reached `newest`, the last line the record had numbered.
bool replay_unfinished(const std::vector<nlohmann::json>& events, unsigned long long newest) {
    // Searched from the back, where the highest numbers are expected, so a long replay is not
    // walked through at each check.
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (auto seq = event_seq(*it); seq && *seq >= newest) return false;
    return true;
}

}  // namespace

unsigned long long parse_since(std::optional<std::string_view> text) {
    if (!text) return 0;
    std::string_view digits = *text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return 0;
    unsigned long long value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole word must be the number: "+12" gives 12, while "12x" and a value too big for the
    // type give 0, which selects every event numbered from 1.
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return value;
}

double parse_wait(std::optional<std::string_view> text) {
    if (!text || text->empty()) return 0;
    double value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error == std::errc::result_out_of_range && end == text->data() + text->size())
        return text->front() == '-' ? 0 : kLongestWait;
    // NaN needs its own test because `value <= 0` is false for it. "0.5" passes as 0.5, "5s" fails
    // on the end check.
    if (error != std::errc() || end != text->data() + text->size() || std::isnan(value) || value <= 0) return 0;
    return std::min(value, kLongestWait);
}

std::optional<unsigned long long> event_seq(const nlohmann::json& event) {
    if (!event.is_object()) return std::nullopt;
    auto it = event.find("seq");
    if (it == event.end()) return std::nullopt;
    // nlohmann::json stores a parsed non-negative integer as unsigned; the signed case below
    // covers values built from signed integers in code. A float such as 3.0 has no seq here.
    if (it->is_number_unsigned()) return it->get<unsigned long long>();
    if (it->is_number_integer() && it->get<long long>() >= 0) return static_cast<unsigned long long>(it->get<long long>());
    return std::nullopt;
}

std::vector<nlohmann::json> events_after(const std::vector<nlohmann::json>& events, unsigned long long since) {
    std::vector<nlohmann::json> kept;
    for (const auto& event : events)
        if (auto seq = event_seq(event); seq && *seq > since) kept.push_back(event);
    return kept;
}

void verb_events(const std::vector<std::string>& args) {
    // Works on a copy, from which both flags are taken before the first remaining word is read as
    // the id, so flags may stand before or after it.
    auto rest = args;
    auto since = parse_since(take_flag_value(rest, "--since"));
    auto wait = parse_wait(take_flag_value(rest, "--wait"));
    if (rest.empty()) finish(failure("usage: quon-hold events <id> [--since N] [--wait SECS]", exit_code::usage));
    const std::string& id = rest[0];
    const std::string shown_id = utf8_lossy(id);
    auto record = require_record(id);
    if (field_text(record, "lane").value_or("") != "agent")
        print_json_and_exit({{"error", "not_an_agent_session"}, {"id", shown_id}, {"ok", false}}, exit_code::refused);
    auto fd = connect_session_socket(verb_session_paths(id)->socket);
    if (!fd) print_json_and_exit({{"error", "holder_did_not_answer"}, {"id", shown_id}, {"ok", false}}, exit_code::no_answer);
    // The clock starts once the connection is made: `--wait 2` allows 2.4 s from here.
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait)) + kExtraRead;
    // The record numbers the lines made until it was written; those after `since` are all in the
    // replay, so the replay is read to the end even when it is longer than the time allowed.
    auto newest = static_cast<unsigned long long>(std::max<std::int64_t>(field_integer(record, "seq").value_or(0), 0));
    auto unfinished = [&](const GatheredFrames& gathered) {
        // With `--since 40` and a record at 42, the replay still owes lines until one numbered 42
        // or higher arrives; with the record at 40 it owes nothing, and this is false at once.
        return newest > since && replay_unfinished(gathered.events, newest);
    };
    auto frames = gather_frames(
        *fd, deadline,
        [&](const GatheredFrames& gathered, bool reply) {
            // Without `--wait`, arriving events do not stop the reading. With it, the first new
            // event does, but not in mid-replay: after 40, with the record at 42, event 41 reads
            // on and event 42 stops.
            return reply || (wait > 0 && has_event_after(gathered.events, since) && !unfinished(gathered));
        },
        deadline + kReplayGrace, unfinished);
    ::close(*fd);
    // A replay cut short is an error rather than a shorter list, since the caller could not tell
    // that lines are missing.
    if (unfinished(frames))
        print_json_and_exit({{"error", "holder_did_not_answer"}, {"id", shown_id}, {"ok", false}}, exit_code::no_answer);
    auto kept = events_after(frames.events, since);
    if (kept.empty()) {
        // A holder that never said a word did not serve the session: that is no "nothing new".
        if (!frames.heard)
            print_json_and_exit({{"error", "holder_did_not_answer"}, {"id", shown_id}, {"ok", false}}, exit_code::no_answer);
        // An empty result is a plain success without `--wait`; only a caller who asked to wait
        // gets `nothing_new`.
        std::exit(wait > 0 ? exit_code::nothing_new : exit_code::ok);
    }
    std::string out;
    for (const auto& event : kept) out += machine_answer(event);
    write_all(STDOUT_FILENO, out);
    std::exit(exit_code::ok);
}

}  // namespace quon
