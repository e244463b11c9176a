/*
 * Turns the record of hand-offs and partner sessions into JSON and back, and tells which hands
 * still wait and which entries have outlived their idea. Decoding climbs from small typed member
 * readers to hands and then entries, and a failure at one level voids the level above it, up to
 * the entry. Encoding floors times to whole seconds because decoding reads them with strictDate,
 * which refuses fractions. A sidecar holding finer times therefore does not compare equal to
 * itself after a round trip.
 */
#include "VornCore/ideas/IdeaSidecar.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "VornCore/ideas/IdeaStamps.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {
namespace {

using nlohmann::json;

std::optional<IdeaSidecar::Time> timeMember(const json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return Ideas::strictDate(it->get_ref<const std::string&>());
}

bool integerMember(const json& object, const char* name, std::int64_t& out) {
    auto it = object.find(name);
    if (it == object.end()) return false;
    // The JSON parser stores non-negative integers as unsigned, so ordinary pids come through
    // here. A value such as 9223372036854775808 would turn negative in the cast and is refused
    // instead.
    if (it->is_number_unsigned()) {
        if (it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return false;
        out = static_cast<std::int64_t>(it->get<std::uint64_t>());
        return true;
    }
    if (!it->is_number_integer()) return false;
    out = it->get<std::int64_t>();
    return true;
}

bool stringMember(const json& object, const char* name, std::string& out) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// A null counts as missing, so an optional member written as null does not void its entry, while
// one of the wrong type does.
bool absent(const json& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() || it->is_null();
}

std::optional<IdeaSidecar::Hand> decodeHand(const json& value) {
    if (!value.is_object()) return std::nullopt;
    IdeaSidecar::Hand hand;
    auto at = timeMember(value, "at");
    if (!stringMember(value, "to", hand.to) || !integerMember(value, "pid", hand.pid) ||
        !stringMember(value, "how", hand.how) || !at)
        return std::nullopt;
    hand.at = *at;
    if (!absent(value, "delivered")) {
        hand.delivered = timeMember(value, "delivered");
        // A present but unreadable time fails the whole hand. Reading it as missing would make a
        // delivered hand look as if it were waiting, and undelivered() would list it again.
        if (!hand.delivered) return std::nullopt;
    }
    return hand;
}

std::optional<IdeaSidecar::Entry> decodeEntry(const json& value) {
    if (!value.is_object()) return std::nullopt;
    IdeaSidecar::Entry entry;
    if (!absent(value, "hand")) {
        entry.hand = decodeHand(value["hand"]);
        if (!entry.hand) return std::nullopt;
    }
    if (!absent(value, "partner")) {
        std::string partner;
        if (!stringMember(value, "partner", partner)) return std::nullopt;
        entry.partner = std::move(partner);
    }
    return entry;
}

// Times are kept to whole seconds in the file.
IdeaSidecar::Time wholeSeconds(IdeaSidecar::Time t) { return std::chrono::floor<std::chrono::seconds>(t); }

}  // namespace

std::string IdeaSidecar::key(std::string_view root, std::int64_t id) {
    return std::string(root) + "#" + std::to_string(id);
}

std::optional<std::pair<std::string, std::int64_t>> IdeaSidecar::splitKey(std::string_view key) {
    // Searching from the end lets the root itself contain the sign: "/a#b#12" splits into "/a#b"
    // and 12.
    const std::size_t hash = key.rfind('#');
    if (hash == std::string_view::npos) return std::nullopt;
    long long id = 0;
    if (!UnicodeText::parseInt64(key.substr(hash + 1), id)) return std::nullopt;
    return std::make_pair(std::string(key.substr(0, hash)), static_cast<std::int64_t>(id));
}

const IdeaSidecar::Entry* IdeaSidecar::find(const std::string& key) const {
    auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
}

std::vector<std::pair<std::string, IdeaSidecar::Hand>> IdeaSidecar::undelivered() const {
    std::vector<std::pair<std::string, Hand>> out;
    for (const auto& [key, entry] : entries)
        if (entry.hand && !entry.hand->delivered) out.emplace_back(key, *entry.hand);
    // The map yields entries in key order and the sort is stable, so hands with equal times stay
    // in key order and the result is the same on each call.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second.at < b.second.at; });
    return out;
}

std::string IdeaSidecar::encode() const {
    json all = json::object();
    for (const auto& [key, entry] : entries) {
        json e = json::object();
        if (entry.hand) {
            const Hand& h = *entry.hand;
            json hand = {{"to", h.to}, {"pid", h.pid}, {"how", h.how}, {"at", Ideas::utcStamp(wholeSeconds(h.at))}};
            if (h.delivered) hand["delivered"] = Ideas::utcStamp(wholeSeconds(*h.delivered));
            e["hand"] = std::move(hand);
        }
        if (entry.partner) e["partner"] = *entry.partner;
        all[key] = std::move(e);
    }
    // Text that is not UTF-8 (a hand-edited name) is written with replacement characters, never refused.
    return json{{"entries", std::move(all)}}.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::optional<IdeaSidecar> IdeaSidecar::decode(std::string_view text) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // line tests; nothing is thrown to the caller.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    auto it = doc.find("entries");
    if (it == doc.end() || !it->is_object()) return std::nullopt;
    IdeaSidecar sidecar;
    for (const auto& [key, value] : it->items())
        if (auto entry = decodeEntry(value)) sidecar.entries.emplace(key, std::move(*entry));
    return sidecar;
}

bool IdeaSidecar::stale(std::string_view key, const Entry& entry, const ReadIdeas& read) {
    const auto split = splitKey(key);
    if (!split) return true;
    const auto doc = read(split->first);
    if (!doc) return false;
    // The pointer leads into doc, which is local, so it must not outlive this call.
    const Ideas::Idea* idea = doc->idea(split->second);
    if (!idea) return true;
    if (idea->status == Ideas::Status::inbox || idea->status == Ideas::Status::promoted) return false;
    // Only done and dropped ideas get this far. A waiting hand keeps the entry so that it can
    // still be delivered; a delivered hand, or a partner session alone, does not.
    return !(entry.hand && !entry.hand->delivered);
}

}  // namespace vorn
