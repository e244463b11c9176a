/*
 * Checks, tracks, names and stores an agent's statement about its own work. refusal decides from
 * the raw fields whether a statement may be made; the constructor does not call it, so a caller
 * has to ask first. A made declaration is then fed status words through observe, whose sawIdle
 * flag is part of the stored form and so outlives a reload. encoded and decode are a strict pair:
 * decode turns down texts that encoded would not write, such as a null field or a date in another
 * spelling.
 */
#include "VornCore/bridge/AgentDeclaration.h"

#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "VornCore/desk/TileProfileCoding.h"
#include "VornCore/text/IcuRegex.h"

namespace vorn {

using nlohmann::json;

namespace {

// The order must follow the State enum, because word indexes this table with the enum's number and
// stateFromWord casts the index back. A new state needs its entry here and a higher loop bound in
// stateFromWord.
constexpr std::string_view kWords[] = {"ready", "handoff", "next", "blocked", "done"};

// Strips only spaces and tabs; a line break counts as content and stays.
std::string trimmed(std::string_view text) {
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    size_t e = text.find_last_not_of(" \t");
    return std::string(text.substr(b, e - b + 1));
}

// A field of blanks counts as missing, just like an absent one, so `--summary "  "` does not
// satisfy a state that needs a summary.
bool present(const std::optional<std::string>& text) { return text && !trimmed(*text).empty(); }

std::string joined(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

}  // namespace

std::string_view AgentDeclaration::word(State state) { return kWords[static_cast<int>(state)]; }

std::optional<AgentDeclaration::State> AgentDeclaration::stateFromWord(std::string_view word) {
    for (int i = 0; i < 5; ++i)
        if (kWords[i] == word) return static_cast<State>(i);
    return std::nullopt;
}

AgentDeclaration::AgentDeclaration(std::string session, std::int64_t pid, State state,
                                   std::optional<std::string> summary, std::optional<std::string> next,
                                   std::optional<std::string> by, std::optional<std::string> evidence,
                                   std::optional<std::string> looked, Date at)
    : session(std::move(session)), pid(pid), state(state), summary(std::move(summary)), next(std::move(next)),
      by(std::move(by)), evidence(std::move(evidence)), looked(std::move(looked)), at(at) {}

// Works in three steps: the fields the state demands, then the shape of by, then the list form of
// looked. Missing fields are gathered first so that the agent hears of them in one answer: ready
// with only a summary gives "ready needs --by (...), --evidence (...)".
std::optional<std::string> AgentDeclaration::refusal(State state, const std::optional<std::string>& summary,
                                                     const std::optional<std::string>& next,
                                                     const std::optional<std::string>& by,
                                                     const std::optional<std::string>& evidence,
                                                     const std::optional<std::string>& looked) {
    std::vector<std::string> missing;
    auto need = [&](const std::optional<std::string>& field, const char* hint) {
        if (!present(field)) missing.emplace_back(hint);
    };
    switch (state) {
        case State::ready:
            need(summary, "--summary");
            need(by, "--by (the person/authority holding the step)");
            need(evidence, "--evidence (what verified it)");
            break;
        case State::handoff:
            need(by, "--by (the agent/machine that has it)");
            need(summary, "--summary");
            break;
        case State::next: need(next, "--next (ONE step you will take on go)"); break;
        case State::blocked:
            need(by, "--by (who can unblock)");
            need(summary, "--summary");
            break;
        case State::done:
            need(summary, "--summary");
            need(looked, "--looked (where you looked for more work)");
            break;
    }
    if (!missing.empty()) return std::string(word(state)) + " needs " + joined(missing, ", ");
    // Checked for whichever state carries a by, even next and done, which do not demand one.
    // "vorn@mbp" and "can_deploy" match; "waiting for review" fails on its blanks.
    if (present(by)) {
        static const IcuRegex seat("^[A-Za-z0-9_.-]+(@[A-Za-z0-9_.-]+)?$");
        const std::string value = trimmed(*by);
        if (!seat.contains(value))
            return "--by must name a seat (vorn@mbp), an actor (reviewer) or an authority (operator, can_deploy) "
                   "\u2014 not prose: '" +
                   value + "'";
    }
    // looked is known to hold text here, since its absence has already led to a refusal above.
    if (state == State::done) {
        bool any = false;
        std::string piece;
        // The added comma closes the last piece, so "backlog" alone counts as a list of one. A
        // text such as ", ;" passes the presence check but has only blank pieces and is refused.
        for (char c : *looked + ",") {
            if (c == ',' || c == ';') {
                if (!trimmed(piece).empty()) any = true;
                piece.clear();
            } else {
                piece += c;
            }
        }
        if (!any) return std::string("done needs --looked as a list of places (backlog, #vorn, trovel findings)");
    }
    return std::nullopt;
}

// Depends on the order of sightings: busy right after declaring is still the same turn and gives
// true, idle sets the flag, and the next busy gives false. Status words other than these three
// leave the flag alone and keep the declaration.
bool AgentDeclaration::observe(std::string_view status) {
    if (status == "idle" || status == "shell") {
        sawIdle = true;
        return true;
    }
    if (status == "busy") return !sawIdle;
    return true;
}

std::string AgentDeclaration::label() const {
    // The "?" stands in for a missing holder, which can occur because decode does not run refusal
    // on what it reads.
    const std::string whom = by.value_or("?");
    switch (state) {
        case State::ready: return "READY \u2192 " + whom;
        case State::handoff: return "HANDED OFF \u2192 " + whom;
        case State::next: return "NEXT";
        case State::blocked: return "BLOCKED \u2192 " + whom;
        case State::done: return "DONE";
    }
    return {};
}

std::optional<AgentDeclaration> AgentDeclaration::decode(std::string_view data) {
    // With exceptions switched off, malformed JSON comes back as a discarded value, which the next
    // line turns into none.
    json j = json::parse(data, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    auto v = j.find("v");
    auto session = j.find("session");
    auto pid = j.find("pid");
    auto state = j.find("state");
    auto at = j.find("at");
    auto sawIdle = j.find("sawIdle");
    // These six keys are required, and each type is tested before its get, which would throw on a
    // mismatch.
    if (v == j.end() || !v->is_number_integer() || session == j.end() || !session->is_string() || pid == j.end() ||
        !pid->is_number_integer() || state == j.end() || !state->is_string() || at == j.end() || !at->is_string() ||
        sawIdle == j.end() || !sawIdle->is_boolean())
        return std::nullopt;
    auto parsedState = stateFromWord(state->get<std::string>());
    auto seconds = isoToReferenceSeconds(at->get<std::string>());
    // Only a real date in its one written form: 31 February or second 60 would come back as
    // another time than the file says.
    if (!parsedState || !seconds || referenceSecondsToIso(*seconds) != at->get<std::string>()) return std::nullopt;
    // isoToReferenceSeconds counts from the reference date, while fromUnix counts from 1970;
    // adding the offset moves between the two, and encoded subtracts the same one.
    const auto date = IsoDate::fromUnix(static_cast<long long>(*seconds + referenceDateUnixSeconds));
    if (!date) return std::nullopt;
    AgentDeclaration out;
    out.v = v->get<int>();
    out.session = session->get<std::string>();
    out.pid = pid->get<std::int64_t>();
    out.state = *parsedState;
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto f = j.find(key);
        if (f == j.end() || !f->is_string()) return std::nullopt;
        return f->get<std::string>();
    };
    // A key present with another type than text is a document this form does not describe.
    for (const char* key : {"summary", "next", "by", "evidence", "looked"})
        if (auto f = j.find(key); f != j.end() && !f->is_string()) return std::nullopt;
    // None can only mean an absent key from here on, as the loop above has turned away values of
    // other types.
    out.summary = text("summary");
    out.next = text("next");
    out.by = text("by");
    out.evidence = text("evidence");
    out.looked = text("looked");
    out.at = *date;
    out.sawIdle = sawIdle->get<bool>();
    return out;
}

std::optional<std::string> AgentDeclaration::encoded() const {
    json j = json::object();  // nlohmann's object keeps its keys sorted
    j["v"] = v;
    j["session"] = session;
    j["pid"] = pid;
    j["state"] = std::string(word(state));
    // An absent text is left out instead of written as null, because decode refuses a null under
    // these keys.
    if (summary) j["summary"] = *summary;
    if (next) j["next"] = *next;
    if (by) j["by"] = *by;
    if (evidence) j["evidence"] = *evidence;
    if (looked) j["looked"] = *looked;
    // The file holds whole seconds, so 12.9 is written as 12 and a declaration with a fraction
    // does not compare equal after a round trip. floor also rounds down before 1970, where -0.5
    // becomes -1.
    const double unix = std::floor(std::chrono::duration<double>(at.time_since_epoch()).count());
    j["at"] = referenceSecondsToIso(unix - referenceDateUnixSeconds);
    j["sawIdle"] = sawIdle;
    try {
        return j.dump(2);
    } catch (const json::exception&) {
        return std::nullopt;  // a text that is not UTF-8
    }
}

}  // namespace vorn
