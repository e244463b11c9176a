/*
 * Builds the player's HTML document from the settings and, once it is loaded, the short script
 * calls that steer it. Settings travel as JSON in an inert script element which the page parses at
 * start; later requests travel as text calling the page's global vorn functions. Those function
 * names and the argument's keys appear both in the page's script and in the call builders, so the
 * two must change together. The page answers through the "vorn" message handler.
 */
#include "VornCore/web/PlayerPage.h"

#include <nlohmann/json.hpp>

namespace vorn::PlayerPage {

using nlohmann::json;

namespace {

// JSON for a script element: "</" cannot close the element early.
std::string scriptSafe(const json& value) {
    std::string text = value.dump(-1, ' ', true);
    // JSON reads "\/" as a plain slash, so the added backslash changes the text in the element but
    // not the value the page parses.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/') out += "<\\";
        else out += text[i];
    }
    return out;
}

}  // namespace

std::optional<std::string> playerOrigin(const std::string& text) {
    // http or https, a host of letters, digits, dots and dashes (or a bracketed IPv6 address), an
    // optional port; nothing after it but one slash. Anything else never reaches the page.
    std::string rest;
    std::string scheme;
    for (const char* s : {"https://", "http://"})
        if (text.rfind(s, 0) == 0) scheme = s, rest = text.substr(scheme.size());
    if (scheme.empty()) return std::nullopt;
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.empty()) return std::nullopt;
    // The port follows the last colon after the host (after the bracket of an IPv6 address).
    const size_t close = rest.front() == '[' ? rest.find(']') : 0;
    if (close == std::string::npos) return std::nullopt;
    std::string host = rest, port;
    // In "[::1]:8080" the bracket closes at 4 and the colon at 5 starts the port; in "[::1]" the
    // last colon is at 2, inside the bracket, so there is no port. Without a bracket close is 0,
    // so a leading colon stays in the host and fails the character check.
    if (size_t colon = rest.rfind(':'); colon != std::string::npos && colon > close) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (port.empty() || port.size() > 5) return std::nullopt;
        for (char c : port)
            if (c < '0' || c > '9') return std::nullopt;
    }
    if (host.empty()) return std::nullopt;
    // Colons are allowed only between a full pair of brackets, which the loop steps over. "a:b:80"
    // leaves "a:b" as its host and is refused.
    const bool bracketed = host.front() == '[' && host.back() == ']' && host.size() > 2;
    for (size_t i = bracketed ? 1 : 0; i < host.size() - (bracketed ? 1 : 0); ++i) {
        const char c = host[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                        (bracketed && c == ':');
        if (!ok) return std::nullopt;
    }
    return scheme + host + (port.empty() ? "" : ":" + port);
}

// Order and duplicates are kept; entries that fail the check drop out silently.
std::vector<std::string> validIDs(const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    for (const auto& id : ids)
        if (TVLink::isID(id)) out.push_back(id);
    return out;
}

std::string configJSON(const Settings& s) {
    // A start that fails the id check becomes null instead of reaching the page as text.
    json config = {{"series", validIDs(s.series)},
                   {"start", TVLink::isID(s.start) ? json(s.start) : json(nullptr)},
                   {"muted", s.muted},
                   {"volume", s.volume}};
    return scriptSafe(config);
}

// The page holds its state in three variables. A vornPlay that comes before the player is ready is
// kept in pending, where a later one replaces it, and onReady plays it. asked marks a request
// outside the rotation: an error, or the end of a single video, clears it, posts a message and
// loads the series again from its first entry. Errors while the rotation itself plays are not
// posted. Captions are unloaded at ready and again whenever playback starts.
std::string html(const Settings& s) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
           "<style>html,body{margin:0;height:100%;background:#050c14;overflow:hidden}"
           "#p{position:absolute;top:0;left:0;width:100%;height:100%}</style>\n"
           "<script type=\"application/json\" id=\"vorn-tv-config\">" +
           configJSON(s) +
           "</script>\n"
           "<script>\n"
           "var cfg=JSON.parse(document.getElementById('vorn-tv-config').textContent);\n"
           "var player,ready=false,pending=null,asked=null,series=cfg.series;\n"
           "function post(m){window.webkit.messageHandlers.vorn.postMessage(m);}\n"
           "function noCC(){try{player.unloadModule('captions');player.unloadModule('cc');}catch(e){}}\n"
           "function onYouTubeIframeAPIReady(){player=new YT.Player('p',{videoId:cfg.start,width:'100%',height:'100%',"
           "playerVars:{autoplay:1,mute:cfg.muted?1:0,controls:1,rel:0,modestbranding:1,playsinline:1,loop:1,"
           "playlist:series.join(',')},events:{"
           "onReady:function(){ready=true;noCC();player.setVolume(cfg.volume);if(cfg.muted)player.mute();else player.unMute();"
           "player.playVideo();if(pending){var o=pending;pending=null;vornPlay(o);}},"
           "onError:function(e){if(!asked)return;asked=null;post({error:e.data});player.loadPlaylist(series,0);},"
           "onStateChange:function(e){if(e.data==1)noCC();"
           "if(e.data==0&&asked&&asked.video){asked=null;post({ended:1});player.loadPlaylist(series,0);}}}});}\n"
           "function vornPlay(o){if(!ready){pending=o;return;}asked=o;"
           "if(o.video)player.loadVideoById({videoId:o.video,startSeconds:o.start||0});"
           "else player.loadPlaylist({list:o.list,listType:'playlist',index:0});}\n"
           "function vornMute(m){if(!ready)return;if(m)player.mute();else player.unMute();}\n"
           "function vornVolume(v){if(!ready)return;player.setVolume(v);if(v>0)player.unMute();}\n"
           "function vornNext(){if(ready)player.nextVideo();}\n"
           "function vornToggle(){if(!ready)return;if(player.getPlayerState()==1)player.pauseVideo();else player.playVideo();}\n"
           "</script>\n"
           // The player's own script comes last, so that everything it calls is there; when it
           // cannot be fetched (no network) the tile hears so and says it, instead of a dark page.
           "<script src=\"" +
           playerOrigin(s.playerHost).value_or(defaultPlayerHost) +
           "/iframe_api\" onerror=\"post({unavailable:1})\"></script>\n"
           "</head><body><div id=\"p\"></div></body></html>\n";
}

// The object is put together by hand because nlohmann's default object sorts its keys, which would
// place list first. An absent video is written as null, and the page then loads the list and
// leaves start unused.
std::string playCall(const TVLink::Target& target) {
    auto text = [](const std::optional<std::string>& value) {
        // ASCII output also escapes U+2028 and U+2029, which older JavaScript engines refuse
        // inside a string literal.
        return value ? json(*value).dump(-1, ' ', true) : std::string("null");
    };
    // Keys in the order the page reads them: video, list, start.
    std::string object = "{\"video\":" + text(target.video) + ",\"list\":" + text(target.list) +
                         ",\"start\":" + std::to_string(target.start) + "}";
    return "vornPlay(" + object + ")";
}

// Until the player is ready the page drops this call and the three below; only vornPlay is kept
// for later.
std::string muteCall(bool muted) { return std::string("vornMute(") + (muted ? "true" : "false") + ")"; }
// A volume above 0 also unmutes the player, while 0 leaves the mute state as it is.
std::string volumeCall(int volume) { return "vornVolume(" + std::to_string(volume) + ")"; }
std::string nextCall() { return "vornNext()"; }
std::string toggleCall() { return "vornToggle()"; }

}  // namespace vorn::PlayerPage
