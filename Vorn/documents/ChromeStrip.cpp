/*
 * Draws a document title strip from layers and handles its clicks. Geometry is worked out in
 * `place`, which measures the pills and texts, gives the sizes to `ChromeStripLayout` and applies
 * the frames it returns. A new document, a theme change, a resize and both changes of the COPY
 * label all end there. The last frames are kept in `frames_`, which `mouseDown` uses to decide
 * whether a click hit COPY.
 */
#include "Vorn/documents/ChromeStrip.h"

#include <cmath>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/Transaction.h"
#include "Platform/ui/Event.h"
#include "Vorn/theme/DOVARHeader.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

namespace {

CGRect toCG(const Rect& r) { return CGRect(r.x, r.y, r.w, r.h); }

double backingScale() { return 2; }

}  // namespace

ChromeStrip::PillLayer::PillLayer() : label(TextLayer::make()) {
    label->alignmentMode = TextAlignment::center;
    label->contentsScale = backingScale();
    addSublayer(label);
}

// A new text changes what `measure` returns but moves nothing, so the strip must be placed again
// afterwards.
void ChromeStrip::PillLayer::setText(const std::string& value) {
    text = value;
    label->string = value;
}

// The label is centred, so the extra 20 leaves 10 points on each side: a text 30 points wide gives
// a pill of 50.
double ChromeStrip::PillLayer::measure() const {
    if (text.empty()) return 0;
    return AttributedString(text, TextAttributes{Theme::display(11)}).size().width + 20;
}

ChromeStrip::ChromeStrip(CGRect frame)
    : View(frame),
      leftCap(ShapeLayer::make()),
      bar(Layer::make()),
      endCap(ShapeLayer::make()),
      nameLayer(TextLayer::make()),
      pathLayer(TextLayer::make()),
      kindPill(std::make_shared<PillLayer>()),
      sizePill(std::make_shared<PillLayer>()),
      copyPill(std::make_shared<PillLayer>()) {
    setWantsLayer(true);
    layer()->masksToBounds = true;
    for (auto& text : {nameLayer, pathLayer}) {
        text->contentsScale = backingScale();
        text->truncationMode = TextTruncation::start;
        layer()->addSublayer(text);
    }
    // The path keeps its end visible; the name its start.
    nameLayer->truncationMode = TextTruncation::end;
    // Later sublayers lie over earlier ones, so the pills are drawn above the bar and caps.
    layer()->addSublayer(leftCap);
    layer()->addSublayer(bar);
    layer()->addSublayer(endCap);
    layer()->addSublayer(kindPill);
    layer()->addSublayer(sizePill);
    layer()->addSublayer(copyPill);
    // Set before `retheme`, whose closing `place` measures this label.
    copyPill->setText("COPY");
    retheme();
}

// The pending timer captures a raw `this`; 0 means that none is pending.
ChromeStrip::~ChromeStrip() {
    if (copyAck_) RunLoop::main().cancel(copyAck_);
}

void ChromeStrip::setDocument(const std::string& newName, const std::string& newPath) {
    name = newName;
    path = newPath;
    nameLayer->attributedString = DOVARHeader::title(name);
    pathLayer->attributedString = DOVARHeader::info(path);
    place();
}

