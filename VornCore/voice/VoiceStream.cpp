/*
 * Reads the event lines of a voice tool and gathers one listening run. A line goes through parse,
 * and the resulting event through feed, which keeps the utterances and the close reason; text then
 * joins what was heard. The remaining functions are static and touch no run state: they judge the
 * process exit, look up options in the help text and build the context hint.
 */
#include "VornCore/voice/VoiceStream.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "VornCore/text/UnicodeText.h"

namespace vorn {

using Json = nlohmann::json;
namespace U = UnicodeText;

namespace {

std::string stringOr(const Json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A pointer, so that a value of 0 stays distinct from a missing one.
const Json* numberAt(const Json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_number() ? &*found : nullptr;
}

std::string_view trimBlanksTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<VoiceStream::Event> VoiceStream::parse(std::string_view line) {
    if (!U::isValidUtf8(line)) return std::nullopt;
    const Json object = Json::parse(line.begin(), line.end(), nullptr, false);
    // Also catches malformed JSON, since a discarded parse result is no object.
    if (!object.is_object()) return std::nullopt;
    auto name = object.find("event");
    if (name == object.end() || !name->is_string()) return std::nullopt;
    const std::string& kind = name->get_ref<const std::string&>();
    Event e;
    using C = Event::Case;
    if (kind == "open") {
        e.kind = C::open;
        auto trim = object.find("context_trim");
        if (trim != object.end() && trim->is_object()) {
            auto dropped = trim->find("dropped");
            // All or nothing: a single entry that is no string leaves the list empty, while the
            // open event is still reported.
            if (dropped != trim->end() && dropped->is_array() &&
                std::all_of(dropped->begin(), dropped->end(), [](const Json& w) { return w.is_string(); }))
                for (const auto& w : *dropped) e.contextDropped.push_back(w.get<std::string>());
        }
    } else if (kind == "utterance") {
        e.kind = C::utterance;
        e.text = std::string(U::trimWhite(stringOr(object, "text")));
        e.endReason = stringOr(object, "end_reason");
    } else if (kind == "level") {
        e.kind = C::level;
        auto speech = object.find("speech");
        e.speech = speech != object.end() && speech->is_boolean() && speech->get<bool>();
        if (const Json* db = numberAt(object, "db")) {
            // Maps -60…0 dB onto 0…1, so -45 gives 15 / 60 = 0.25 and -80 is clamped to 0. When
            // both measures are present, db wins over rms.
            double v = (db->get<double>() + 60) / 60;
            e.level = std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
        } else if (const Json* rms = numberAt(object, "rms")) {
            // An rms of 0.1 gives 0.4; from 0.25 upwards the level is full.
            double v = rms->get<double>() * 4;
            e.level = std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
        } else {
            // A level event without either measure is no event at all, even if it carries the
            // speech flag.
            return std::nullopt;
        }
    } else if (kind == "warning") {
        e.kind = C::warning;
        e.text = stringOr(object, "reason");
    } else if (kind == "wake") {
        e.kind = C::wake;
        e.text = stringOr(object, "phrase");
    } else if (kind == "wake_timeout") {
        e.kind = C::wakeTimeout;
    } else if (kind == "wake_rejected") {
        e.kind = C::wakeRejected;
        e.text = stringOr(object, "reason");
    } else if (kind == "close") {
        e.kind = C::close;
        e.text = stringOr(object, "reason");
    } else {
        return std::nullopt;
    }
    return e;
}

void VoiceStream::feed(const Event& event) {
    // A close without a reason stores an empty string, so `closed` still shows that the run ended;
    // a later close replaces it. Empty utterances are dropped, which keeps doubled blanks out of
    // the joined text. Other events change nothing.
    if (event.kind == Event::Case::close) closed = event.text;
    else if (event.kind == Event::Case::utterance && !event.text.empty()) parts.push_back(event.text);
}

std::string VoiceStream::text() const {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += ' ';
        out += p;
    }
    return out;
}

std::optional<std::string> VoiceStream::trouble(const std::optional<std::string>& reason, int32_t exitCode) {
    // A blocked microphone is tested first, so that reason is reported even when the process exits
    // with 0.
    if (exitCode == 77 || (reason && *reason == "mic_blocked")) return "mic_blocked";
    if (exitCode == 0 || exitCode == 2 || exitCode == 15) return std::nullopt;
    return "failed(" + std::to_string(exitCode) + ")";
}

VoiceStream::Capabilities VoiceStream::capabilities(std::string_view help) {
    auto has = [&](std::string_view word) { return help.find(word) != std::string_view::npos; };
    return {has("--stream"), has("--levels"), has("--wake")};
}

std::string VoiceStream::contextLine(const std::vector<std::string>& names, const std::vector<std::string>& extra,
                                     std::size_t maxChars) {
    std::set<std::string> seen;
    std::string line;
    std::size_t chars = 0;
    // False means only that the word does not fit. Empty words and duplicates return true, so the
    // loops carry on past them.
    auto take = [&](const std::string& raw) {
        const std::string_view word = trimBlanksTabs(raw);
        if (word.empty()) return true;
        const std::string lower = U::lower(word);
        if (seen.count(lower)) return true;
        // Counts characters, not bytes, plus 2 for the separator. With a limit of 10, "Anna" takes
        // 4 and "Bob" brings it to 9; "Cy" would make 13, so the line ends as "Anna, Bob".
        const std::size_t more = U::characterCount(word) + (line.empty() ? 0 : 2);
        if (chars + more > maxChars) return false;
        seen.insert(lower);
        if (!line.empty()) line += ", ";
        line += word;
        chars += more;
        return true;
    };
    for (const auto& n : names)
        if (!take(n)) return line;
    for (const auto& w : extra)
        if (!take(w)) return line;
    return line;
}

}  // namespace vorn
