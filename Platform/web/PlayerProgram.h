#pragma once
// The page program of the video tile's player page: it reads the page's embedded configuration
// ("vorn-tv-config"), becomes ready a second after the page loads, plays the rotation on the run
// loop's clock (three minutes a video, repeating; held paused until a click when the view lets no
// media play by itself), and answers vornPlay, vornMute, vornVolume,
// vornNext and vornToggle as the player would. No network: the player script is never fetched. A
// driver may make the requested video fail with a code or end.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/web/WebView.h"

namespace vorn {

class RunLoop;

class PlayerProgram final : public PageProgram {
public:
    // None when the page holds no player configuration.
    static std::unique_ptr<PlayerProgram> fromPage(const std::string& html);
    ~PlayerProgram() override;

    void started(WebView& view) override;
    void evaluate(WebView& view, const std::string& script) override;
    std::vector<std::string> shown() const override;
    nlohmann::json drive(WebView& view, const nlohmann::json& request) override;
    void userGesture(WebView& view) override;

    static constexpr double readyAfter = 1.0;
    static constexpr double secondsPerVideo = 180.0;

    bool ready = false;
    bool muted = false;
    bool playing = false;
    int volume = 60;
    std::vector<std::string> series;
    size_t index = 0;
    nlohmann::json playingNow;  // {"video":…} or {"list":…}
    nlohmann::json pending;     // a vornPlay request held until ready
    nlohmann::json asked;       // the requested video or playlist, until it fails or ends

private:
    void play(const nlohmann::json& request);
    void resumeRotation();
    void advance();
    bool mayPlay() const;
    RunLoop* loop_ = nullptr;
    WebView* view_ = nullptr;  // the view owning this program
    uint64_t timer_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vorn
