/*
 * Builds the JSON body of a report and reads the service's reply. A Report keeps its title and
 * body as given; trimming and cutting happen on copies each time payload asks for them.
 * interpretReply weighs the HTTP status together with the reply's "ok" field and gives either a
 * text naming the filed issue or a SendError to show the user.
 */
#include "VornCore/shell/Feedback.h"

#include <nlohmann/json.hpp>

#include "VornCore/text/UnicodeText.h"

namespace vorn::Feedback {

using json = nlohmann::json;

std::string_view label(Kind kind) {
    switch (kind) {
        case Kind::bug: return "BUG";
        case Kind::feature: return "FEATURE";
        case Kind::comment: return "COMMENT";
    }
    // Reached only by a value outside the enumeration.
    return "BUG";
}

namespace {

// Trimming comes before cutting, so blanks at the front do not use up the limit.
std::string trimmedCut(const std::string& text, int limit) {
    std::string_view trimmed = UnicodeText::trimWhite(text);
    return std::string(UnicodeText::characterPrefix(trimmed, static_cast<size_t>(limit)));
}

}  // namespace

std::string Report::trimmedTitle() const { return trimmedCut(title, titleCut); }
std::string Report::trimmedBody() const { return trimmedCut(body, bodyLimit); }

std::string Report::contextLine() const {
    if (via && !via->empty()) return context + " \u00b7 via " + *via;
    return context;
}

std::string Report::payload() const {
    json body{{"type", std::string(rawValue(kind))},
              {"title", "[Vorn] " + trimmedTitle()},
              {"description", trimmedBody()},
              {"context", {{"route", "vorn"}, {"userAgent", contextLine()}}}};
    // Text that is not UTF-8 is replaced rather than refused, so the report still goes out.
    return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string SendError::description() const {
    // This case has a fixed text and ignores message; the other cases show message as it is.
    if (kind == Case::emptyTitle) return "a report needs a title";
    return message;
}

Result<std::string, SendError> interpretReply(int status, std::string_view body) {
    json reply = json::parse(body, nullptr, false);
    // A body that is not a JSON object is treated as empty, so the status alone decides: 200 with
    // plain text still gives "filed".
    if (reply.is_discarded() || !reply.is_object()) reply = json::object();
    // Only an explicit false turns a 2xx status into a refusal; a missing "ok" does not.
    bool okFalse = reply.contains("ok") && reply["ok"].is_boolean() && !reply["ok"].get<bool>();
    if (status >= 200 && status <= 299 && !okFalse) {
        // Numbers are preferred to links, and the nested issue to the top level within each. For
        // example, {"issue":{"iid":42},"url":"x"} gives "42".
        const json* issue = reply.contains("issue") && reply["issue"].is_object() ? &reply["issue"] : nullptr;
        if (issue && issue->contains("iid") && (*issue)["iid"].is_number_integer())
            return std::to_string((*issue)["iid"].get<long long>());
        if (reply.contains("iid") && reply["iid"].is_number_integer()) return std::to_string(reply["iid"].get<long long>());
        if (issue && issue->contains("web_url") && (*issue)["web_url"].is_string())
            return (*issue)["web_url"].get<std::string>();
        if (reply.contains("url") && reply["url"].is_string()) return reply["url"].get<std::string>();
        return std::string("filed");
    }
    // A 2xx reply with "ok" false also ends up here. The service's own text comes before the
    // built-in ones, even for 429.
    if (reply.contains("error") && reply["error"].is_string())
        return unexpected(SendError{SendError::Case::refused, reply["error"].get<std::string>()});
    if (status == 429)
        return unexpected(SendError{SendError::Case::refused, "too many reports just now \u2014 wait a minute"});
    return unexpected(SendError{SendError::Case::refused, "the feedback service answered " + std::to_string(status)});
}

}  // namespace vorn::Feedback
