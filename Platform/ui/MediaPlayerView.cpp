/*
 * Shows a media pipeline's newest frame in a view, with a control bar over it, and turns clicks
 * into play, pause and seek. Setting a URL opens a pipeline whose change callback marks the view
 * for redraw; each draw then reads state, frame and position from it afresh. The pixel size of the
 * view is passed to the pipeline whenever it changes, so frames arrive ready to show. Text layouts
 * and the bar's picture are kept between draws and rebuilt when their keys differ. Without a
 * pipeline, the playback calls do nothing.
 */
#include "Platform/ui/MediaPlayerView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Image.h"
#include "Platform/graphics/Path.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Window.h"
#include "VornCore/text/Url.h"

namespace vorn {

namespace {

// Main thread only, like every view.
std::vector<std::string>& record() {
    // One list shared by all views; it grows until resetRecord clears it.
    static std::vector<std::string> r;
    return r;
}

// In view units, not pixels. The bar's height is also the side of the square play button.
constexpr double barHeight = 30;
constexpr double barMargin = 10;

}  // namespace

MediaPlayerView::MediaPlayerView(CGRect frame, RunLoop* loop) : View(frame), loop_(loop ? loop : &RunLoop::main()) {
    setWantsLayer(true);
}

MediaPlayerView::~MediaPlayerView() {
    // The callback holds a plain pointer to this view, and the pipeline is shared and may outlive
    // it, so the callback is cleared first.
    if (pipeline_) pipeline_->onChange = nullptr;
}

std::string MediaPlayerView::timeLabel(double seconds) {
    // Fractions are cut off, and negative, infinite or NaN times count as 0. 3725.9 gives
    // "1:02:05", 65 gives "1:05".
    const long long total = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(seconds) : 0;
    char text[32];
    if (total >= 3600) std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    else std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    return text;
}

void MediaPlayerView::setPlayerURL(const std::string& url) {
    // Pausing the old player first puts its "pause" in the record before the new "url" entry. The
    // old callback is then removed so that pipeline can no longer redraw this view.
    if (isPlaying()) pause();
    if (pipeline_) pipeline_->onChange = nullptr;
    pipeline_.reset();
    boxWidth_ = boxHeight_ = 0;
    url_ = url;
    if (!url.empty()) {
        record().push_back("url " + url);
        auto parsed = Url::parse(url);
        // A file URL is reduced to its path; anything else is passed on as given.
        const std::string path = parsed && parsed->isFile() ? parsed->path() : url;
        // The first frame already comes at the view's pixel size: none is scaled on the loop.
        const double scale = screenScale();
        boxWidth_ = static_cast<int>(std::lround(bounds().width() * scale));
        boxHeight_ = static_cast<int>(std::lround(bounds().height() * scale));
        // The box may be 0 by 0 here when the view has no size yet; fitFrameBox sends the real one
        // once there is a size.
        pipeline_ = MediaPipeline::open(path, *loop_, boxWidth_, boxHeight_);
        pipeline_->onChange = [this] { setNeedsDisplay(); };
    }
    setNeedsDisplay();
}

double MediaPlayerView::screenScale() const { return window() && window()->screen() ? window()->screen()->backingScaleFactor : 1; }

void MediaPlayerView::fitFrameBox(double scale) {
    const int w = static_cast<int>(std::lround(bounds().width() * scale)), h = static_cast<int>(std::lround(bounds().height() * scale));
    // An unchanged box must return early, since draw calls this each time; an empty one is not
    // sent, so the last usable size stays.
    if (!pipeline_ || w <= 0 || h <= 0 || (w == boxWidth_ && h == boxHeight_)) return;
    boxWidth_ = w;
    boxHeight_ = h;
    pipeline_->setFrameBox(w, h);
}

// A view made without a size (and sized when it is placed, in the same turn) asks for frames of
// its size before the first comes: else the first frames come at the video's own size, and the
// loop would scale them down at every draw until the pipeline follows.
void MediaPlayerView::resizeSubviews(CGSize) { fitFrameBox(screenScale()); }

void MediaPlayerView::viewDidMoveToWindow() { fitFrameBox(screenScale()); }

bool MediaPlayerView::isPlaying() const { return pipeline_ && pipeline_->playRequested(); }

void MediaPlayerView::play() {
    // Repeated calls and calls on a failed file return before the record is touched, so "play" is
    // noted only when the pipeline is really asked.
    if (!pipeline_ || isPlaying() || pipeline_->state() == MediaPipeline::State::failed) return;
    record().push_back("play");
    pipeline_->play();
    setNeedsDisplay();
}

void MediaPlayerView::pause() {
    if (!isPlaying()) return;
    record().push_back("pause");
    pipeline_->pause();
    setNeedsDisplay();
}

void MediaPlayerView::seek(double seconds) {
    if (pipeline_) pipeline_->seek(seconds);
    setNeedsDisplay();
}

void MediaPlayerView::setVolume(double volume) {
    if (pipeline_) pipeline_->setVolume(volume);
}

void MediaPlayerView::setMuted(bool muted) {
    if (pipeline_) pipeline_->setMuted(muted);
}

void MediaPlayerView::setLoops(bool loops) {
    if (pipeline_) pipeline_->setLoops(loops);
}

double MediaPlayerView::currentTime() const { return pipeline_ ? pipeline_->position() : 0; }

std::optional<double> MediaPlayerView::duration() const { return pipeline_ ? pipeline_->duration() : std::nullopt; }

std::string MediaPlayerView::name() const {
    const size_t slash = url_.find_last_of('/');
    const std::string last = slash == std::string::npos ? url_ : url_.substr(slash + 1);
    return Url::percentDecoded(last).value_or(last);
}

CGRect MediaPlayerView::controlsRect() const {
    if (controlsStyle == ControlsStyle::none || !pipeline_) return {};
    const CGRect b = bounds();
    // The view is flipped, so y grows downwards and the bar sits near the bottom: a 400 by 300
    // view gives x 10, y 260, width 380, height 30.
    return CGRect(barMargin, b.height() - barMargin - barHeight, std::max(0.0, b.width() - 2 * barMargin), barHeight);
}

CGRect MediaPlayerView::playButtonRect() const {
    const CGRect bar = controlsRect();
    if (bar.isEmpty()) return {};
    return CGRect(bar.minX(), bar.minY(), barHeight, barHeight);
}

CGRect MediaPlayerView::trackRect() const {
    const CGRect bar = controlsRect();
    if (bar.isEmpty()) return {};
    // After the button and the "0:00 / 0:00" label, up to the bar's end.
    const double left = bar.minX() + barHeight + 96;
    return CGRect(left, bar.midY() - 2, std::max(0.0, bar.maxX() - 12 - left), 4);
}

std::optional<CGRect> MediaPlayerView::frameRect() const {
    if (!pipeline_ || pipeline_->state() == MediaPipeline::State::failed) return std::nullopt;
    const Bitmap& frame = pipeline_->frame();
    if (!frame.isValid() || frame.width() <= 0 || frame.height() <= 0) return std::nullopt;
    const CGRect b = bounds();
    // The smaller ratio keeps the whole frame visible: 1920 by 1080 in 400 by 300 takes 400/1920,
    // giving 400 by 225 with 37.5 free above and below.
    const double fit = std::min(b.width() / frame.width(), b.height() / frame.height());
    const CGSize size{frame.width() * fit, frame.height() * fit};
    return CGRect(b.midX() - size.width / 2, b.midY() - size.height / 2, size.width, size.height);
}

bool MediaPlayerView::coveredByFrame() const {
    const std::optional<CGRect> shown = frameRect();
    const CGRect b = bounds();
    // Fitting multiplies and divides doubles, so an exact comparison could miss a full cover by a
    // rounding error.
    constexpr double slack = 1e-6;
    return shown && shown->width() >= b.width() - slack && shown->height() >= b.height() - slack;
}

void MediaPlayerView::draw(GraphicsContext& ctx, const CGRect&) {
    const CGRect b = bounds();
    // A frame comes at the view's pixel size, its bars included, and covers the whole view: the
    // background under it would be painted for nothing at every frame.
    if (!coveredByFrame()) {
        ctx.setFillColor(Color::rgb(0.04, 0.04, 0.05));
        ctx.fill(b);
    }
    if (!pipeline_) return;

    // Frames come scaled to the view's pixels, bars and all; the box follows the scale drawn at.
    const AffineTransform m = ctx.ctm();
    // The length of the transformed x unit vector is the scale, even under rotation. The floor of
    // 0.1 keeps later divisions by scale from meeting zero.
    const double scale = std::max(0.1, std::hypot(m.a, m.b));
    fitFrameBox(scale);

    const Bitmap& frame = pipeline_->frame();
    // A failed pipeline shows its reason and no controls, and does so even when the control style
    // is none.
    if (pipeline_->state() == MediaPipeline::State::failed) {
        drawMessage(ctx, name(), "Can\u2019t play this file: " + pipeline_->error());
        return;
    }
    if (const std::optional<CGRect> shown = frameRect()) {
        ctx.draw(Image(frame), *shown);
    } else if (controlsStyle != ControlsStyle::none) {
        std::string detail = pipeline_->state() == MediaPipeline::State::opening ? "Opening\u2026" : "";
        // A missing decoder takes the place of "Opening…", as it is the more useful thing to read
        // while no frame is there.
        if (!pipeline_->missingDecoder().empty()) detail = "No decoder here for " + pipeline_->missingDecoder();
        drawMessage(ctx, name(), detail);
    }
    if (controlsStyle != ControlsStyle::none) drawControls(ctx, scale);
}

void MediaPlayerView::drawMessage(GraphicsContext& ctx, const std::string& title, const std::string& detail) {
    const CGRect b = bounds();
    const double width = std::max(0.0, b.width() - 32);
    TextLayout::Options cut;
    cut.truncation = TextTruncation::middle;
    cut.width = width;
    // The name sits just above the middle and the detail just below: in a view 300 high, they take
    // 126 to 146 and 152 to 216.
    drawKept(ctx, title_, title, TextAttributes{Font::system(13, Font::Weight::semibold), Color::white(0.9)},
             CGRect(16, b.midY() - 24, width, 20), cut);
    if (detail.empty()) return;
    // The reason wraps under the name, four lines at most.
    TextLayout::Options wrap;
    wrap.width = width;
    wrap.wraps = true;
    wrap.maximumLines = 4;
    drawKept(ctx, detail_, detail, TextAttributes{Font::system(12), Color::white(0.75)}, CGRect(16, b.midY() + 2, width, 64),
             wrap);
}

void MediaPlayerView::drawKept(GraphicsContext& ctx, KeptText& kept, const std::string& text, const TextAttributes& attributes,
                               const CGRect& rect, TextLayout::Options options) {
    if (text.empty()) return;
    if (!options.width) options.width = rect.width();
    // Only text and width are compared, not the attributes or other options. Each KeptText must
    // therefore serve one fixed style, as title_, detail_ and clock_ do; sharing one between
    // styles would show a stale layout.
    if (!kept.layout || kept.text != text || kept.width != *options.width) {
        kept.layout = std::make_unique<TextLayout>(AttributedString(text, attributes), options);
        kept.text = text;
        kept.width = *options.width;
    }
    // The view is flipped: text is laid out top down as it draws.
    const double top = rect.minY() + std::max(0.0, (rect.height() - kept.layout->size().height) / 2);
    kept.layout->draw(ctx.cairo(), CGPoint{rect.minX(), top});
}

void MediaPlayerView::drawControls(GraphicsContext& ctx, double scale) {
    const CGRect bar = controlsRect();
    if (bar.isEmpty()) return;
    const std::optional<double> length = pipeline_->duration();
    const std::string clock = timeLabel(currentTime()) + " / " + (length ? timeLabel(*length) : "-:--");

    // The bar's picture is laid over every frame; its text and shapes are drawn again only when
    // they read differently (about once a second while playing), into the same pixels while its
    // size holds: a new picture each second cost the loop fresh pages from the system every time.
    const int w = std::max(1, static_cast<int>(std::lround(bar.width() * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(bar.height() * scale)));
    // Compared in whole pixels, so the same bitmap can serve again even when the scale or clock
    // has changed.
    const bool sameSize = bar_.picture.isValid() && bar_.picture.width() == w && bar_.picture.height() == h;
    if (!sameSize || bar_.scale != scale || bar_.playing != isPlaying() || bar_.clock != clock) {
        // The bar's fill is translucent, so the old clock and button would show through if they
        // were not cleared first.
        if (sameSize) bar_.picture.fill(Color::clear());
        else bar_.picture = Bitmap(w, h);
        bar_.scale = scale;
        bar_.playing = isPlaying();
        bar_.clock = clock;
        GraphicsContext picture(bar_.picture, scale);
        // Moves the bar's corner to the picture's origin, so drawBar can use view coordinates:
        // with the bar at (10, 260), that point lands on pixel (0, 0).
        picture.translateBy(-bar.minX(), -bar.minY());
        drawBar(picture, clock);
    }
    // The size is taken back from the rounded pixels, not from the bar, so the picture is laid
    // down one to one and not resampled.
    ctx.draw(Image(bar_.picture, scale), CGRect(bar.minX(), bar.minY(), w / scale, h / scale));

    const CGRect track = trackRect();
    if (track.width() <= 0) return;
    ctx.setFillColor(Color::white(1, 0.25));
    ctx.fill(Path::roundedRect(track, 2));
    // An unknown or zero length leaves just the empty track and avoids dividing by zero. At 30 of
    // 120 seconds, a 242 wide track is filled for 60.5.
    if (length && *length > 0) {
        const double done = std::clamp(currentTime() / *length, 0.0, 1.0);
        ctx.setFillColor(Color::white(1, 0.9));
        ctx.fill(Path::roundedRect(CGRect(track.minX(), track.minY(), track.width() * done, track.height()), 2));
    }
}

// Works only on the kept picture, so whatever is drawn here must depend on the size, scale, play
// state or clock that drawControls compares; anything else would go stale.
void MediaPlayerView::drawBar(GraphicsContext& ctx, const std::string& clock) {
    const CGRect bar = controlsRect();
    ctx.setFillColor(Color::rgb(0.08, 0.08, 0.1, 0.72));
    ctx.fill(Path::roundedRect(bar, 8));

    // A pause bar pair while playing, a play triangle otherwise.
    const CGRect button = playButtonRect();
    const CGPoint c{button.midX(), button.midY()};
    ctx.setFillColor(Color::white(1, 0.9));
    if (isPlaying()) {
        // Two strips 4 wide with a gap of 4, even about the button's centre.
        ctx.fill(CGRect(c.x - 6, c.y - 7, 4, 14));
        ctx.fill(CGRect(c.x + 2, c.y - 7, 4, 14));
    } else {
        Path triangle;
        triangle.moveTo({c.x - 5, c.y - 7});
        triangle.lineTo({c.x + 7, c.y});
        triangle.lineTo({c.x - 5, c.y + 7});
        triangle.closeSubpath();
        ctx.fill(triangle);
    }
    // The label begins 4 after the button and is 92 wide, so it ends exactly where trackRect
    // starts: 40 + 4 + 92 = 136. Change these numbers together with the 96 there.
    drawKept(ctx, clock_, clock, TextAttributes{Font::monospacedSystem(11), Color::white(0.85)},
             CGRect(button.maxX() + 4, bar.midY() - 8, 92, 16), TextLayout::Options{});
}

void MediaPlayerView::mouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    if (!pipeline_) return;
    if (playButtonRect().contains(p)) {
        if (isPlaying()) pause();
        else play();
        return;
    }
    const CGRect track = trackRect();
    // The track is only 4 high, so the clickable area reaches 8 further above and below, 20 in
    // all.
    const CGRect reach = track.insetBy(0, -8);
    // The width check guards the division. With a track from 136, 242 wide, a click at x 257 is
    // halfway and seeks to 60 of 120 seconds; while the duration is unknown, the click does
    // nothing.
    if (reach.contains(p) && track.width() > 0) {
        if (auto length = pipeline_->duration()) seek(*length * std::clamp((p.x - track.minX()) / track.width(), 0.0, 1.0));
    }
}

// Returns a copy, so a later reset does not change what the caller holds.
std::vector<std::string> MediaPlayerView::recorded() { return record(); }

void MediaPlayerView::resetRecord() { record().clear(); }

}  // namespace vorn
