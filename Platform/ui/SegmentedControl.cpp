/*
 * Keeps a row of segments and one selected index, where -1 means none. Frames aren't stored:
 * segmentFrames() works them out from the contents, font and bounds each time, and hit testing,
 * tool tips and drawing all go through it, so they agree on where a segment lies. Setters ignore
 * an index out of range, except that selecting one clears the selection.
 */
#include "Platform/ui/SegmentedControl.h"

#include <algorithm>
#include <cmath>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/TextLayout.h"
#include "Platform/ui/Event.h"

namespace vorn {

namespace {
constexpr double kPadding = 8;    // each side of a segment's content
constexpr double kImageGap = 4;   // between image and label
}  // namespace

SegmentedControl::SegmentedControl(CGRect frame) : Control(frame) {
    font = Font::system(12);
    // One tool-tip area over the whole control; the text is the segment's under the pointer.
    addToolTip(CGRect(-1e6, -1e6, 2e6, 2e6));
}

// Segments that remain keep their contents, and a negative count empties the row. Shrinking from 3
// to 2 with index 2 selected leaves -1.
void SegmentedControl::setSegmentCount(int count) {
    segments_.resize(static_cast<size_t>(std::max(0, count)));
    if (selected_ >= segmentCount()) selected_ = -1;
    setNeedsDisplay();
}

void SegmentedControl::setLabel(int segment, std::string text) {
    if (segment < 0 || segment >= segmentCount()) return;
    segments_[static_cast<size_t>(segment)].label = std::move(text);
    setNeedsDisplay();
}

std::string SegmentedControl::label(int segment) const {
    return segment >= 0 && segment < segmentCount() ? segments_[static_cast<size_t>(segment)].label : "";
}

void SegmentedControl::setImage(int segment, std::optional<Image> image) {
    if (segment < 0 || segment >= segmentCount()) return;
    segments_[static_cast<size_t>(segment)].image = std::move(image);
    setNeedsDisplay();
}

void SegmentedControl::setToolTip(int segment, std::string text) {
    if (segment < 0 || segment >= segmentCount()) return;
    segments_[static_cast<size_t>(segment)].toolTip = std::move(text);
}

std::string SegmentedControl::toolTip(int segment) const {
    return segment >= 0 && segment < segmentCount() ? segments_[static_cast<size_t>(segment)].toolTip : "";
}

// A negative width becomes 0, which means automatic.
void SegmentedControl::setWidth(int segment, double width) {
    if (segment < 0 || segment >= segmentCount()) return;
    segments_[static_cast<size_t>(segment)].width = std::max(0.0, width);
    setNeedsDisplay();
}

void SegmentedControl::setSelectedSegment(int segment) {
    selected_ = segment >= 0 && segment < segmentCount() ? segment : -1;
    setNeedsDisplay();
}

// A set width wins over the content. Otherwise, an image 16 wide with a label measuring 30.2 gives
// 16 of padding + 16 + 4 + 31 = 67.
double SegmentedControl::naturalWidth(const Segment& s) const {
    if (s.width > 0) return s.width;
    double w = 2 * kPadding;
    if (s.image) w += s.image->size().width + (s.label.empty() ? 0 : kImageGap);
    if (!s.label.empty()) w += std::ceil(TextLayout(AttributedString(s.label, TextAttributes(font, textColor))).size().width);
    return w;
}

std::vector<CGRect> SegmentedControl::segmentFrames() const {
    std::vector<double> widths;
    double total = 0;
    for (const auto& s : segments_) {
        widths.push_back(naturalWidth(s));
        total += widths.back();
    }
    const CGRect b = bounds();
    // Only shrinks, never stretches: widths 60, 100 and 40 in a control 100 wide become 30, 50 and
    // 20, while in one 300 wide they stay and the last 100 points are empty.
    const double scale = total > b.width() && total > 0 ? b.width() / total : 1.0;
    std::vector<CGRect> out;
    double x = b.minX();
    for (double w : widths) {
        out.emplace_back(x, b.minY(), w * scale, b.height());
        x += w * scale;
    }
    return out;
}

// Points in the empty space after the last segment give -1, so clicks there do nothing.
int SegmentedControl::segmentAt(CGPoint point) const {
    const auto frames = segmentFrames();
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].contains(point)) return static_cast<int>(i);
    return -1;
}