// Implicit animations are off, so the layers jump to their new frames together instead of sliding
// there.
void ChromeStrip::place() {
    Transaction::begin();
    Transaction::setDisableActions(true);
    ChromeStripLayout::Input in;
    in.width = bounds().width();
    in.copyPill = copyPill->measure();
    in.sizePill = sizePill->measure();
    in.kindPill = kindPill->measure();
    in.hasName = !name.empty();
    std::optional<AttributedString> fitted;
    // The layout calls this with the room it can spare for the name. The last title fitted is the
    // one drawn below; if it is never called, the name layer is emptied. It captures locals by
    // reference, so it must not outlive this call.
    in.fitName = [&](double room) {
        fitted = DOVARHeader::fittedTitle(name, room, 17, 12);
        CGSize s = fitted->size();
        return std::pair{s.width, s.height};
    };
    in.hasPath = !path.empty();
    const AttributedString info = DOVARHeader::info(path);
    in.pathWidth = info.size().width;
    in.pathHeight = info.size().height;
    frames_ = ChromeStripLayout::place(in);

    leftCap->setFrame(toCG(frames_.leftCap));
    // A fixed 26 by 16 shape, not scaled to the frame. The arc runs from (8, 0) to (8, 16) by way
    // of (0, 8), rounding the left side; the right cap mirrors it around (18, 8).
    Path left;
    left.moveTo(CGPoint(26, 0));
    left.lineTo(CGPoint(8, 0));
    left.addArc(CGPoint(8, 8), 8, -M_PI / 2, M_PI / 2, true);
    left.lineTo(CGPoint(26, 16));
    left.closeSubpath();
    leftCap->path = left;
    endCap->setFrame(toCG(frames_.endCap));
    Path right;
    right.moveTo(CGPoint(0, 0));
    right.lineTo(CGPoint(18, 0));
    right.addArc(CGPoint(18, 8), 8, -M_PI / 2, M_PI / 2, false);
    right.lineTo(CGPoint(0, 16));
    right.closeSubpath();
    endCap->path = right;

    for (auto [pill, rect] : {std::pair{copyPill.get(), frames_.copy}, {sizePill.get(), frames_.size}, {kindPill.get(), frames_.kind}}) {
        pill->setFrame(toCG(rect));
        pill->label->setFrame(CGRect(0, -0.5, rect.w, 14));
    }
    nameLayer->attributedString = fitted ? *fitted : AttributedString();
    nameLayer->setFrame(toCG(frames_.name));
    pathLayer->setFrame(toCG(frames_.path));
    bar->setFrame(toCG(frames_.bar));
    bar->cornerRadius = 0;
    Transaction::commit();
    setNeedsDisplay();
}

// Layers keep the colours they were given, so this has to run again whenever the palette or
// `Theme::alertActive` changes.
void ChromeStrip::retheme() {
    const auto& palette = Theme::palette();
    layer()->backgroundColor = toColor(palette.ground);
    const Color cap = toColor(Theme::alertActive ? palette.alert : palette.band);
    leftCap->fillColor = cap;
    endCap->fillColor = cap;
    bar->backgroundColor = toColor(DOVARHeader::track());
    nameLayer->attributedString = DOVARHeader::title(name);
    pathLayer->attributedString = DOVARHeader::info(path);
    const auto accents = Theme::accents();
    const size_t n = accents.size();
    // The kind pill takes the third accent, wrapped by the count: three accents give index 2,
    // while one or two give index 0, the size pill's colour. With no accents both use the primary
    // colour, which also avoids a modulo by zero.
    for (auto [pill, colour] : {std::pair{kindPill.get(), n ? accents[2 % n] : palette.primary},
                                {sizePill.get(), n ? accents[0] : palette.primary},
                                {copyPill.get(), palette.primary}}) {
        pill->backgroundColor = toColor(colour);
        pill->cornerRadius = 8;
        pill->label->font = Theme::display(11);
        pill->label->fontSize = 11;
        pill->label->foregroundColor = toColor(Theme::ink(colour));
    }
    place();
}

void ChromeStrip::mouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    // The hit area reaches beyond the pill, so the width is tested too: a COPY pill with no width
    // takes no clicks.
    if (!ChromeStripLayout::copyHitArea(frames_.copy).contains({p.x, p.y}) || frames_.copy.w <= 0) return View::mouseDown(e);
    if (onCopy) onCopy();
    // Restarts the wait: clicks at 0 and 1.0 s keep "COPIED" until 2.4 s.
    if (copyAck_) RunLoop::main().cancel(copyAck_);
    copyPill->setText("COPIED");
    place();
    // The strip holds the only strong reference to this flag, so an expired one tells the callback
    // that `this` is gone.
    std::weak_ptr<bool> alive = alive_;
    copyAck_ = RunLoop::main().after(copyAckSeconds, [this, alive] {
        if (alive.expired()) return;
        // This timer has fired, so its id is cleared and neither a later click nor the destructor
        // cancels it.
        copyAck_ = 0;
        copyPill->setText("COPY");
        place();
    });
}

// Without a handler the click stops here and is not passed to `View`. The point is in the strip's
// flipped coordinates, with y growing downwards.
void ChromeStrip::rightMouseDown(const Event& e) {
    if (!onContextMenu) return;
    onContextMenu(*this, convertFromWindow(e.locationInWindow));
}

}  // namespace vorn
