#pragma once
// The viewer page's side of the talk: the messages it posts on the "vorn" channel (read field by
// field; anything malformed is ignored), the one navigation it may make, where a followed link
// leads, which external links go to the browser, and the payloads of Vorn.render and Vorn.theme.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vorn::ViewerBridge {

inline constexpr std::string_view pageURL = "vorn://app/index.html";
inline constexpr std::string_view channel = "vorn";

struct PageMessage {
    enum class Action { ready, follow, external };
    Action action = Action::ready;
    std::string path;  // follow
    std::string url;   // external
};
std::optional<PageMessage> parse(const nlohmann::json& body);

// Only the viewer page itself may be navigated to; links reach the viewer as messages.
bool allowsNavigation(std::string_view url);

struct FollowTarget {
    std::string path;  // absolute, standardised
    std::optional<std::string> fragment;
};
// `link` relative to the folder of the document at `current` ("#frag" alone: the document itself).
FollowTarget follow(std::string_view link, const std::string& current);

// The address to open in the browser: http and https only, the scheme written exactly so.
std::optional<std::string> external(std::string_view url);

struct RenderPayload {
    std::string kind, name, path, text;
    bool reloaded = false;
    std::optional<std::string> lang, fragment;
};
nlohmann::json renderJSON(const RenderPayload& payload);

// A colour as its sRGB components in 0…1.
struct Colour {
    double r = 0, g = 0, b = 0;
};
// "#rrggbb", each component × 255 cut toward zero (held within 0…255).
std::string hex(const Colour& colour);
struct ThemeColours {
    Colour ground, panel, text, primary, band, alert;
    std::array<Colour, 4> accents;
};
nlohmann::json themeJSON(const ThemeColours& colours);

// `function(<JSON>)`; none for a payload that cannot be written (text that is not UTF-8).
std::optional<std::string> call(std::string_view function, const nlohmann::json& payload);

}  // namespace vorn::ViewerBridge
