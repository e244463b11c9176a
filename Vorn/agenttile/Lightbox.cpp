/*
 * Shows one picture or video at a time over the dimmed tile and takes it down again. Both ways in
 * stop a running video first, set the size to fit, then share one step that unhides the view, lays
 * it out, takes the keyboard and fades in. Closing fades the whole layer and hides the view when a
 * timer fires, so a show that comes during the fade has to cancel that timer. Layout stores the
 * pill's rectangle, and clicks and hover are tested against that stored value.
 */
#include "Vorn/agenttile/Lightbox.h"

#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Transaction.h"
#include "Platform/security/SHA256.h"
#include "Platform/files/Paths.h"
#include "Platform/ui/URLOpener.h"
#include "Platform/ui/Window.h"
#include "Vorn/agenttile/SwitchStrip.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/agenttile/LightboxFit.h"
#include "VornCore/text/Url.h"

namespace vorn {

namespace {

constexpr uint16_t escapeKey = 53;

Rect boxOf(const CGRect& r) { return {r.origin.x, r.origin.y, r.size.width, r.size.height}; }
CGRect toCG(const Rect& r) { return CGRect(r.x, r.y, r.w, r.h); }

std::string sha256Prefix(const std::string& bytes) { return SHA256::hex(bytes).substr(0, 16); }

}  // namespace

// The layers are added back to front, so the ring lies behind the picture and the pill stays above
// both.
Lightbox::Lightbox(CGRect frame) : View(frame) {
    picture->contentsGravity = ContentsGravity::resizeAspect;
    picture->cornerRadius = 8;
    picture->masksToBounds = true;
    frameRing->borderWidth = 2;
    frameRing->cornerRadius = 10;
    pillText->contentsScale = 2;
    pillText->alignmentMode = TextAlignment::center;
    pill->addSublayer(pillText);
    if (layer()) {
        layer()->cornerRadius = 10;
        layer()->masksToBounds = true;
        for (const auto& l : {backdrop, frameRing, picture, pill}) layer()->addSublayer(l);
    }
    retheme();
}

// The pill's text colour is not set here but in layout, where the text is built, hence the layout
// request at the end.
void Lightbox::retheme() {
    backdrop->backgroundColor = toColor(Theme::palette().ground.withAlpha(0.88));
    frameRing->borderColor = toColor(Theme::accent(1));
    pill->backgroundColor = toColor(Theme::accent(1));
    setNeedsLayout();
}

// Without bytes the pill has nothing to save, so unless onPill is set a click on it closes the
// view like a click elsewhere.
void Lightbox::show(const Image& image, std::optional<std::string> bytes) {
    stopVideo();
    data = std::move(bytes);
    imageSize = image.size();
    picture->contents = image;
    present();
}

void Lightbox::showVideo(const std::string& url, CGSize size) {
    stopVideo();
    // Drops the bytes of an earlier picture, or the pill would save and open that one while the
    // video is up.
    data.reset();
    imageSize = size;
    picture->contents.reset();
    playerView = View::make<MediaPlayerView>();
    playerView->controlsStyle = MediaPlayerView::ControlsStyle::floating;
    playerView->layer()->cornerRadius = 8;
    playerView->layer()->masksToBounds = true;
    playerView->setPlayerURL(url);
    addSubview(playerView);
    present();
    playerView->play();
}

void Lightbox::stopVideo() {
    if (!playerView) return;
    playerView->pause();
    playerView->setPlayerURL("");
    playerView->removeFromSuperview();
    playerView.reset();
}

void Lightbox::present() {
    // The timer of a hide still fading would otherwise hide the new picture. Its fade goes too,
    // because it holds the layer at opacity 0 once it has run.
    if (hideTimer_) RunLoop::main().cancel(hideTimer_);
    hideTimer_ = 0;
    layer()->removeAnimation("fade");
    setHidden(false);
    layout();
    if (window()) window()->makeFirstResponder(this);
    setAlphaValue(1);
    // With reduced motion the view is already in its final state here and simply appears.
    if (MotionPreference::reduceMotion()) return;
    for (const auto& l : {picture, frameRing}) {
        auto zoom = BasicAnimation::make("transform.scale");
        zoom->fromValue = 0.94;
        zoom->toValue = 1.0;
        zoom->duration = zoomSeconds;
        zoom->timingFunction = SwitchStrip::ease();
        l->addAnimation(zoom, "zoom");
    }
    auto fade = BasicAnimation::make("opacity");
    fade->fromValue = 0.0;
    fade->toValue = 1.0;
    fade->duration = presentSeconds;
    fade->timingFunction = SwitchStrip::ease();
    layer()->addAnimation(fade, "fade");
}

void Lightbox::hide() {
    stopVideo();
    glow.clear();
    // A pending timer means a fade is under way; a second call leaves it running instead of
    // starting over.
    if (isHidden() || hideTimer_) return;
    auto fade = BasicAnimation::make("opacity");
    fade->fromValue = alphaValue();
    fade->toValue = 0.0;
    fade->duration = hideSeconds;
    fade->timingFunction = SwitchStrip::ease();
    // Holds the layer at 0 until the timer hides the view. The fade does not change the view's own
    // alpha, which would show again if the animation were dropped early.
    fade->fillMode = FillMode::forwards;
    fade->removedOnCompletion = false;
    layer()->addAnimation(fade, "fade");
    std::weak_ptr<View> weak = weak_from_this();
    hideTimer_ = RunLoop::main().after(hideSeconds, [weak] {
        auto self = std::static_pointer_cast<Lightbox>(weak.lock());
        if (!self) return;
        self->hideTimer_ = 0;
        self->layer()->removeAnimation("fade");
        self->setHidden(true);
    });
}

void Lightbox::layout() {
    const CGRect b = bounds();
    backdrop->setFrame(b);
    const CGRect rect = toCG(LightboxFit::picture(boxOf(b), imageSize.width, imageSize.height));
    Transaction::Scope quiet(true);
    picture->setFrame(rect);
    if (playerView) playerView->setFrame(rect);
    // The negative inset grows the ring by 3 on each side: a 400 x 300 picture gets a 406 x 306
    // ring.
    frameRing->setFrame(rect.insetBy(-3, -3));
    pillRect = toCG(LightboxFit::pill(boxOf(b)));
    pill->setFrame(pillRect);
    pill->cornerRadius = 13;
    pillText->setFrame(CGRect(0, 4, pillRect.size.width, 18));
    // The text is rebuilt on each layout, so a changed pillLabel or theme shows up only after the
    // next one.
    pillText->attributedString = AttributedString(pillLabel, TextAttributes(Theme::display(13), toColor(Theme::ink(Theme::accent(1))), 1.1));
}

Result<std::string, std::string> Lightbox::save(const std::string& bytes) {
    const std::string path = Paths::caches() + "/stream-images/image-" + sha256Prefix(bytes) + ".png";
    AtomicWriteOptions options;
    options.createParents = 0755;
    if (auto written = writeFileAtomically(path, bytes, options); !written) return unexpected(written.error());
    return path;
}

// The pill's own handler wins over saving. If the save fails nothing is opened, and the view stays
// up either way.
void Lightbox::mouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    if (pillRect.contains(p) && onPill) {
        glow.press();
        onPill();
        return;
    }
    if (pillRect.contains(p) && data) {
        glow.press();
        if (auto saved = save(*data)) URLOpener::open(Url::file(*saved).absolute());
        return;
    }
    hide();
}

void Lightbox::keyDown(const Event& e) {
    if (e.keyCode == escapeKey) {
        hide();
        return;
    }
    View::keyDown(e);
}

std::optional<HoverTarget> Lightbox::hoverTarget(CGPoint point) {
    if (!pillRect.contains(point)) return std::nullopt;
    return HoverTarget{pillRect, pillRect.height() / 2, "preview"};
}

void Lightbox::viewDidMoveToWindow() {
    // The glow is added only if it is not already in this layer, and it then lands above the pill.
    if (glow.layer()->superlayer() != layer().get()) {
        glow.layer()->removeFromSuperlayer();
        layer()->addSublayer(glow.layer());
    }
    trackHover(*this);
}

}  // namespace vorn
