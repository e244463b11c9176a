// The reader of `tollo radar --json`, shape 3. Every field is tested on its own; only a document that
// is no JSON object, of another shape, or without a usable `as_of` or `channels` is refused.
#include <nlohmann/json.hpp>

#include "VornCore/tollo/Tollo.h"
#include "VornCore/transcripts/IsoDate.h"
#include "VornCore/transcripts/Json.h"

namespace vorn::Tollo {

namespace {

using Json = nlohmann::json;

// Stands in for a field that yields no string, so one bad field does not cost the whole record.
std::string text(const Json& object, std::string_view key, std::string fallback) {
    const std::string* s = JsonPick::string(object, key);
    return s ? *s : std::move(fallback);
}

std::optional<std::string> optionalText(const Json& object, std::string_view key) {
    const std::string* s = JsonPick::string(object, key);
    return s ? std::optional<std::string>(*s) : std::nullopt;
}

// The tool writes true and false, and some of its versions 0 and 1.
std::optional<bool> flag(const Json& object, std::string_view key) {
    const Json* v = JsonPick::member(object, key);
    if (!v) return std::nullopt;
    if (v->is_boolean()) return v->get<bool>();
    // A number such as 2 counts as no answer rather than as true; the callers here then take
    // false.
    if (auto n = JsonPick::integral(*v); n && (*n == 0 || *n == 1)) return *n == 1;
    return std::nullopt;
}

// A list of text only when every element is text.
std::optional<std::vector<std::string>> texts(const Json& object, std::string_view key) {
    const Json* v = JsonPick::member(object, key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& e : *v) {
        // One wrong element discards the whole list: ["a", 3] gives none, not ["a"]. For
        // `unknown_channels` this makes radar() derive the names from the channels instead.
        if (!e.is_string()) return std::nullopt;
        out.push_back(e.get<std::string>());
    }
    return out;
}

// Drops just the entries whose reader returns none and keeps the rest in document order. An absent
// list and an empty one both end as an empty vector, so a caller that must tell them apart has to
// test for the list first, as radar() does for actors and satellites.
template <class T, class Read>
std::vector<T> records(const Json& object, std::string_view key, Read read) {
    std::vector<T> out;
    if (const Json* list = JsonPick::objectList(object, key))
        for (const auto& e : *list)
            if (auto r = read(e)) out.push_back(std::move(*r));
    return out;
}

// The "?" given for an unreadable state is not "held", so such a listener counts as deaf.
std::optional<Listener> listener(const Json& e) {
    return Listener{text(e, "actor", "?"), text(e, "claim_id", ""), text(e, "state", "?"),
                    JsonPick::integral(e, "age_s"), JsonPick::integral(e, "ttl_s")};
}

std::optional<Claim> claim(const Json& e) {
    return Claim{text(e, "claim_id", "?"), text(e, "holder", "?"), text(e, "state", "?"), optionalText(e, "note")};
}

std::optional<Decision> decision(const Json& e) {
    // The nonce is the one required field. It also serves as the title when none is given, so the
    // entry never lacks a text for want of that field.
    const std::string* nonce = JsonPick::string(e, "nonce");
    if (!nonce) return std::nullopt;
    return Decision{*nonce, text(e, "title", *nonce), optionalText(e, "authority"),
                    texts(e, "choices").value_or(std::vector<std::string>{}),
                    flag(e, "escalated_to_caller").value_or(false)};
}

std::optional<Request> request(const Json& e) {
    return Request{text(e, "req_id", "?"), text(e, "title", ""), JsonPick::integral(e, "seconders").value_or(0)};
}

std::optional<Envelope> envelope(const Json& e) {
    // Without a number the entry is dropped, because the click action of its row names the
    // envelope by channel and number.
    auto seq = JsonPick::integral(e, "seq");
    if (!seq) return std::nullopt;
    return Envelope{*seq, text(e, "kind", ""), text(e, "actor", "?"), text(e, "title", "")};
}

std::optional<SeatStatus> seatStatus(const Json& e) {
    return SeatStatus{text(e, "actor", "?"),          text(e, "state", "?"),         optionalText(e, "on"),
                      JsonPick::integral(e, "age_s"), JsonPick::integral(e, "ttl_s"), flag(e, "stalled").value_or(false)};
}

std::optional<Channel> channel(const Json& e) {
    // A channel without a name is dropped, since lookups and row actions go by name.
    const std::string* name = JsonPick::string(e, "channel");
    if (!name) return std::nullopt;
    Channel c;
    c.name = *name;
    const std::string* status = JsonPick::string(e, "status");
    // Only the exact text "ok" makes a channel known. A missing or different status counts as
    // unanswered, so silence is not taken for calm.
    c.known = status && *status == "ok";
    c.error = optionalText(e, "error");
    c.lastSeq = JsonPick::integral(e, "last_seq");
    c.lastAt = date(JsonPick::member(e, "last_ts"));
    // The lists are read whatever the status says. For an unknown channel attention() ignores
    // them, but held(), deaf() and requests() still count what they hold.
    c.listeners = records<Listener>(e, "listeners", listener);
    c.claims = records<Claim>(e, "claims", claim);
    c.decisions = records<Decision>(e, "decisions_pending", decision);
    c.requests = records<Request>(e, "requests_open", request);
    c.recent = records<Envelope>(e, "recent", envelope);
    c.seats = records<SeatStatus>(e, "seat_status", seatStatus);
    return c;
}

std::optional<Actor> actor(const Json& e) {
    return Actor{text(e, "id", "?"), text(e, "kind", "agent"), texts(e, "authorities").value_or(std::vector<std::string>{})};
}

// An unreadable time leaves lastSeen empty but keeps the satellite, so the header's number still
// includes it.
std::optional<Satellite> satellite(const Json& e) {
    return Satellite{text(e, "id", "?"), text(e, "host", ""), date(JsonPick::member(e, "last_seen_at")),
                     text(e, "client_version", "")};
}

}  // namespace

std::optional<double> date(const nlohmann::json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    auto parsed = IsoDate::parse(value->get_ref<const std::string&>());
    if (!parsed) return std::nullopt;
    // Counting in double seconds keeps whatever fraction the parser delivers; a whole-second
    // duration would cut it off.
    return std::chrono::duration<double>(parsed->time_since_epoch()).count();
}

// The checks run from the outside in, and the first that fails decides the refusal. The shape is
// tested before any other field, so a document of another shape is reported as such and not as one
// with missing fields.
std::variant<Snapshot, Refusal> radar(std::string_view bytes) {
    // The last argument turns exceptions off: broken text comes back as a discarded value, which
    // the next line refuses as notJSON.
    Json doc = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return Refusal{};
    auto shapeNumber = JsonPick::integral(doc, "shape_version");
    // A missing number is refused as well; shapeNumber then stays empty and the user's line shows
    // "?".
    if (!shapeNumber || *shapeNumber != shape) return Refusal{Refusal::Kind::shape, shapeNumber, ""};
    auto asOf = date(JsonPick::member(doc, "as_of"));
    if (!asOf) return Refusal{Refusal::Kind::malformed, std::nullopt, "as_of"};
    const Json* channels = JsonPick::objectList(doc, "channels");
    if (!channels) return Refusal{Refusal::Kind::malformed, std::nullopt, "channels"};

    // Static, so the pointer below stays valid. With the empty object the ordinary defaults apply:
    // the id becomes "unknown" and the authorities an empty list.
    static const Json empty = Json::object();
    const Json* identity = JsonPick::object(doc, "identity");
    if (!identity) identity = &empty;

    Snapshot s;
    s.asOf = *asOf;
    for (const auto& e : *channels)
        if (auto c = channel(e)) s.channels.push_back(std::move(*c));
    // Without a list the field stays unset instead of becoming empty, which lets the header say
    // "SATELLITES UNKNOWN" rather than "0 SATELLITES".
    if (JsonPick::objectList(doc, "actors")) s.actors = records<Actor>(doc, "actors", actor);
    if (JsonPick::objectList(doc, "satellites")) s.satellites = records<Satellite>(doc, "satellites", satellite);
    s.identity = text(*identity, "id", "unknown");
    s.authorities = texts(*identity, "authorities").value_or(std::vector<std::string>{});
    // A given count wins even when it differs from the channels' own sum. The sum is only the
    // fallback, so channels with 2 and 1 give 3, and it needs s.channels filled first.
    if (auto given = JsonPick::integral(doc, "attention_count")) {
        s.attentionCount = *given;
    } else {
        for (const auto& c : s.channels) s.attentionCount += c.attention();
    }
    // A readable list is taken as it stands, even when empty. It drives the "?" and the amber
    // colours, while blackout() looks at each channel's own known flag.
    if (auto given = texts(doc, "unknown_channels")) {
        s.unknownChannels = std::move(*given);
    } else {
        for (const auto& c : s.channels)
            if (!c.known) s.unknownChannels.push_back(c.name);
    }
    return s;
}

}  // namespace vorn::Tollo
