/*
 * Translates between the viewer page and the program: JSON messages from the page become typed
 * values, and render and theme data become JSON that call() wraps into a script call. The
 * functions share no state and report unusable input as an empty optional or false. A "follow"
 * message carries the link text that follow() can resolve against the current document, and an
 * "external" one the address that external() can check.
 */
#include "VornCore/documents/ViewerBridge.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "VornCore/files/PathText.h"
#include "VornCore/text/Url.h"

namespace vorn::ViewerBridge {

using json = nlohmann::json;

std::optional<PageMessage> parse(const json& body) {
    if (!body.is_object()) return std::nullopt;
    auto action = body.find("action");
    if (action == body.end() || !action->is_string()) return std::nullopt;
    const std::string& name = action->get_ref<const std::string&>();
    // A missing key and a value of the wrong type look the same to the callers below, which then
    // drop the whole message rather than pass on a half-filled one.
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = body.find(key);
        if (it == body.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    PageMessage message;
    if (name == "ready") {
        message.action = PageMessage::Action::ready;
    } else if (name == "follow") {
        auto path = text("path");
        if (!path) return std::nullopt;
        message.action = PageMessage::Action::follow;
        message.path = *path;
    } else if (name == "external") {
        auto url = text("url");
        if (!url) return std::nullopt;
        message.action = PageMessage::Action::external;
        message.url = *url;
    } else {
        return std::nullopt;
    }
    return message;
}

// The whole text must match, so even the page's own address with a "#fragment" added is refused.
bool allowsNavigation(std::string_view url) { return url == pageURL; }

FollowTarget follow(std::string_view link, const std::string& current) {
    FollowTarget target;
    std::string_view file = link;
    // Splits at the first "#": "b.md#x#y" gives the fragment "x#y", and "b.md#" gives one that is
    // present but empty.
    if (size_t hash = link.find('#'); hash != std::string_view::npos) {
        file = link.substr(0, hash);
        target.fragment = std::string(link.substr(hash + 1));
    }
    // From "/a/b/c.md", the link "../d.md" joins to "/a/b/../d.md" and becomes "/a/d.md". joined()
    // strips leading slashes, so "/x.md" also lands in the document's folder, as "/a/b/x.md".
    target.path = file.empty() ? current : PathText::standardised(PathText::joined(PathText::parent(current), file));
    return target;
}

std::optional<std::string> external(std::string_view url) {
    if (!url.starts_with("http:") && !url.starts_with("https:")) return std::nullopt;
    if (!Url::parse(url)) return std::nullopt;
    return std::string(url);
}

json renderJSON(const RenderPayload& p) {
    json out{{"kind", p.kind}, {"name", p.name}, {"path", p.path}, {"text", p.text}, {"reloaded", p.reloaded}};
    // Absent options leave their key out instead of writing null.
    if (p.lang) out["lang"] = *p.lang;
    if (p.fragment) out["fragment"] = *p.fragment;
    return out;
}

std::string hex(const Colour& c) {
    auto byte = [](double v) {
        // NaN and infinities become 0, and clamping comes before the cast because converting an
        // out-of-range double to int is undefined. For example, 0.5 gives 127.5, cut to 127,
        // written "7f".
        double scaled = std::isfinite(v) ? std::trunc(v * 255) : 0;
        return static_cast<int>(std::clamp(scaled, 0.0, 255.0));
    };
    return fmt::format("#{:02x}{:02x}{:02x}", byte(c.r), byte(c.g), byte(c.b));
}

json themeJSON(const ThemeColours& c) {
    return json{{"ground", hex(c.ground)},       {"panel", hex(c.panel)},        {"text", hex(c.text)},
                {"primary", hex(c.primary)},     {"band", hex(c.band)},          {"alert", hex(c.alert)},
                {"accent0", hex(c.accents[0])},  {"accent1", hex(c.accents[1])}, {"accent2", hex(c.accents[2])},
                {"accent3", hex(c.accents[3])}};
}

std::optional<std::string> call(std::string_view function, const json& payload) {
    try {
        // dump() in its default mode throws on invalid UTF-8 instead of replacing the bytes; the
        // catch turns that into an empty result.
        return std::string(function) + "(" + payload.dump() + ")";
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

}  // namespace vorn::ViewerBridge
