// Reading event lines: the envelope, the tag, and each variant's fields by their reading rules.
#include <array>
#include <limits>
#include <utility>

#include "quon-zera/EventFields.h"
#include "quon-zera/JsonReader.h"
#include "quon-zera/RecordEntry.h"

namespace quon {
namespace {

using event_fields::Reading;
using Members = std::vector<JsonNode::Member>;
// A read problem, or none when the value was read.
using Problem = std::optional<std::string>;

// Callers pass the dotted path of the field, so a bad nested count is reported under a name such
// as `usage.input_tokens`.
Problem mismatch(const std::string& name, std::string_view expected) {
    return "invalid type for `" + name + "`: expected " + std::string(expected);
}

// Declared ahead because it and read_value() for records call each other: a nested object leads
// back here.
template <class Record>
Problem read_record(const Members& members, Record& out, const std::string& where);

Problem read_value(const JsonNode& node, std::string& out, const std::string& name) {
    if (node.type != JsonNode::Type::string) return mismatch(name, "a string");
    out = node.string;
    return std::nullopt;
}

Problem read_value(const JsonNode& node, bool& out, const std::string& name) {
    if (node.type != JsonNode::Type::boolean) return mismatch(name, "a boolean");
    out = node.boolean;
    return std::nullopt;
}

// std::is_unsigned_v also holds for bool, but the plain bool overload above is preferred over a
// template, so flags do not end up here.
template <class Unsigned>
    requires std::is_unsigned_v<Unsigned>
Problem read_value(const JsonNode& node, Unsigned& out, const std::string& name) {
    std::uint64_t value = 0;
    if (node.type == JsonNode::Type::unsigned_integer) value = node.unsigned_integer;
    else if (node.type == JsonNode::Type::integer && node.integer == 0) value = 0;  // "-0"
    else return mismatch(name, "a whole number from 0 to " + std::to_string(std::numeric_limits<Unsigned>::max()));
    // Compared in 64 bits before narrowing: 300 for an 8-bit field is refused here, whereas the
    // cast alone would turn it into 44.
    if (value > std::numeric_limits<Unsigned>::max())
        return "`" + name + "` out of range: " + std::to_string(value) + " is above " +
               std::to_string(std::numeric_limits<Unsigned>::max());
    out = static_cast<Unsigned>(value);
    return std::nullopt;
}

// Accepts all three number kinds. Whole numbers above 2^53 may be rounded by the conversion.
Problem read_value(const JsonNode& node, double& out, const std::string& name) {
    switch (node.type) {
    case JsonNode::Type::integer: out = static_cast<double>(node.integer); return std::nullopt;
    case JsonNode::Type::unsigned_integer: out = static_cast<double>(node.unsigned_integer); return std::nullopt;
    case JsonNode::Type::floating: out = node.floating; return std::nullopt;
    default: return mismatch(name, "a number");
    }
}

Problem read_value(const JsonNode& node, std::vector<std::string>& out, const std::string& name) {
    if (node.type != JsonNode::Type::array) return mismatch(name, "a list of strings");
    // A wrong item further on leaves `out` partly filled; that does no harm, as the record being
    // built is then dropped.
    out.clear();
    out.reserve(node.items.size());
    for (const auto& item : node.items) {
        if (item.type != JsonNode::Type::string) return mismatch(name, "a list of strings");
        out.push_back(item.string);
    }
    return std::nullopt;
}

// Takes any value, null included, and so never reports a problem.
Problem read_value(const JsonNode& node, nlohmann::json& out, const std::string&) {
    out = node.to_json();
    return std::nullopt;
}

Problem read_value(const JsonNode& node, FilePath& out, const std::string& name) {
    if (node.type != JsonNode::Type::string) return mismatch(name, "a path string");
    out = FilePath{node.string};
    return std::nullopt;
}

// A name, or an object whose only key is the name and whose value is null or an empty object.
template <class Enum>
Problem read_name(const JsonNode& node, Enum& out, const std::string& name) {
    const std::string* text = nullptr;
    if (node.type == JsonNode::Type::string) {
        text = &node.string;
    } else if (node.type == JsonNode::Type::object && node.members.size() == 1) {
        // For example, {"end_turn": null} and {"end_turn": {}} read like "end_turn", while
        // {"end_turn": 1} is refused.
        const auto& [key, value] = node.members.front();
        const bool empty_value = value.type == JsonNode::Type::null ||
                                 (value.type == JsonNode::Type::object && value.members.empty());
        if (!empty_value) return mismatch(name, "a name, or an object holding only a name with no value");
        text = &key;
    } else {
        return mismatch(name, "a name");
    }
    const auto value = fromRaw<Enum>(*text);
    if (!value) return "unknown `" + name + "` name `" + *text + "`";
    out = *value;
    return std::nullopt;
}

Problem read_value(const JsonNode& node, StopReason& out, const std::string& name) { return read_name(node, out, name); }
Problem read_value(const JsonNode& node, ToolTier& out, const std::string& name) { return read_name(node, out, name); }

// Chosen for types that have a field table. For other types Table is declared but not defined, so
// the constraint fails and this overload drops out. The added dot builds the nested names, as in
// `output.content`.
template <class Record>
    requires std::is_class_v<decltype(event_fields::Table<Record>::fields)>
Problem read_value(const JsonNode& node, Record& out, const std::string& name) {
    if (node.type != JsonNode::Type::object) return mismatch(name, "an object");
    return read_record(node.members, out, name + ".");
}

// An optional field: null reads as none.
template <class T>
Problem read_value(const JsonNode& node, std::optional<T>& out, const std::string& name) {
    if (node.type == JsonNode::Type::null) {
        out.reset();
        return std::nullopt;
    }
    // Read into a local first, so a refused value leaves `out` as it was.
    T value{};
    if (auto problem = read_value(node, value, name)) return problem;
    out = std::move(value);
    return std::nullopt;
}

// Reads the members of one object into `out`, in document order: keys that are no field are skipped,
// a field met twice or holding a wrong type rejects the object at once; afterwards the first
// required field that is absent, in declaration order, rejects it. `where` prefixes field names.
template <class Record>
Problem read_record(const Members& members, Record& out, const std::string& where) {
    // One flag per field, at its position in the table. Both passes below count `index` afresh and
    // rely on for_each_field() keeping the same order.
    std::array<bool, event_fields::field_count<Record>> seen{};
    for (const auto& member : members) {
        const std::string& key = member.key;
        const JsonNode& value = member.value;
        Problem problem;
        std::size_t index = 0;
        event_fields::for_each_field<Record>([&](const auto& field) {
            const std::size_t i = index++;
            // This return ends one visit, not the loop over the fields. The keys within a table
            // differ, so at most one field matches a member and sets `problem`.
            if (field.key != key) return;
            if (seen[i]) {
                problem = "duplicate field `" + where + key + "`";
                return;
            }
            // A null counts as seen too, so `limit_usd` given first as null and then as 5 is a
            // duplicate.
            seen[i] = true;
            problem = read_value(value, out.*field.member, where + key);
        });
        if (problem) return problem;
    }
    Problem missing;
    std::size_t index = 0;
    event_fields::for_each_field<Record>([&](const auto& field) {
        const std::size_t i = index++;
        // Absent optional and defaulted fields need no step, because the record came in
        // value-initialised and still holds their empty values.
        if (!missing && !seen[i] && field.reading == Reading::required)
            missing = "missing field `" + where + std::string(field.key) + "`";
    });
    return missing;
}

using VariantReader = Result<AgentEvent, std::string> (*)(const Members&);

// Turns a compile-time index into a reader for that alternative. The empty prefix leaves top-level
// names bare, and building by index keeps the event's index equal to its tag's position.
template <std::size_t Index>
Result<AgentEvent, std::string> read_variant(const Members& members) {
    std::variant_alternative_t<Index, AgentEvent> value{};
    if (auto problem = read_record(members, value, "")) return unexpected(std::move(*problem));
    return AgentEvent(std::in_place_index<Index>, std::move(value));
}

// Lets an index known only at run time pick a compile-time reader: entry 5 is read_variant<5>,
// which reads AssistantText.
template <std::size_t... Index>
constexpr std::array<VariantReader, sizeof...(Index)> variant_readers(std::index_sequence<Index...>) {
    return {&read_variant<Index>...};
}

// Grows with the variant by itself, but a new alternative also needs its Table and a tag at the
// same position.
constexpr auto kVariantReaders = variant_readers(std::make_index_sequence<std::variant_size_v<AgentEvent>>{});

// The variant index named by "type": one of the tags, exactly, or a whole number standing for an index.
Result<std::size_t, std::string> resolve_tag(const JsonNode& node) {
    if (node.type == JsonNode::Type::string) {
        for (std::size_t i = 0; i < kAgentEventTags.size(); ++i) {
            if (kAgentEventTags[i] == node.string) return i;
        }
        return unexpected("unknown event type `" + node.string + "`");
    }
    if (node.type == JsonNode::Type::unsigned_integer) {
        // With 24 tags, 23 stands for `error` and 24 is refused, which keeps the later lookup in
        // kVariantReaders within bounds.
        if (node.unsigned_integer < kAgentEventTags.size()) return static_cast<std::size_t>(node.unsigned_integer);
        return unexpected("unknown event type " + std::to_string(node.unsigned_integer));
    }
    return unexpected(std::string("invalid type for `type`: expected an event tag"));
}

}  // namespace

// Goes over the members twice, because `type` may come after the fields whose meaning it decides:
// first for the envelope, then with the reader of the chosen variant. `v` and `type` must be
// present; without `ts` or `session_id` the entry keeps its initial values.
Result<RecordEntry, std::string> parse_record_entry(std::string_view line) {
    auto document = read_json(line);
    if (!document) return unexpected(std::move(document.error()));
    if (document->type != JsonNode::Type::object) return unexpected(std::string("an event line must be a JSON object"));

    RecordEntry entry;
    // Points into the document's members, so these must stay in place until the tag is resolved.
    const JsonNode* type = nullptr;
    bool have_v = false;
    bool have_ts = false;
    bool have_session = false;
    auto once = [](bool& seen, const std::string& key) -> Problem {
        if (seen) return "duplicate field `" + key + "`";
        seen = true;
        return std::nullopt;
    };
    for (const auto& [key, value] : document->members) {
        Problem problem;
        if (key == "v") {
            problem = once(have_v, key);
            if (!problem) problem = read_value(value, entry.v, key);
        } else if (key == "ts") {
            problem = once(have_ts, key);
            if (!problem) problem = read_value(value, entry.ts, key);
        } else if (key == "session_id") {
            problem = once(have_session, key);
            if (!problem) problem = read_value(value, entry.session_id, key);
        } else if (key == "type") {
            // The pointer doubles as the seen flag. The tag itself is judged after the loop, so a
            // bad `v` is reported before an unknown type.
            if (type) problem = "duplicate field `type`";
            type = &value;
        }
        if (problem) return unexpected(std::move(*problem));
    }
    if (!have_v) return unexpected(std::string("missing field `v`"));
    if (!type) return unexpected(std::string("missing field `type`"));
    const auto index = resolve_tag(*type);
    if (!index) return unexpected(index.error());
    // The reader gets the whole line's members and skips the envelope keys as unknown. An event
    // field named like one of them would be read by both passes.
    auto event = kVariantReaders[*index](document->members);
    if (!event) return unexpected(std::move(event.error()));
    entry.event = std::move(*event);
    return entry;
}

}  // namespace quon
