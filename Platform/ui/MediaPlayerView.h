#pragma once
// The player view of a video (AVPlayerView with its player): it takes a file URL, plays and pauses,
// and shows its floating controls. Nothing is decoded here: the view draws a dark frame with the
// play state, and every URL given and every play and pause is recorded for whoever looks.
#include <string>
#include <vector>

#include "Platform/ui/View.h"

namespace vorn {

class MediaPlayerView : public View {
public:
    enum class ControlsStyle { none, inlineStyle, floating, minimal };
    explicit MediaPlayerView(CGRect frame = {});

    ControlsStyle controlsStyle = ControlsStyle::inlineStyle;

    // A new player for the URL (none: the player is detached); it starts paused.
    void setPlayerURL(const std::string& url);
    const std::string& playerURL() const { return url_; }
    bool hasPlayer() const { return !url_.empty(); }
    bool isPlaying() const { return playing_; }
    void play();
    void pause();

    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;

    // What every player was asked, in order: "url <url>", "play", "pause".
    static std::vector<std::string> recorded();
    static void resetRecord();

private:
    std::string url_;
    bool playing_ = false;
};

}  // namespace vorn
