#include "VornCore/web/PlayerPage.h"

#include <nlohmann/json.hpp>

namespace vorn::PlayerPage {

using nlohmann::json;

namespace {

// JSON for a script element: "</" cannot close the element early.
std::string scriptSafe(const json& value) {
    std::string text = value.dump(-1, ' ', true);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/') out += "<\\";
        else out += text[i];
    }
    return out;
}

}  // namespace

std::vector<std::string> validIDs(const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    for (const auto& id : ids)
        if (TVLink::isID(id)) out.push_back(id);
    return out;
}

std::string configJSON(const Settings& s) {
    json config = {{"series", validIDs(s.series)},
                   {"start", TVLink::isID(s.start) ? json(s.start) : json(nullptr)},
                   {"muted", s.muted},
                   {"volume", s.volume}};
    return scriptSafe(config);
}

std::string html(const Settings& s) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
           "<style>html,body{margin:0;height:100%;background:#050c14;overflow:hidden}"
           "#p{position:absolute;top:0;left:0;width:100%;height:100%}</style>\n"
           "<script type=\"application/json\" id=\"vorn-tv-config\">" +
           configJSON(s) +
           "</script>\n"
           "<script src=\"" +
           s.playerHost +
           "/iframe_api\"></script>\n"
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
           "</script>\n</head><body><div id=\"p\"></div></body></html>\n";
}

std::string playCall(const TVLink::Target& target) {
    auto text = [](const std::optional<std::string>& value) {
        return value ? json(*value).dump(-1, ' ', true) : std::string("null");
    };
    // Keys in the order the page reads them: video, list, start.
    std::string object = "{\"video\":" + text(target.video) + ",\"list\":" + text(target.list) +
                         ",\"start\":" + std::to_string(target.start) + "}";
    return "vornPlay(" + object + ")";
}

std::string muteCall(bool muted) { return std::string("vornMute(") + (muted ? "true" : "false") + ")"; }
std::string volumeCall(int volume) { return "vornVolume(" + std::to_string(volume) + ")"; }
std::string nextCall() { return "vornNext()"; }
std::string toggleCall() { return "vornToggle()"; }

}  // namespace vorn::PlayerPage
