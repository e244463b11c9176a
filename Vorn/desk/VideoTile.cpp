/*
 * Runs a video player as a web page inside a desk tile. The factory builds the tile, wires the
 * page's callbacks and only then loads the page with a shuffled list of videos. Control then goes
 * both ways: the tile's methods run scripts in the page, and the page reports errors, ended videos
 * and a missing player back through heard. A request made before the page has finished loading
 * waits in pending. The rotation is shared by all tiles, while volume and mute belong to each
 * tile.
 */
#include "Vorn/desk/VideoTile.h"

#include <algorithm>
#include <random>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/ui/Window.h"
#include "Platform/web/WebView.h"
#include "Vorn/VornVersion.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/desk/TermWindow.h"
#include "Vorn/desk/RoundedTileContent.h"
#include "Vorn/desk/TileWindow.h"
#include "Vorn/base/Log.h"
#include "VornCore/web/PlayerPage.h"

namespace vorn {

namespace {

constexpr const char* kLastVideo = "vorn.tv.lastVideo";
constexpr const char* kUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/26.0 Safari/605.1.15";

// setVideoIDs replaces this list, but a page already loaded keeps its own copy until the next
// load.
std::vector<std::string>& rotation() {
    static std::vector<std::string> ids = VideoTile::builtInIDs();
    return ids;
}

int clampVolume(int64_t value) { return int(std::clamp<int64_t>(value, 0, 100)); }

}  // namespace

const std::vector<std::string>& VideoTile::builtInIDs() {
    static const std::vector<std::string> ids{"jfKfPfyJRdk", "DWcJFNfaw9c", "lTRiuFIWV54", "7NOSDKb0HlU",
                                              "rUxyKA_-grg", "n61ULEU7CO0", "MVPTGNGiI-4", "tNkZsRW7h2c",
                                              "hHW1oY26kxQ", "36YnV9STBqc", "4xDzrJKXOOY"};
    return ids;
}

const std::vector<std::string>& VideoTile::videoIDs() { return rotation(); }

void VideoTile::setVideoIDs(const std::vector<std::string>& ids) {
    // Identifiers go into the page's script: anything that is not one is dropped here.
    auto valid = PlayerPage::validIDs(ids);
    if (valid.size() < ids.size())
        Log::warn("VORN\u00B7TV " + std::to_string(ids.size() - valid.size()) + " configured video(s) are no video id \u2014 left out");
    // A list with no valid id leaves the current rotation in place, so it cannot become empty
    // here.
    if (!valid.empty()) rotation() = valid;
}

std::shared_ptr<VideoTile> VideoTile::make(double) {
    const auto& config = AppConfig::shared().effective();
    return make(config.tvVolume, RunLoop::main(), UserDefaults::standard(), config.tvPlayerHost);
}

std::shared_ptr<VideoTile> VideoTile::make(int64_t configuredVolume, RunLoop& loop, UserDefaults& defaults, const std::string& playerHost) {
    std::shared_ptr<VideoTile> tile(new VideoTile(configuredVolume, loop, defaults, playerHost));
    // The callbacks need a weak pointer, which exists only once a shared pointer owns the tile, so
    // they are wired here and not in the constructor.
    std::weak_ptr<VideoTile> weak = tile;
    // The page's handler holds the tile weakly: a late message after the tile is gone is dropped.
    tile->web->addScriptMessageHandler("vorn", [weak](const nlohmann::json& body, const ScriptMessageOrigin&) {
        if (auto self = weak.lock()) self->heard(body);
    });
    tile->web->didFinish = [weak] {
        auto self = weak.lock();
        if (!self) return;
        Log::info("VORN\u00B7TV loaded");
        self->loaded = true;
        // pending is copied and cleared before play, and loaded is already true, so play sends the
        // request to the page instead of holding it again.
        if (auto held = self->pending) {
            self->pending.reset();
            self->play(*held);
        }
    };
    tile->web->didFail = [](const std::string& description) { Log::warn("VORN\u00B7TV failed: " + description); };
    // The engine's renderer ended: the page is built again (a request made meanwhile waits for it).
    tile->web->webContentProcessDidTerminate = [weak] {
        auto self = weak.lock();
        if (!self) return;
        Log::warn("VORN\u00B7TV the player's page ended \u2014 loading it again");
        // While this is false, play holds a request in pending; didFinish sends it to the rebuilt
        // page.
        self->loaded = false;
        self->load();
    };
    tile->load();
    return tile;
}

void VideoTile::heard(const nlohmann::json& body) {
    if (!body.is_object()) return;
    if (auto error = body.find("error"); error != body.end() && error->is_number_integer()) {
        if (!current) return;
        TVLink::Target target = *current;
        // Cleared before onError, so a handler that calls play at once keeps its new target.
        current.reset();
        int code = error->get<int>();
        Log::warn("VORN\u00B7TV could not play " + target.label() + " (YouTube error " + std::to_string(code) + ")");
        if (onError) onError(target, code);
    } else if (body.contains("ended")) {
        current.reset();
    } else if (body.contains("unavailable") && !playerUnavailable) {
        // Nothing can play without the player's script: the face says so rather than stay dark.
        playerUnavailable = true;
        Log::warn("VORN\u00B7TV the player could not be loaded from " + playerHost_);
        web->setNotice("The video player could not be loaded from " + playerHost_ + " \u2014 the TV needs the network to play.");
    }
}

// The order matters: a page can finish loading although its player script did not arrive, so the
// missing player is tested before loaded.
std::string VideoTile::playerState() const {
    if (web->engineMissing()) return "no engine";
    if (playerUnavailable) return "unavailable";
    return loaded ? "loaded" : "loading";
}

VideoTile::VideoTile(int64_t configuredVolume, RunLoop& loop, UserDefaults& defaults, std::string playerHost)
    : loop_(loop), defaults_(defaults), playerHost_(PlayerPage::playerOrigin(playerHost).value_or(PlayerPage::defaultPlayerHost)) {
    // A configured 150 gives volume 100, unmuted; 0 or -5 gives volume 0, muted.
    volume = clampVolume(configuredVolume);
    muted = configuredVolume < 1;
    const CGRect content(200, 200, 960, 540);
    web = std::make_shared<WebView>(CGRect(0, 0, content.width(), content.height()), loop_);
    // The rotation starts by itself: no video waits for a click.
    web->mediaTypesRequiringUserActionForPlayback = WebView::MediaTypes::none;
    web->customUserAgent = kUserAgent;
    web->dataStoreIdentifier = storeIdentifier;
    web->drawsBackground = false;
    // A player served from elsewhere than the service (a mirror on this machine or its network) is
    // reachable from the page, whose origin is a public one.
    web->localNetworkAccess = playerHost_ != PlayerPage::defaultPlayerHost;
    web->engineMissingText =
        "The web engine is not installed \u2014 the TV cannot play. Install it with: sudo apt-get install chromium-headless-shell";
    window = std::make_shared<TileWindow>(content, WindowStyle::resizable);
    TermWindow::styleAsTile(*window, "VORN\u00B7TV");
    window->setContentView(RoundedTileContent::make(content, web));
}

VideoTile::~VideoTile() {
    if (web) web->removeAllScriptMessageHandlers();
}

void VideoTile::load() {
    std::vector<std::string> ids = rotation();
    static std::mt19937 random{std::random_device{}()};
    std::shuffle(ids.begin(), ids.end(), random);
    // Two pages in a row never start with the same video.
    if (ids.size() >= 2 && ids[0] == defaults_.string(kLastVideo).value_or("")) std::swap(ids[0], ids[1]);
    if (ids.empty()) ids = {builtInIDs().front()};
    defaults_.setString(kLastVideo, ids[0]);
    Log::info("VORN\u00B7TV \u2192 " + ids[0] + " (" + std::to_string(ids.size()) + " in rotation)");
    // Cleared so that the new page can report a missing player again; heard ignores repeats while
    // it is set.
    playerUnavailable = false;
    web->setNotice({});
    // The tile's present volume and mute go into the page, so a reload keeps them.
    PlayerPage::Settings settings{ids, ids[0], muted, volume, playerHost_};
    web->loadHTMLString(PlayerPage::html(settings), std::string(kMakerSite) + "/vorn/tv");
}

void VideoTile::call(const std::string& script) { web->evaluateJavaScript(script); }

void VideoTile::play(const TVLink::Target& target) {
    current = target;
    if (!loaded) {
        // Only the latest request is held: a second one before loading ends replaces the first.
        pending = target;
        return;
    }
    call(PlayerPage::playCall(target));
    Log::info("VORN\u00B7TV \u25B6 " + target.label());
}

void VideoTile::toggleMute() {
    muted = !muted;
    call(PlayerPage::muteCall(muted));
    Log::info(muted ? "VORN\u00B7TV muted" : "VORN\u00B7TV unmuted");
}

void VideoTile::adjustVolume(int by) {
    // From 95, +10 stops at 100; from 5, -10 stops at 0 and mutes. A step that ends above 0 clears
    // the mute flag. The sum is made in 64 bits so that a large step cannot overflow.
    volume = clampVolume(int64_t(volume) + by);
    muted = volume == 0;
    call(PlayerPage::volumeCall(volume));
    Log::info("VORN\u00B7TV volume " + std::to_string(volume));
}

void VideoTile::setVolume(int64_t value) {
    volume = clampVolume(value);
    muted = value < 1;
    call(PlayerPage::volumeCall(volume));
    if (muted) call(PlayerPage::muteCall(true));
    Log::info("VORN\u00B7TV volume " + std::to_string(volume) + " (config)");
}

void VideoTile::next() { call(PlayerPage::nextCall()); }

void VideoTile::togglePlay() { call(PlayerPage::toggleCall()); }

}  // namespace vorn
