/*
 * Covers the steps around a usage request that the caller makes itself: picking the access token
 * out of a stored credential, wording a failed keychain read or HTTP status, and reading the reply
 * body into percentage windows. The functions share no state. JSON is parsed with exceptions off,
 * so malformed input comes back as a failure text, not as a throw. The lookups hand out pointers
 * into the parsed document, which are valid only as long as that document lives.
 */
#include "VornCore/usage/ClaudeLive.h"

#include <nlohmann/json.hpp>

#include "VornCore/text/UnicodeText.h"
#include "VornCore/usage/VornTime.h"

namespace vorn::ClaudeLive {

namespace {

using json = nlohmann::json;

std::string_view trimmed(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Gives null for a missing key and also when the value searched is no object, so lookups can be
// chained without a type check at each level. A member holding JSON null still gives a pointer, so
// callers test the type before reading it.
const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<double> resetTime(const json& object) {
    const json* at = member(object, "resets_at");
    if (!at || !at->is_string()) return std::nullopt;
    return VornTime::parse(at->get_ref<const std::string&>());
}

std::string upper(const std::string& s) { return UnicodeText::upper(s); }

}  // namespace

Result<std::string, std::string> token(std::string_view credential) {
    std::string_view text = trimmed(credential);
    // A leading brace commits to JSON: text that starts like an object but does not parse is
    // refused, not passed on as a raw token.
    if (!text.empty() && text.front() == '{') {
        json j = json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return tl::unexpected(std::string("credential is not readable JSON"));
        auto nonEmpty = [](const json* v) { return v && v->is_string() && !v->get_ref<const std::string&>().empty(); };
        const json* oauth = member(j, "claudeAiOauth");
        // The order is the preference. A missing or non-object claudeAiOauth yields null here and
        // the search goes on with the top-level names; empty strings are passed over in the same
        // way.
        const json* candidates[] = {oauth ? member(*oauth, "accessToken") : nullptr, member(j, "accessToken"),
                                    member(j, "access_token"), member(j, "token")};
        for (const json* c : candidates)
            if (nonEmpty(c)) return c->get<std::string>();
        return tl::unexpected(std::string("credential carries no access token"));
    }
    if (text.empty()) return tl::unexpected(std::string("empty credential"));
    return std::string(text);
}

std::optional<std::string> securityFailure(int exitStatus) {
    switch (exitStatus) {
        case 0: return std::nullopt;
        case 44: return "no Claude Code credential in the Keychain";
        case 36: return "Keychain refused without a prompt (locked?)";
        default: return "Keychain read failed (security exit " + std::to_string(exitStatus) + ")";
    }
}

// Meant for answers already known to be failures: a 200 would get a failure text as well.
std::string statusFailure(int status) {
    if (status == 401) return std::string(rejected);
    return "usage endpoint returned " + std::to_string(status);
}

Reading windows(std::string_view body) {
    json reply = json::parse(body, nullptr, false);
    if (reply.is_discarded() || !reply.is_object()) return {{}, "unreadable response"};
    Reading out;
    const json* limits = member(reply, "limits");
    // The limits list takes precedence. The older-style named members further down are read only
    // when the list is missing, empty or gives no usable entry.
    if (limits && limits->is_array() && !limits->empty()) {
        for (const json& element : *limits) {
            if (!element.is_object()) continue;
            const json* percent = member(element, "percent");
            // An entry without a numeric percent is dropped alone; the entries after it are still
            // read.
            if (!percent || !percent->is_number()) continue;
            const json* kindValue = member(element, "kind");
            const std::string kind = kindValue && kindValue->is_string() ? kindValue->get<std::string>() : "limit";
            std::optional<std::string> display;
            if (const json* scope = member(element, "scope"))
                if (const json* model = member(*scope, "model"))
                    if (const json* name = member(*model, "display_name"); name && name->is_string())
                        display = name->get<std::string>();
            std::string name;
            // With the display name "Opus", weekly_scoped becomes "WEEK · OPUS", and without one
            // "WEEK · SCOPED". An unknown kind such as "daily" keeps its own name in capitals,
            // "DAILY · OPUS", so new kinds still show up.
            if (kind == "session") name = "5H";
            else if (kind == "weekly_all") name = "WEEK \u00b7 ALL";
            else if (kind == "weekly_scoped") name = "WEEK \u00b7 " + (display ? upper(*display) : std::string("SCOPED"));
            else name = upper(kind) + (display ? " \u00b7 " + upper(*display) : std::string());
            AIUsage::Window w = AIUsage::Window::of(name, percent->get<double>(), 100.0, "%");
            // A missing or unparseable time leaves the window without a reset time but keeps its
            // percentage.
            w.resetsAt = resetTime(element);
            const json* active = member(element, "is_active");
            w.active = active && active->is_boolean() && active->get<bool>();
            out.windows.push_back(w);
        }
        // Extra usage only accompanies limits that were read; alone it does not make a reading.
        if (!out.windows.empty()) {
            if (const json* extra = member(reply, "extra_usage"); extra && extra->is_object()) {
                const json* ever = member(*extra, "credits_ever_enabled");
                const json* used = member(*extra, "utilization");
                // Requires that credits were enabled at some time and that a numeric utilization
                // exists. The current switch changes only the label, so an account that turned
                // them off still sees its figure under "EXTRA · OFF".
                if (ever && ever->is_boolean() && ever->get<bool>() && used && used->is_number()) {
                    const json* on = member(*extra, "is_enabled");
                    const bool enabled = on && on->is_boolean() && on->get<bool>();
                    out.windows.push_back(
                        AIUsage::Window::of(enabled ? "EXTRA USAGE" : "EXTRA \u00b7 OFF", used->get<double>(), 100.0, "%"));
                }
            }
            out.note = sourceNote;
            return out;
        }
    }
    const std::pair<const char*, const char*> second[] = {
        {"five_hour", "5H"}, {"seven_day", "WEEK"}, {"seven_day_opus", "WEEK\u00b7OPUS"}};
    for (const auto& [key, name] : second) {
        const json* window = member(reply, key);
        if (!window || !window->is_object()) continue;
        const json* used = member(*window, "utilization");
        if (!used || !used->is_number()) continue;
        AIUsage::Window w = AIUsage::Window::of(name, used->get<double>(), 100.0, "%");
        w.resetsAt = resetTime(*window);
        out.windows.push_back(w);
    }
    // Keeps the rule of Reading: when no window was found, the note has to carry the reason.
    out.note = out.windows.empty() ? "response carried no utilization fields" : std::string(sourceNote);
    return out;
}

}  // namespace vorn::ClaudeLive
