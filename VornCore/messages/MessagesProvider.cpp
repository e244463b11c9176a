/*
 * Turns the JSON text of a messages provider into checked values. Each answer decoder first sends
 * its text through object(), which lets only a JSON object of the right version pass, then picks a
 * top-level list or field and builds values from it, with helpers such as thread() and message()
 * for the elements. A helper returns nothing when a required field is unusable, and its caller
 * then leaves that element out. Stream lines go through eventLine() instead, where a failure is
 * just an absent value. Strings are copied out of the parsed tree, because the tree is a local
 * that dies with the decoder.
 */
#include "VornCore/messages/MessagesProvider.h"

#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/Json.h"

#include <nlohmann/json.hpp>

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace vorn::MessagesProvider {
namespace {

using JsonPick::member;

// The envelope check: a JSON object that carries "v" 1.
Result<Json, DecodeError> object(std::string_view output) {
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // which the next line tests, instead of a throw through the decoders.
    Json parsed = Json::parse(output.begin(), output.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return unexpected(DecodeError::notJSON());
    const Json* v = member(parsed, "v");
    // A version written as "1" or 1.0 is not an integer; like a missing one, it is reported as
    // wrong with no number to show.
    if (parsed.empty() || !v || !(v->is_number_integer() || v->is_number_unsigned()))
        return unexpected(DecodeError::wrongVersion(std::nullopt));
    // Stops an unsigned value that the signed read below could not hold: 2^63 is reported as a
    // wrong version without a number.
    if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return unexpected(DecodeError::wrongVersion(std::nullopt));
    auto carried = v->get<std::int64_t>();
    // The number found travels in the error so that description() can name it: an answer with v 2
    // reads "provider speaks v2, Vorn needs v1".
    if (carried != version) return unexpected(DecodeError::wrongVersion(carried));
    return parsed;
}

// A field read as a number: any JSON number, integer or not; a numeric string is no number.
std::optional<double> num(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

// An integer field read as a number and truncated toward zero. Values beyond the 64-bit range are
// clamped to it; a number that is not finite cannot be stored and rejects its element (Bad).
struct IntegerField {
    // Empty with bad false means the field was missing or no number, and the element decoders go
    // on without it; bad true makes them drop the whole element.
    std::optional<std::int64_t> value;
    bool bad = false;
};
IntegerField integerField(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    if (!v || !v->is_number()) return {};
    if (v->is_number_integer()) return {v->get<std::int64_t>(), false};
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        constexpr auto top = std::uint64_t(std::numeric_limits<std::int64_t>::max());
        return {static_cast<std::int64_t>(std::min(u, top)), false};
    }
    double d = v->get<double>();
    // Tested before the range checks because NaN compares false with both bounds and would reach
    // the cast at the end.
    if (!std::isfinite(d)) return {std::nullopt, true};
    // 3.9 becomes 3 and -3.9 becomes -3. The bounds are then checked on the double itself, since
    // casting an out-of-range double to an integer is undefined behaviour.
    d = std::trunc(d);
    // 2^63 is exactly representable; anything at or above it clamps.
    if (d >= 9223372036854775808.0) return {std::numeric_limits<std::int64_t>::max(), false};
    if (d <= -9223372036854775808.0) return {std::numeric_limits<std::int64_t>::min(), false};
    return {static_cast<std::int64_t>(d), false};
}

// A JSON integer read directly, for "max_text": at least 1, else none.
std::optional<std::int64_t> positiveInteger(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    if (!v) return std::nullopt;
    // The unsigned case comes first because is_number_integer() is also true for unsigned values;
    // in the other order a limit above the signed range would miss the clamp.
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        return u >= 1 ? std::optional<std::int64_t>(static_cast<std::int64_t>(
                            std::min<std::uint64_t>(u, std::uint64_t(std::numeric_limits<std::int64_t>::max()))))
                      : std::nullopt;
    }
    // Negative numbers arrive here and give none. A number with a fraction part, even 500.0,
    // matches neither test and gives none as well.
    if (v->is_number_integer()) {
        auto i = v->get<std::int64_t>();
        return i >= 1 ? std::optional<std::int64_t>(i) : std::nullopt;
    }
    return std::nullopt;
}

// Absent and wrongly typed fields look alike to callers, while an empty string is kept as a value.
std::optional<std::string> optString(const Json& object, std::string_view key) {
    const std::string* s = JsonPick::string(object, key);
    return s ? std::optional<std::string>(*s) : std::nullopt;
}

// A missing field counts as false, so the provider has to state can_reply before a thread may be
// answered.
bool flag(const Json& object, std::string_view key) { return JsonPick::boolean(object, key).value_or(false); }

// The list rule for lists of strings: one element of another type empties the whole field.
std::vector<std::string> stringList(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    std::vector<std::string> out;
    if (!v || !v->is_array()) return out;
    for (const auto& e : *v) {
        // Returning a fresh list drops the strings already gathered: ["a", 1, "b"] gives an empty
        // list, not one with "a".
        if (!e.is_string()) return {};
        out.push_back(e.get<std::string>());
    }
    return out;
}

// Built on stringList(), so one wrong element empties the set too. Duplicates fold into one and
// the provider's order is lost.
std::set<std::string> stringSet(const Json& object, std::string_view key) {
    auto list = stringList(object, key);
    return {list.begin(), list.end()};
}

// The list rule for lists of objects: the array when every element is an object.
const Json* objects(const Json& object, std::string_view key) { return JsonPick::objectList(object, key); }

// Accepts only a path that starts with a slash. Anything else leaves the avatar out but keeps its
// owner, whereas media() drops its whole element over a relative path.
std::optional<std::string> localPath(const Json& object, std::string_view key) {
    const std::string* s = JsonPick::string(object, key);
    if (!s || s->empty() || (*s)[0] != '/') return std::nullopt;
    return *s;
}

// Swaps one byte for another, so the length stays the same; carriage returns are left alone.
std::string withoutLineFeeds(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Source rule: at most 24 characters, each a letter or a number of any script, "-" or "_".
std::optional<std::string> source(const Json& object) {
    const std::string* s = JsonPick::string(object, "source");
    if (!s) return std::nullopt;
    // Checked before splitting, as the cluster and scalar steps below read the text as UTF-8.
    if (!UnicodeText::isValidUtf8(*s)) return std::nullopt;
    auto characters = UnicodeText::graphemeClusters(*s);
    if (characters.size() > 24) return std::nullopt;
    for (std::string_view c : characters) {
        std::size_t i = 0;
        // Only the first scalar of a cluster is judged: an "e" followed by a combining accent
        // passes as a letter and counts once toward the 24.
        char32_t first = UnicodeText::next(c, i);
        if (first != '-' && first != '_' && !u_isUAlphabetic(UChar32(first)) && !UnicodeText::isNumeric(first))
            return std::nullopt;
    }
    return *s;
}

// The five schemes a button may open, checked on the scheme of a string that reads as a link.
std::optional<std::string> buttonURL(const Json& object) {
    const std::string* s = JsonPick::string(object, "url");
    if (!s || s->empty() || !UnicodeText::isValidUtf8(*s)) return std::nullopt;
    // Refuses spaces, control characters and ASCII signs that a URI may not hold unescaped. Bytes
    // from 0x80 up match none of these tests, so a link with non-ASCII letters can pass.
    for (unsigned char c : *s)
        if (c <= 0x20 || c == 0x7F || std::string_view("<>\"\\^`{|}").find(char(c)) != std::string_view::npos)
            return std::nullopt;
    std::size_t colon = s->find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = (*s)[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return std::nullopt;
        // Setting bit 0x20 lowers a letter (H, 0x48, becomes h, 0x68) and leaves digits, plus,
        // minus and dot unchanged, since they already have that bit. The lowered copy serves only
        // the lookup: "HTTPS:" passes, and the link is returned in its own spelling.
        scheme += char(c | 0x20);
    }
    static const std::set<std::string> allowed = {"https", "http", "mailto", "tel", "sms"};
    if (!allowed.count(scheme)) return std::nullopt;
    return *s;
}

// Without a usable name there is no sender at all, even with a good avatar. With one, the colour,
// path and id are checked separately, and a refused one is left empty without affecting the
// others.
std::optional<Sender> sender(const Json& object) {
    const Json* s = JsonPick::object(object, "sender");
    if (!s) return std::nullopt;
    const std::string* name = JsonPick::string(*s, "name");
    if (!name || name->empty()) return std::nullopt;
    Sender out;
    out.name = *name;
    out.avatarColor = member(*s, "avatar_color") ? hexColour(*member(*s, "avatar_color")) : std::nullopt;
    out.avatarPath = localPath(*s, "avatar");
    out.avatarID = member(*s, "avatar_id") ? bytesID(*member(*s, "avatar_id")) : std::nullopt;
    return out;
}

std::optional<Reaction> reaction(const Json& element) {
    const std::string* emoji = JsonPick::string(element, "emoji");
    if (!emoji || !isEmoji(*emoji)) return std::nullopt;
    // isEmoji() is satisfied by a single emoji anywhere in the text, so this limit is what keeps
    // out a sentence that contains one.
    std::size_t characters = UnicodeText::characterCount(*emoji);
    if (characters < 1 || characters > 2) return std::nullopt;
    auto count = integerField(element, "count");
    if (count.bad) return std::nullopt;
    Reaction out;
    out.emoji = *emoji;
    // A missing, zero or negative count becomes 1, so a reaction that is kept stands for at least
    // one person.
    out.count = std::max<std::int64_t>(1, count.value.value_or(1));
    out.mine = flag(element, "mine");
    out.from = stringList(element, "from");
    return out;
}

std::optional<Message> message(const Json& element) {
    const std::string* id = JsonPick::string(element, "id");
    const std::string* dir = JsonPick::string(element, "dir");
    auto ts = num(element, "ts");
    // A message lacking one of these three is dropped, as is one whose dir is neither "in" nor
    // "out". The time is also the sort key of page().
    if (!id || !dir || !ts) return std::nullopt;
    Message out;
    if (*dir == "in") out.dir = Message::Direction::inbound;
    else if (*dir == "out") out.dir = Message::Direction::outbound;
    else return std::nullopt;
    out.id = *id;
    out.ts = *ts;
    if (const std::string* text = JsonPick::string(element, "text")) out.text = *text;
    out.status = optString(element, "status");
    if (const Json* list = objects(element, "media"))
        for (const auto& e : *list)
            if (auto m = media(e)) out.media.push_back(std::move(*m));
    auto count = integerField(element, "media_count");
    if (count.bad) return std::nullopt;
    // Has to follow the media loop, since it uses the number decoded there. A media_count of 3
    // with one usable element stays 3, so elements that media() refused still count; no
    // media_count with two usable elements gives 2. A negative count cannot get through.
    out.mediaCount = std::max<std::int64_t>(count.value.value_or(0), static_cast<std::int64_t>(out.media.size()));
    // An outbound message gets no sender, even if the provider names one.
    if (out.dir == Message::Direction::inbound) out.sender = sender(element);
    if (const Json* list = objects(element, "reactions"))
        for (const auto& e : *list)
            if (auto r = reaction(e)) out.reactions.push_back(std::move(*r));
    if (const Json* reply = JsonPick::object(element, "reply_to")) {
        // A reply without an id is ignored and the message stays; a missing snippet only leaves
        // the reference without one.
        if (const std::string* rid = JsonPick::string(*reply, "id")) {
            ReplyRef ref;
            ref.id = *rid;
            if (auto snippet = optString(*reply, "snippet")) ref.snippet = withoutLineFeeds(std::move(*snippet));
            ref.fromMe = flag(*reply, "from_me");
            out.replyTo = std::move(ref);
        }
    }
    if (const Json* list = objects(element, "buttons")) {
        std::size_t looked = 0;
        for (const auto& e : *list) {
            // Counts the elements looked at, not the buttons kept: if two of the first five have
            // no label, three buttons result and the sixth element is not tried.
            if (looked++ == 5) break;
            if (auto b = button(e)) out.buttons.push_back(std::move(*b));
        }
    }
    return out;
}

std::optional<Thread> thread(const Json& element) {
    const std::string* id = JsonPick::string(element, "id");
    auto lastTS = num(element, "last_ts");
    // last_ts is required because threads() orders the list by it.
    if (!id || !lastTS) return std::nullopt;
    Thread out;
    out.id = *id;
    out.handle = optString(element, "handle");
    const std::string* name = JsonPick::string(element, "name");
    // A missing or empty name falls back to the handle if the thread has one, else to the id.
    out.name = name && !name->empty() ? *name : out.handle ? *out.handle : *id;
    out.lastTS = *lastTS;
    out.lastPreview = optString(element, "last_text_preview");
    out.canReply = flag(element, "can_reply");
    out.isGroup = flag(element, "is_group");
    const std::string* lastDir = JsonPick::string(element, "last_dir");
    out.lastFromMe = lastDir && *lastDir == "out";
    out.avatarPath = localPath(element, "avatar");
    if (const Json* c = member(element, "avatar_color")) out.avatarColor = hexColour(*c);
    if (const Json* a = member(element, "avatar_id")) out.avatarID = bytesID(*a);
    out.source = source(element);
    out.capabilities = stringSet(element, "capabilities");
    out.maxText = positiveInteger(element, "max_text");
    out.members = stringList(element, "members");
    out.isSelf = flag(element, "is_self");
    out.lastStatus = optString(element, "last_status");
    out.hubSeenTS = num(element, "seen_ts");
    return out;
}

// One subscription line with its envelope: a JSON object whose "v" is the integer 1.
std::optional<Json> eventLine(std::string_view line) {
    auto parsed = JsonPick::parseObject(line);
    if (!parsed) return std::nullopt;
    const Json* v = member(*parsed, "v");
    // Unlike object(), this gives no reason for a mismatch, so typing() and event() cannot tell a
    // wrong version from broken JSON.
    if (!v || !v->is_number_integer() || v->get<std::int64_t>() != version) return std::nullopt;
    return parsed;
}

}  // namespace

// Maps by case instead of casting, so a status outside the list, such as 1 or a negative number,
// gives none and not an Exit without a name.
std::optional<Exit> exitFromRaw(std::int32_t raw) {
    switch (raw) {
        case 0: return Exit::ok;
        case 2: return Exit::badInput;
        case 3: return Exit::refused;
        case 4: return Exit::noThread;
        case 5: return Exit::notReady;
        default: return std::nullopt;
    }
}

std::string_view meaning(Exit exit) {
    switch (exit) {
        case Exit::ok: return "ok";
        case Exit::badInput: return "bad input";
        case Exit::refused: return "refused by the provider's policy";
        case Exit::noThread: return "no such thread";
        case Exit::notReady: return "provider not ready";
    }
    // Reached only by a value outside the enumerators. The switch has no default, which lets a
    // compiler warn when a new Exit has no text.
    return "";
}

std::string DecodeError::description() const {
    switch (kind) {
        case Kind::wrongVersion:
            return fmt::format("provider speaks v{}, Vorn needs v{}", carried ? std::to_string(*carried) : "?", version);
        case Kind::missing: return "provider output is missing " + key;
        case Kind::notJSON: return "provider output is not a JSON object";
    }
    return "";
}

std::string_view rawValue(Media::Kind kind) {
    switch (kind) {
        case Media::Kind::image: return "image";
        case Media::Kind::video: return "video";
        case Media::Kind::audio: return "audio";
        case Media::Kind::file: return "file";
    }
    // The same fallback as in media(), where an unknown kind string leaves the kind at file.
    return "file";
}

// Gives back the two words that message() reads from "dir"; the two places have to stay in step.
std::string_view rawValue(Message::Direction dir) { return dir == Message::Direction::inbound ? "in" : "out"; }

std::string_view rawValue(Delivery delivery) {
    switch (delivery) {
        case Delivery::pending: return "pending";
        case Delivery::sent: return "sent";
        case Delivery::delivered: return "delivered";
        case Delivery::read: return "read";
        case Delivery::failed: return "failed";
    }
    return "sent";
}

Result<std::vector<Thread>, DecodeError> threads(std::string_view output) {
    auto root = object(output);
    if (!root) return unexpected(root.error());
    const Json* list = objects(*root, "threads");
    // A missing list fails the answer, while a bad element inside it is only skipped.
    if (!list) return unexpected(DecodeError::missing("threads"));
    std::vector<Thread> out;
    for (const auto& e : *list)
        if (auto t = thread(e)) out.push_back(std::move(*t));
    // The sort is stable, so threads with equal times keep the provider's order.
    std::stable_sort(out.begin(), out.end(), [](const Thread& a, const Thread& b) { return a.lastTS > b.lastTS; });
    return out;
}

// Gives none instead of an error when the envelope is broken or "status" is missing; threads() run
// on the same text reports a broken envelope.
std::optional<Health> health(std::string_view output) {
    auto root = object(output);
    if (!root) return std::nullopt;
    const Json* status = JsonPick::object(*root, "status");
    if (!status) return std::nullopt;
    Health out;
    // The defaults differ on purpose of meaning: a status silent about "healthy" counts as
    // healthy, while a source below has to state it, since flag() reads a missing value as false.
    out.healthy = JsonPick::boolean(*status, "healthy").value_or(true);
    out.reason = optString(*status, "reason");
    out.policy = optString(*status, "policy");
    out.capabilities = stringSet(*status, "capabilities");
    out.maxText = positiveInteger(*status, "max_text");
    if (const Json* list = objects(*status, "sources")) {
        for (const auto& e : *list) {
            const std::string* id = JsonPick::string(e, "id");
            if (!id) continue;
            out.sources.push_back({*id, flag(e, "healthy"), optString(e, "reason")});
        }
    }
    return out;
}

Result<Page, DecodeError> page(std::string_view output) {
    auto root = object(output);
    if (!root) return unexpected(root.error());
    const Json* list = objects(*root, "messages");
    if (!list) return unexpected(DecodeError::missing("messages"));
    Page out;
    for (const auto& e : *list)
        if (auto m = message(e)) out.messages.push_back(std::move(*m));
    // Messages with equal times keep the order in which the provider sent them.
    std::stable_sort(out.messages.begin(), out.messages.end(),
                     [](const Message& a, const Message& b) { return a.ts < b.ts; });
    out.cursor = optString(*root, "cursor");
    return out;
}

Result<std::vector<SearchHit>, DecodeError> searchHits(std::string_view output) {
    auto root = object(output);
    if (!root) return unexpected(root.error());
    const Json* list = objects(*root, "results");
    if (!list) return unexpected(DecodeError::missing("results"));
    std::vector<SearchHit> out;
    for (const auto& e : *list) {
        const std::string* thread = JsonPick::string(e, "thread");
        const std::string* id = JsonPick::string(e, "id");
        auto ts = num(e, "ts");
        // Unlike in message(), dir is not required here: a hit without it counts as not from the
        // user. Hits are not sorted, so the provider's order stands.
        if (!thread || !id || !ts) continue;
        const std::string* dir = JsonPick::string(e, "dir");
        const std::string* snippet = JsonPick::string(e, "snippet");
        out.push_back({*thread, *id, *ts, dir && *dir == "out", withoutLineFeeds(snippet ? *snippet : "")});
    }
    return out;
}

Result<std::string, DecodeError> sendID(std::string_view output) {
    auto root = object(output);
    if (!root) return unexpected(root.error());
    if (const std::string* s = JsonPick::string(*root, "send_id")) return *s;
    // An id sent as a number is accepted too and turned into text: 42 gives "42". A value that is
    // neither a string nor a usable number is reported as missing.
    auto n = integerField(*root, "send_id");
    if (n.value) return std::to_string(*n.value);
    return unexpected(DecodeError::missing("send_id"));
}

// The status word is handed on as given, whatever it says; only its absence is an error.
Result<SendStatus, DecodeError> sendStatus(std::string_view output) {
    auto root = object(output);
    if (!root) return unexpected(root.error());
    const std::string* status = JsonPick::string(*root, "status");
    if (!status) return unexpected(DecodeError::missing("status"));
    return SendStatus{*status, optString(*root, "reason")};
}

std::optional<Typing> typing(std::string_view line) {
    auto parsed = eventLine(line);
    if (!parsed) return std::nullopt;
    const std::string* name = JsonPick::string(*parsed, "event");
    const std::string* thread = JsonPick::string(*parsed, "thread");
    if (!name || *name != "typing" || !thread) return std::nullopt;
    // A typing line without "on" means that typing has started; stopping has to be said with
    // false.
    return Typing{*thread, JsonPick::boolean(*parsed, "on").value_or(true)};
}

// Accepts a line with any event name. A line without a thread still gives an event, with an empty
// thread.
std::optional<Event> event(std::string_view line) {
    auto parsed = eventLine(line);
    if (!parsed) return std::nullopt;
    const std::string* name = JsonPick::string(*parsed, "event");
    if (!name) return std::nullopt;
    const std::string* thread = JsonPick::string(*parsed, "thread");
    return Event{*name, thread ? *thread : ""};
}

// Does not look at the event's name, so a typing line gives its thread here as well. None means
// that the line was no event; an empty string means that the event named no thread.
std::optional<std::string> notification(std::string_view line) {
    auto e = event(line);
    if (!e) return std::nullopt;
    return e->thread;
}

std::optional<Button> button(const Json& element) {
    const std::string* label = JsonPick::string(element, "label");
    if (!label) return std::nullopt;
    // Trimmed before the cut, so leading white space does not use up the 40 characters, and a
    // blank label drops the button. A refused link does not: the button stays, with no url.
    std::string_view trimmed = UnicodeText::trimWhite(*label);
    if (trimmed.empty()) return std::nullopt;
    return Button{std::string(UnicodeText::characterPrefix(trimmed, 40)), buttonURL(element)};
}

std::optional<Media> media(const Json& element) {
    if (!element.is_object()) return std::nullopt;
    Media out;
    const std::string* error = JsonPick::string(element, "error");
    // The first match wins: expired beats an error, and an error beats pending. An element with
    // none of them keeps the default state, ready.
    if (JsonPick::boolean(element, "expired").value_or(false)) out.state.state = Media::State::Case::expired;
    else if (error) out.state = {Media::State::Case::failed, *error};
    else if (JsonPick::boolean(element, "pending").value_or(false)) out.state.state = Media::State::Case::pending;
    if (const std::string* path = JsonPick::string(element, "path")) out.path = *path;
    // An empty path is allowed at this point; a relative one drops the element whatever its state.
    if (!out.path.empty() && out.path[0] != '/') return std::nullopt;
    const Json* id = member(element, "id");
    // Ready media needs something to load, either a path or an id that passes bytesID(). Failed,
    // pending and expired elements are kept without both, so their state can still be shown.
    if (out.state.state == Media::State::Case::ready && out.path.empty() && !(id && bytesID(*id)))
        return std::nullopt;
    // The id is copied as given, without the bytesID() rule. With no id string the path stands in,
    // and an element with neither has an empty id.
    out.id = id && id->is_string() ? id->get<std::string>() : out.path;
    out.name = optString(element, "name");
    const std::string* kind = JsonPick::string(element, "kind");
    if (kind && *kind == "image") out.kind = Media::Kind::image;
    else if (kind && *kind == "video") out.kind = Media::Kind::video;
    else if (kind && *kind == "audio") out.kind = Media::Kind::audio;
    out.mime = optString(element, "mime");
    auto w = integerField(element, "w"), h = integerField(element, "h"), bytes = integerField(element, "bytes");
    // A missing size is fine and stays empty; only a number marked bad drops the element.
    if (w.bad || h.bad || bytes.bad) return std::nullopt;
    out.w = w.value;
    out.h = h.value;
    out.bytes = bytes.value;
    out.durationS = num(element, "duration_s");
    return out;
}

std::optional<std::string> hexColour(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const auto& s = value.get_ref<const std::string&>();
    // Takes a hash and six hex digits in either case, so "#1a2B3c" passes and the short form
    // "#abc" does not. The length is checked first, which keeps the loop below within the string.
    if (s.size() != 7 || s[0] != '#') return std::nullopt;
    for (std::size_t i = 1; i < 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    return s;
}

std::optional<std::string> bytesID(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const auto& s = value.get_ref<const std::string&>();
    // Two dots in a row are refused anywhere, even in "a..b", and so is a leading slash: an
    // accepted id such as "a/b.jpg" cannot be an absolute path or hold a parent-directory step.
    // The length limit is in bytes.
    if (s.empty() || s.size() > 128 || s[0] == '/' || s.find("..") != std::string::npos) return std::nullopt;
    for (unsigned char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                  c == '.' || c == '_' || c == '-';
        if (!ok) return std::nullopt;
    }
    return s;
}

bool isEmoji(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<UChar32>(UnicodeText::next(text, i));
        if (u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION)) return true;
        // Digits, "#" and "*" carry the Emoji property in Unicode too, so without the lower bound
        // a plain "1" would count. The heart U+2764 has no emoji presentation by default and is
        // found by this test.
        if (c > 0xFF && u_hasBinaryProperty(c, UCHAR_EMOJI)) return true;
    }
    return false;
}

}  // namespace vorn::MessagesProvider
