// Writing event lines: the envelope, the tag and each variant's fields by their writing rules, and
// the lane's keys around them.
#include <cmath>

#include "quon-zera/EventFields.h"
#include "quon-zera/EventLine.h"
#include "quon-zera/JsonWriter.h"
#include "quon-zera/Utf8.h"

namespace quon {
namespace {

using nlohmann::json;
using event_fields::Writing;

// A JSON value held by a line sits two levels down (the line, then the record or "pending" object
// holding it), so it may nest this many levels itself.
constexpr std::size_t kNestedValueDepth = kMaxJsonDepth - 2;

struct WriteContext {
    bool lossy = false;           // write what can be written instead of failing
    std::optional<std::string> problem;  // the first thing that could not be written exactly
};

// True when `value` nests arrays and objects more than `levels` deep, or holds a value with no JSON
// form. Recursion stops at `levels`, whatever the value's depth.
bool unwritable(const json& value, std::size_t levels) {
    if (value.is_binary() || value.is_discarded()) return true;
    if (!value.is_array() && !value.is_object()) return false;
    if (levels == 0) return true;
    for (const auto& child : value) {
        if (unwritable(child, levels - 1)) return true;
    }
    return false;
}

// `value` with every container deeper than `levels`, and every value with no JSON form, made null.
json clipped(const json& value, std::size_t levels) {
    if (value.is_binary() || value.is_discarded()) return nullptr;
    if (!value.is_array() && !value.is_object()) return value;
    if (levels == 0) return nullptr;
    json out = value.is_array() ? json::array() : json::object();
    if (value.is_array()) {
        for (const auto& child : value) out.push_back(clipped(child, levels - 1));
    } else {
        for (const auto& [key, child] : value.get_ref<const json::object_t&>()) out[key] = clipped(child, levels - 1);
    }
    return out;
}

json nested_value(const json& value, const std::string& name, WriteContext& context) {
    if (!unwritable(value, kNestedValueDepth)) return value;
    if (!context.problem) context.problem = "`" + name + "` nests deeper than a line may hold";
    return context.lossy ? clipped(value, kNestedValueDepth) : json();
}

template <class Record>
json write_record(const Record& record, WriteContext& context);

json to_value(const std::string& value, const std::string&, WriteContext&) { return value; }
json to_value(bool value, const std::string&, WriteContext&) { return value; }
template <class Unsigned>
    requires std::is_unsigned_v<Unsigned>
json to_value(Unsigned value, const std::string&, WriteContext&) {
    return static_cast<std::uint64_t>(value);
}
json to_value(double value, const std::string&, WriteContext&) {
    if (!std::isfinite(value)) return nullptr;
    return value;
}
json to_value(const std::vector<std::string>& value, const std::string&, WriteContext&) { return value; }
json to_value(const json& value, const std::string& name, WriteContext& context) {
    return nested_value(value, name, context);
}
json to_value(const FilePath& value, const std::string& name, WriteContext& context) {
    const std::string& bytes = value.native;
    if (is_valid_utf8(bytes)) return bytes;
    if (!context.problem) context.problem = "path `" + name + "` is not valid UTF-8";
    return context.lossy ? json(utf8_lossy(bytes)) : json();
}
json to_value(StopReason value, const std::string&, WriteContext&) { return rawValue(value); }
json to_value(ToolTier value, const std::string&, WriteContext&) { return rawValue(value); }
template <class Record>
    requires std::is_class_v<decltype(event_fields::Table<Record>::fields)>
json to_value(const Record& value, const std::string& name, WriteContext& context) {
    (void)name;
    return write_record(value, context);
}

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Puts down each field of `record` in declaration order by its writing rule.
template <class Record>
void write_fields(const Record& record, json& object, WriteContext& context) {
    event_fields::for_each_field<Record>([&](const auto& field) {
        const auto& value = record.*field.member;
        const std::string key(field.key);
        using Value = std::remove_cvref_t<decltype(value)>;
        if constexpr (IsOptional<Value>::value) {
            if (value) object[key] = to_value(*value, key, context);
            else if (field.writing == Writing::null_when_none) object[key] = nullptr;
        } else {
            if constexpr (requires { value.empty(); }) {
                if (field.writing == Writing::omit_when_empty && value.empty()) return;
            }
            object[key] = to_value(value, key, context);
        }
    });
}

template <class Record>
json write_record(const Record& record, WriteContext& context) {
    json object = json::object();
    write_fields(record, object, context);
    return object;
}

json write_entry(const RecordEntry& entry, WriteContext& context) {
    json object = json::object();
    object["v"] = entry.v;
    object["ts"] = entry.ts;
    object["session_id"] = entry.session_id;
    object["type"] = event_tag(entry.event);
    std::visit([&](const auto& event) { write_fields(event, object, context); }, entry.event);
    return object;
}

json write_pending(const PendingPrompt& pending, WriteContext& context) {
    json object = json::object();
    object["kind"] = rawValue(pending.kind);
    object["request_id"] = pending.request_id;
    object["answers"] = pending.answers;
    if (!pending.options.empty()) object["options"] = pending.options;
    if (!pending.suggestions.is_null()) object["suggestions"] = nested_value(pending.suggestions, "suggestions", context);
    return object;
}

}  // namespace

std::string_view rawValue(PendingKind value) { return value == PendingKind::question ? "question" : "permission"; }

Result<json, std::string> write_record_entry(const RecordEntry& entry) {
    WriteContext context;
    json object = write_entry(entry, context);
    if (context.problem) return unexpected(std::move(*context.problem));
    return object;
}

EventLine write_event_line(const RecordEntry& entry, const LaneKeys& keys) {
    WriteContext context{.lossy = true, .problem = std::nullopt};
    json object = write_entry(entry, context);
    object["source"] = keys.source;
    if (keys.pending) object["pending"] = write_pending(*keys.pending, context);
    object["seq"] = keys.seq;
    EventLine line;
    // Every value has been brought within the writer's limits above, so this cannot fail.
    (void)write_json(object, line.text);
    line.lossy = context.problem.has_value();
    if (context.problem) line.problem = std::move(*context.problem);
    return line;
}

}  // namespace quon
