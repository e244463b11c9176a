#pragma once
// The video tile's player page and the calls the tile makes into it. Every value placed in the page
// or a call is JSON-encoded, and only identifiers that pass the video rules reach the rotation.
#include <optional>
#include <string>
#include <vector>

#include "VornCore/tv/TVLink.h"

namespace vorn::PlayerPage {

struct Settings {
    std::vector<std::string> series;  // the rotation
    std::string start;                // the starting video
    bool muted = false;
    int volume = 60;
    std::string playerHost;  // origin of the player script ("https://www.youtube.com")
};

// The video service's web host from which the player script loads, unless configured.
inline constexpr const char* defaultPlayerHost = "https://www.youtube.com";
// `text` as an http(s) origin ("https://host[:port]"), or none when it is not one.
std::optional<std::string> playerOrigin(const std::string& text);

// The configured identifiers that are video ids, in order.
std::vector<std::string> validIDs(const std::vector<std::string>& ids);
// The single HTML document of the player; its configuration sits in a JSON script element with the
// id "vorn-tv-config" ({"series":[…],"start":…,"muted":…,"volume":…}). Besides the player's errors
// and ends, the page posts {unavailable:1} when the player script cannot be fetched.
std::string html(const Settings& settings);
// The configuration element's JSON as the page holds it.
std::string configJSON(const Settings& settings);

// vornPlay({"video":…,"list":…,"start":…})
std::string playCall(const TVLink::Target& target);
std::string muteCall(bool muted);
std::string volumeCall(int volume);
std::string nextCall();
std::string toggleCall();

}  // namespace vorn::PlayerPage
