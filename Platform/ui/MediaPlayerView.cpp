#include "Platform/ui/MediaPlayerView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"
#include "VornCore/text/Url.h"

namespace vorn {

namespace {

// Main thread only, like every view.
std::vector<std::string>& record() {
    static std::vector<std::string> r;
    return r;
}

}  // namespace

MediaPlayerView::MediaPlayerView(CGRect frame, RunLoop* loop) : View(frame), loop_(loop ? loop : &RunLoop::main()) {
    setWantsLayer(true);
}

MediaPlayerView::~MediaPlayerView() {
    if (ticker_) loop_->cancel(ticker_);
}

double MediaPlayerView::currentTime() const { return position_ + (playing_ ? std::max(0.0, loop_->now() - since_) : 0.0); }

std::string MediaPlayerView::timeLabel(double seconds) {
    const long long total = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(seconds) : 0;
    char text[32];
    if (total >= 3600) std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    else std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    return text;
}

void MediaPlayerView::setPlayerURL(const std::string& url) {
    if (playing_) pause();
    position_ = 0;
    url_ = url;
    if (!url.empty()) record().push_back("url " + url);
    setNeedsDisplay();
}

void MediaPlayerView::play() {
    if (url_.empty() || playing_) return;
    playing_ = true;
    since_ = loop_->now();
    record().push_back("play");
    // The shown position moves on once a second while playing.
    ticker_ = loop_->every(1, [this] { setNeedsDisplay(); });
    setNeedsDisplay();
}

void MediaPlayerView::pause() {
    if (!playing_) return;
    position_ = currentTime();
    playing_ = false;
    if (ticker_) loop_->cancel(ticker_);
    ticker_ = 0;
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
    // The file's name at the top, the position beside the control.
    const size_t slash = url_.find_last_of('/');
    const std::string last = slash == std::string::npos ? url_ : url_.substr(slash + 1);
    const std::string name = Url::percentDecoded(last).value_or(last);
    TextLayout::Options cut;
    cut.truncation = TextTruncation::middle;
    cut.width = std::max(0.0, b.width() - 32);
    drawText(ctx, AttributedString(name, TextAttributes{Font::system(13, Font::Weight::semibold), Color::white(0.9)}),
             CGRect(16, isFlipped() ? 12 : b.maxY() - 32, std::max(0.0, b.width() - 32), 20), cut);
    drawText(ctx, AttributedString(timeLabel(currentTime()), TextAttributes{Font::monospacedSystem(12), Color::white(0.85)}),
             CGRect(c.x + 16, c.y - 10, 90, 20), TextLayout::Options{});
}

std::vector<std::string> MediaPlayerView::recorded() { return record(); }

void MediaPlayerView::resetRecord() { record().clear(); }

}  // namespace vorn
