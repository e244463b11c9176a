// The service-panel, diagnostics and video verbs: the `tv` verb over the desk's video tile, and the
// window manager's desk forwarding the rest to the manager.
#include "Vorn/control/ServiceVerbs.h"

#include <nlohmann/json.hpp>

#include "Vorn/control/WindowManagerControl.h"
#include "Vorn/desk/VideoTile.h"
#include "Vorn/cloudflare/CloudflarePanel.h"
#include "Vorn/ring/DeskNavigation.h"
#include "Vorn/tiles/DeskTiles.h"
#include "Vorn/tollo/TolloPanel.h"
#include "Vorn/usage/DeskUsage.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/tiles/DeskServiceParts.h"

namespace vorn {

namespace ServiceVerbs {

CommandResult tv(const std::vector<std::string>& words, DeskControl& desk) {
    const std::string sub = words.empty() ? "status" : words[0];
    // Takes a new snapshot on each call, so the reply after an action describes the desk as it is
    // then.
    auto video = [&desk] {
        DeskControl::VideoState state = desk.videoState();
        return CommandResult::success(
            {{"on", state.on}, {"muted", state.muted}, {"volume", state.volume}, {"playing", state.playing}, {"player", state.player}});
    };
    // Status is answered before the availability test, so it can be asked even when the desk
    // offers no video.
    if (sub == "status") return video();
    if (sub != "play" && sub != "toggle" && sub != "next" && sub != "pause" && sub != "mute")
        return CommandResult::refusal(ReplyCode::usage,
                                      "usage: vorn tv [play [<youtube link|video id>]|toggle|next|pause|mute|status]");
    if (!desk.offersVideo()) return CommandResult::refusal(ReplyCode::notRun, "tv: the video tile is not available yet");
    if (sub == "play") {
        std::optional<std::string> link;
        // The remaining words are joined with single spaces, so `play a b` passes "a b". With none
        // the link stays unset, which tells the desk that play was asked for without one.
        for (size_t i = 1; i < words.size(); ++i) link = (link ? *link + " " : std::string()) + words[i];
        return desk.tvPlay(link);
    }
    // Toggle works whether or not the tile is on. The other three act only on a tile that is on;
    // otherwise they do nothing, and the reply shows it as off. Pause flips playback, so a second
    // `tv pause` asks for it to resume.
    if (sub == "toggle") desk.toggleVideoTile();
    else if (desk.videoState().on && sub == "next") desk.videoNext();
    else if (desk.videoState().on && sub == "pause") desk.videoTogglePlay();
    else if (desk.videoState().on && sub == "mute") desk.videoToggleMute();
    return video();
}

}  // namespace ServiceVerbs

// The forwarding verbs here share one shape: onManager gets the text for a missing window manager
// and a lambda for the case where there is one. The lambda makes the reply that is returned, so
// capturing the words by reference is enough.
CommandResult WindowManagerControl::cliDoctor() {
    return onManager("doctor: no window manager",
                     [this](DeskCore& wm) { return CommandResult::success(ServiceVerbs::cliDoctor(wm, socketPath)); });
}
// The service is lent as a raw pointer for the length of the call; desk usage keeps ownership.
CommandResult WindowManagerControl::cliAI(const std::vector<std::string>& w) {
    return onManager("ai: no window manager", [&w](DeskCore& wm) { return ServiceVerbs::cliAI(deskServiceParts(wm).deskUsage->service.get(), w); });
}
CommandResult WindowManagerControl::cliMinimums(const std::vector<std::string>& w) {
    return onManager("minimums: no window manager", [&w](DeskCore& wm) { return ServiceVerbs::cliMinimums(wm, w); });
}
// The search gets only the navigation part, not the whole manager.
CommandResult WindowManagerControl::cliFind(const std::vector<std::string>& w) {
    return onManager("find: no window manager", [&w](DeskCore& wm) { return ServiceVerbs::cliFind(*wm.navigation, w); });
}
CommandResult WindowManagerControl::cliCloudflare(const std::vector<std::string>& w) {
    return onManager("cloudflare: no window manager", [&w](DeskCore& wm) { return deskServiceParts(wm).cloudflarePanel->cli(w); });
}
CommandResult WindowManagerControl::cliTollo(const std::vector<std::string>& w) {
    return onManager("tollo: no window manager", [&w](DeskCore& wm) { return deskServiceParts(wm).tolloPanel->cli(w); });
}

// A manager that is gone and a tile that does not exist both give the default state. The `on` flag
// therefore stands for the tile's existence, not for playback.
DeskControl::VideoState WindowManagerControl::videoState() {
    VideoState state;
    // The locked pointer stays in scope for the whole function, which keeps the manager, and the
    // tile read through it, alive while the state is copied.
    auto wm = wm_.lock();
    const auto& video = wm ? wm->deskTiles->video : nullptr;
    if (!video) return state;
    state.on = true;
    state.muted = video->muted;
    state.volume = video->volume;
    // With nothing current the playing field keeps its default.
    if (video->current) state.playing = video->current->label();
    state.player = video->playerState();
    return state;
}
// An unset link is handed on unchanged; the tiles decide what to play.
CommandResult WindowManagerControl::tvPlay(const std::optional<std::string>& link) {
    return onManager("tv: no window manager", [&link](DeskCore& wm) { return wm.deskTiles->tvPlay(link); });
}
// There is no reply to carry a refusal, so with the manager gone the call does nothing.
void WindowManagerControl::toggleVideoTile() {
    if (auto wm = wm_.lock()) wm->deskTiles->toggleVideoTile();
}
// Needs the tile as well as the manager, and both are tested here, so a direct call without a tile
// has no effect.
void WindowManagerControl::videoNext() {
    if (auto wm = wm_.lock(); wm && wm->deskTiles->video) wm->deskTiles->video->next();
}
void WindowManagerControl::videoTogglePlay() {
    if (auto wm = wm_.lock(); wm && wm->deskTiles->video) wm->deskTiles->video->togglePlay();
}
// Flips the sound rather than setting it, so the caller learns the result by reading the video
// state afterwards.
void WindowManagerControl::videoToggleMute() {
    if (auto wm = wm_.lock(); wm && wm->deskTiles->video) wm->deskTiles->video->toggleMute();
}

}  // namespace vorn
