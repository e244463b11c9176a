#pragma once
// The player view of a video (AVPlayerView with its player): it takes a file URL, plays and pauses,
// and shows its floating controls. Nothing is decoded here: the view draws a dark frame with the
// file's name, the play state and the position, which advances on the run loop's clock while
// playing; every URL given and every play and pause is recorded for whoever looks.
#include <string>
#include <vector>

#include "Platform/ui/View.h"

namespace vorn {

class RunLoop;

class MediaPlayerView : public View {
public:
    enum class ControlsStyle { none, inlineStyle, floating, minimal };
    // The position runs on `loop`'s clock (the main loop when none is given).
    explicit MediaPlayerView(CGRect frame = {}, RunLoop* loop = nullptr);
    ~MediaPlayerView() override;

    ControlsStyle controlsStyle = ControlsStyle::inlineStyle;

    // A new player for the URL (none: the player is detached); it starts paused.
    void setPlayerURL(const std::string& url);
    const std::string& playerURL() const { return url_; }
    bool hasPlayer() const { return !url_.empty(); }
    bool isPlaying() const { return playing_; }
    void play();
    void pause();
    // Seconds played of the current item; a new URL starts again at 0.
    double currentTime() const;
    // "m:ss", or "h:mm:ss" from an hour on.
    static std::string timeLabel(double seconds);

    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;

    // What every player was asked, in order: "url <url>", "play", "pause".
    static std::vector<std::string> recorded();
    static void resetRecord();

private:
    std::string url_;
    bool playing_ = false;
    RunLoop* loop_;
    double position_ = 0;   // seconds played before the current run
    double since_ = 0;      // the clock when the current run started
    uint64_t ticker_ = 0;   // repaints the position while playing
};

}  // namespace vorn
