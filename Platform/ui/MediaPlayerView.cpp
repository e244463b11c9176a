#include "Platform/ui/MediaPlayerView.h"

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"

namespace vorn {

namespace {

// Main thread only, like every view.
std::vector<std::string>& record() {
    static std::vector<std::string> r;
    return r;
}

}  // namespace

MediaPlayerView::MediaPlayerView(CGRect frame) : View(frame) { setWantsLayer(true); }

void MediaPlayerView::setPlayerURL(const std::string& url) {
    if (playing_) pause();
    url_ = url;
    if (!url.empty()) record().push_back("url " + url);
    setNeedsDisplay();
}

void MediaPlayerView::play() {
    if (url_.empty() || playing_) return;
    playing_ = true;
    record().push_back("play");
    setNeedsDisplay();
}

void MediaPlayerView::pause() {
    if (!playing_) return;
    playing_ = false;
    record().push_back("pause");
    setNeedsDisplay();
}

void MediaPlayerView::draw(GraphicsContext& ctx, const CGRect&) {
    const CGRect b = bounds();
    ctx.setFillColor(Color::rgb(0.04, 0.04, 0.05));
    ctx.fill(b);
    if (controlsStyle == ControlsStyle::none || url_.empty()) return;
    // The floating control: a pause bar pair while playing, a play triangle while paused.
    const CGPoint c{b.midX(), b.maxY() - 28};
    ctx.setFillColor(Color::white(1, 0.85));
    if (playing_) {
        ctx.fill(CGRect(c.x - 7, c.y - 8, 5, 16));
        ctx.fill(CGRect(c.x + 2, c.y - 8, 5, 16));
    } else {
        Path triangle;
        triangle.moveTo({c.x - 6, c.y - 8});
        triangle.lineTo({c.x + 8, c.y});
        triangle.lineTo({c.x - 6, c.y + 8});
        triangle.closeSubpath();
        ctx.fill(triangle);
    }
}

std::vector<std::string> MediaPlayerView::recorded() { return record(); }

void MediaPlayerView::resetRecord() { record().clear(); }

}  // namespace vorn