void SegmentedControl::mouseDown(const Event& e) {
    if (!isEnabled()) return;
    const int hit = segmentAt(convertFromWindow(e.locationInWindow));
    if (hit < 0) return;
    // Selected before the action goes out, so its receiver reads the new index. Clicking the
    // segment already selected sends the action again.
    setSelectedSegment(hit);
    sendAction();
}

// Off the row segmentAt() gives -1, for which toolTip() answers an empty string.
std::string SegmentedControl::stringForToolTip(CGPoint point) { return toolTip(segmentAt(point)); }

void SegmentedControl::draw(GraphicsContext& ctx, const CGRect&) {
    const auto frames = segmentFrames();
    if (frames.empty()) return;
    // The outline follows the segments, not the bounds, as the row may be narrower than the
    // control.
    const CGRect whole(frames.front().minX(), frames.front().minY(), frames.back().maxX() - frames.front().minX(),
                       frames.front().height());
    const double radius = std::min(6.0, whole.height() / 2);
    ctx.saveGState();
    // Rounds the outer corners of the selection's square fill.
    ctx.clip(Path::roundedRect(whole, radius));
    const Color ink = isEnabled() ? textColor : textColor.withAlpha(0.4);
    for (size_t i = 0; i < frames.size(); ++i) {
        const Segment& s = segments_[i];
        const CGRect f = frames[i];
        if (static_cast<int>(i) == selected_) {
            ctx.setFillColor(selectedColor);
            ctx.fill(Path::rect(f));
        }
        double contentW = 0;
        const double labelW =
            s.label.empty() ? 0 : std::ceil(TextLayout(AttributedString(s.label, TextAttributes(font, ink))).size().width);
        if (s.image) contentW += s.image->size().width + (s.label.empty() ? 0 : kImageGap);
        contentW += labelW;
        // Centres the content but keeps a least margin of 8 points, or 4 once the segment is
        // squeezed below its natural width. Content 47 wide in a segment of 100 starts 26.5 in.
        double x = f.minX() + std::max(kPadding * (f.width() < naturalWidth(s) ? 0.5 : 1.0), (f.width() - contentW) / 2);
        if (s.image) {
            const CGSize is = s.image->size();
            ctx.draw(*s.image, CGRect(x, f.midY() - is.height / 2, is.width, is.height));
            x += is.width + kImageGap;
        }
        if (!s.label.empty()) {
            TextLayout::Options o;
            o.truncation = TextTruncation::end;
            // The label gets what is left up to 2 points before the segment's edge and is cut at
            // its end if longer; the floor of 0 covers an image that fills the segment.
            o.width = std::max(0.0, f.maxX() - x - 2);
            const double lineH = TextLayout::metricsOf(font).lineHeight();
            drawText(ctx, AttributedString(s.label, TextAttributes(font, ink)),
                     CGRect(x, f.midY() - lineH / 2, *o.width, lineH), o);
        }
        if (i + 1 < frames.size()) {
            ctx.setFillColor(borderColor);
            // Straddles the boundary, half a point on each side. The next segment's selection
            // fill, painted later, covers the right half.
            ctx.fill(Path::rect(CGRect(f.maxX() - 0.5, f.minY() + 3, 1, std::max(0.0, f.height() - 6))));
        }
    }
    // The clip must go before the outline is stroked, or it would also trim the line's outer edge.
    ctx.restoreGState();
    ctx.setStrokeColor(borderColor);
    ctx.setLineWidth(1);
    ctx.stroke(Path::roundedRect(whole.insetBy(0.5, 0.5), radius));
}

}  // namespace vorn
