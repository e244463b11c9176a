#pragma once
// The player view of a video or sound file (AVPlayerView with its player): it takes a file URL and
// plays it through a media pipeline (GStreamer): the newest video frame fills the view (black bars
// keep its proportions), the sound goes to the sound server, and the controls show the play state,
// the position and the duration the pipeline reports. A file that does not play shows why, in the
// view and in the log. Every URL given and every play and pause is recorded for whoever looks.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/media/MediaPipeline.h"
#include "Platform/ui/View.h"

namespace vorn {

class RunLoop;

class MediaPlayerView : public View {
public:
    enum class ControlsStyle { none, inlineStyle, floating, minimal };
    // The player reports to `loop` (the main loop when none is given).
    explicit MediaPlayerView(CGRect frame = {}, RunLoop* loop = nullptr);
    ~MediaPlayerView() override;

    ControlsStyle controlsStyle = ControlsStyle::inlineStyle;

    // A new player for the URL (none: the player is detached); it opens paused, showing the first
    // frame.
    void setPlayerURL(const std::string& url);
    const std::string& playerURL() const { return url_; }
    bool hasPlayer() const { return pipeline_ != nullptr; }
    // Playing, or asked to play while the file opens.
    bool isPlaying() const;
    void play();
    void pause();
    void seek(double seconds);
    void setVolume(double volume);
    void setMuted(bool muted);
    void setLoops(bool loops);
    // Seconds played of the current item, as the pipeline reports them; a new URL starts at 0.
    double currentTime() const;
    std::optional<double> duration() const;
    // The player's pipeline (none without a URL).
    const MediaPipeline* pipeline() const { return pipeline_.get(); }
    // "m:ss", or "h:mm:ss" from an hour on.
    static std::string timeLabel(double seconds);

    bool isFlipped() const override { return true; }
    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;
    void resizeSubviews(CGSize oldSize) override;
    void viewDidMoveToWindow() override;
    void mouseDown(const Event& e) override;
    bool acceptsFirstMouse(const Event*) const override { return true; }

    // Where the controls are, in the view's coordinates (empty without controls).
    CGRect controlsRect() const;
    CGRect playButtonRect() const;
    CGRect trackRect() const;

    // What every player was asked, in order: "url <url>", "play", "pause".
    static std::vector<std::string> recorded();
    static void resetRecord();

private:
    // A text laid out once and drawn at every frame until it or its width changes.
    struct KeptText {
        std::string text;
        double width = -1;
        std::unique_ptr<TextLayout> layout;
    };
    // Where the newest frame is drawn: fitted to the view and centred (none without a frame).
    std::optional<CGRect> frameRect() const;
    bool coveredByFrame() const;
    // Frames are asked for at the view's size in pixels of `scale`, from its next frame on.
    void fitFrameBox(double scale);
    double screenScale() const;
    void drawControls(GraphicsContext& ctx, double scale);
    // The bar, its button and its clock, drawn in the view's coordinates.
    void drawBar(GraphicsContext& ctx, const std::string& clock);
    void drawMessage(GraphicsContext& ctx, const std::string& title, const std::string& detail);
    // Draws `text` in `rect` (centred vertically) as drawText does, laying it out only when the
    // text or the rectangle's width differs from what `kept` holds.
    void drawKept(GraphicsContext& ctx, KeptText& kept, const std::string& text, const TextAttributes& attributes,
                  const CGRect& rect, TextLayout::Options options);
    std::string name() const;

    std::string url_;
    RunLoop* loop_;
    std::shared_ptr<MediaPipeline> pipeline_;
    int boxWidth_ = 0, boxHeight_ = 0;  // the pixel box frames are scaled to
    KeptText title_, detail_, clock_;
    // The controls' bar as last drawn (without the track, which moves at every frame): drawn again
    // only when its size, the play state or the clock's text changes, and laid over each frame.
    struct KeptBar {
        Bitmap picture;
        double scale = 0;
        bool playing = false;
        std::string clock;
    };
    KeptBar bar_;
};

}  // namespace vorn
