#pragma once
// The video tile: a window whose web view holds the player page the tile composes itself. It starts
// a shuffled rotation (never twice in a row with the same video), plays a requested video or
// playlist, mutes, changes volume, skips and pauses by calling the page, and hears back from the page
// when a requested video fails or ends. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/tv/TVLink.h"

namespace vorn {

class RunLoop;
class UserDefaults;
class WebView;
class Window;

class VideoTile : public std::enable_shared_from_this<VideoTile> {
public:
    // The configured `[tv]` volume is read from the configuration service.
    static std::shared_ptr<VideoTile> make(double screenHeight);
    static std::shared_ptr<VideoTile> make(int64_t configuredVolume, RunLoop& loop, UserDefaults& defaults,
                                           const std::string& playerHost = "https://www.youtube.com");
    ~VideoTile();

    std::shared_ptr<Window> window;
    std::shared_ptr<WebView> web;
    bool muted = false;
    int volume = 0;
    std::optional<TVLink::Target> current;  // asked for and not yet ended or failed
    std::optional<TVLink::Target> pending;  // asked for before the page loaded
    bool loaded = false;
    // The page could not fetch the player's script (no network): the face says so.
    bool playerUnavailable = false;
    // The player's error for a requested target (101 and 150: embedding refused, 100: not found).
    std::function<void(const TVLink::Target&, int code)> onError;

    void play(const TVLink::Target& target);
    void toggleMute();
    void adjustVolume(int by);
    void setVolume(int64_t value);
    void next();
    void togglePlay();
    // The player as the tile knows it: "loading", "loaded", "unavailable" (its script could not be
    // fetched) or "no engine" (the web engine is not installed).
    std::string playerState() const;

    // The rotation of the next tile; the built-in list until a configured one replaces it. Only
    // video ids are kept: anything else never reaches the page.
    static const std::vector<std::string>& videoIDs();
    static void setVideoIDs(const std::vector<std::string>& ids);
    static const std::vector<std::string>& builtInIDs();
    // The page's persistent data store identity.
    static constexpr const char* storeIdentifier = "1E5A2A5E-0000-4C00-8000-0000000000A1";

private:
    VideoTile(int64_t configuredVolume, RunLoop& loop, UserDefaults& defaults, std::string playerHost);
    void heard(const nlohmann::json& body);
    void load();
    void call(const std::string& script);

    RunLoop& loop_;
    UserDefaults& defaults_;
    std::string playerHost_;
};

}  // namespace vorn
