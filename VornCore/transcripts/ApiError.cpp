#include "VornCore/transcripts/ApiError.h"

#include <cmath>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "VornCore/transcripts/AgentFeed.h"

namespace vorn::ApiError {

namespace {

// The first line of the first string found along one of `paths` (member names, one per level).
std::optional<std::string> firstLineAt(const Json& object, std::initializer_list<std::initializer_list<const char*>> paths) {
    for (const auto& path : paths) {
        const Json* value = &object;
        for (const char* key : path) value = value ? JsonPick::member(*value, key) : nullptr;
        if (!value || !value->is_string()) continue;
        if (auto line = AgentFeed::firstLine(std::string_view(value->get_ref<const std::string&>()))) return line;
    }
    return std::nullopt;
}

// What failed: the HTTP status, the API's message (as the API sent it, one or two objects deep,
// before the CLI's own wording of it) and the cause of a connection that failed.
std::optional<std::string> reasonOf(const Json& row) {
    const Json* error = JsonPick::member(row, "error");
    if (error && error->is_string()) return AgentFeed::firstLine(std::string_view(error->get_ref<const std::string&>()));
    std::string out;
    auto add = [&](const std::optional<std::string>& part) {
        if (!part) return;
        if (!out.empty()) out += " \u00B7 ";
        out += *part;
    };
    const bool object = error && error->is_object();
    if (object) {
        if (auto status = JsonPick::integral(*error, "status")) add(std::to_string(*status));
        add(firstLineAt(*error, {{"error", "error", "message"}, {"error", "message"}, {"message"}}));
    }
    const Json* cause = object ? JsonPick::object(*error, "cause") : nullptr;
    if (!cause) cause = JsonPick::object(row, "cause");
    if (cause) add(firstLineAt(*cause, {{"code"}, {"message"}}));
    if (out.empty()) return std::nullopt;
    return out;
}

// A wait as the row gives it: milliseconds under a second ("530 ms"), tenths of a second under ten
// ("1.5 s", "8 s" for a whole number), whole seconds beyond.
std::string waitText(double ms) {
    const long long whole = std::llround(ms);
    if (whole < 1000) return std::to_string(whole) + " ms";
    if (whole < 9950) {
        const long long tenths = std::llround(ms / 100);
        return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
    }
    return std::to_string(std::llround(ms / 1000)) + " s";
}

}  // namespace

std::optional<Notice> fromRow(const Json& row) {
    const std::string* type = JsonPick::string(row, "type");
    const std::string* subtype = JsonPick::string(row, "subtype");
    if (!type || *type != "system" || !subtype || *subtype != "api_error") return std::nullopt;
    Notice notice;
    notice.line = "API ERROR";
    const auto attempt = JsonPick::integral(row, "retryAttempt");
    const auto most = JsonPick::integral(row, "maxRetries");
    if (attempt && *attempt >= 0) {
        notice.line += " \u00B7 retry " + std::to_string(*attempt);
        if (most && *most > 0) notice.line += "/" + std::to_string(*most);
        const Json* wait = JsonPick::member(row, "retryInMs");
        if (wait && wait->is_number()) {
            const double ms = wait->get<double>();
            if (std::isfinite(ms) && ms >= 0 && ms < 1e12) notice.line += " in " + waitText(ms);
        }
    }
    notice.reason = reasonOf(row);
    return notice;
}

std::string oneLine(const Notice& notice) { return notice.reason ? notice.line + " \u00B7 " + *notice.reason : notice.line; }

}  // namespace vorn::ApiError
