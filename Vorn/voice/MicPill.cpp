#include "Vorn/voice/MicPill.h"

#include <algorithm>
#include <cmath>

#include "Platform/graphics/MediaTime.h"
#include "Platform/graphics/SystemSymbols.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/theme/VoiceBoxLayer.h"
#include "Vorn/theme/VoiceLevel.h"

namespace vorn {

namespace {

bool dash() { return Theme::palette().family == ThemeFamily::dash; }

}  // namespace

MicPill::MicPill(CGRect frame) : View(frame) {
    setWantsLayer(true);
    identifier = "Push to talk";
    levelBar_ = std::make_shared<Layer>();
    levelBar_->backgroundColor = Color::white(1, 0.55);
    layer()->addSublayer(levelBar_);
    restyle();
}

SRGBColour MicPill::fill() const {
    const Palette& p = Theme::palette();
    switch (state_) {
        case State::rest: {
            auto accents = Theme::accents();
            return accents[1 % accents.size()];
        }
        case State::listening: return p.primary;
        case State::transcribing: return SRGBColour{1.0, 0.8, 0, 1};
        case State::disabled: return SRGBColour{p.text.r, p.text.g, p.text.b, 0.12};
    }
    return p.primary;
}

SRGBColour MicPill::background() const {
    return dash() && !round ? SRGBColour{5 / 255.0, 4 / 255.0, 5 / 255.0, 1} : fill();
}

SRGBColour MicPill::glyphTint() const {
    const Palette& p = Theme::palette();
    return state_ == State::disabled ? SRGBColour{p.text.r, p.text.g, p.text.b, 0.3} : Theme::ink(fill());
}

void MicPill::setState(State state) {
    state_ = state;
    restyle();
}

void MicPill::setLevel(double level) {
    level_ = level;
    const double clamped = std::isnan(level) ? 0 : std::clamp(level, 0.0, 1.0);
    CGRect bar = levelBar_->frame();
    bar.size.width = frame().width() * clamped;
    levelBar_->setFrame(bar);
    if (voiceBox_) voiceBox_->setLevel(clamped);
}

void MicPill::restyle() {
    layer()->backgroundColor = toColor(background());
    if (state_ != State::listening) {
        const double rest = dash() && state_ == State::transcribing ? 0.3 : 0;
        setLevel(rest);
        if (!round) VoiceLevel::set(rest, VoiceLevel::Source::mic);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void MicPill::layout() {
    const CGRect b = bounds();
    if (!dash() || round) {
        if (voiceBox_) {
            voiceBox_->removeFromSuperlayer();
            voiceBox_.reset();
        }
        if (!round) {
            layer()->cornerRadius = 14;
            layer()->maskedCorners = maxXMinYCorner | maxXMaxYCorner;
        }
    } else {
        if (!voiceBox_) {
            voiceBox_ = VoiceBoxLayer::make();
            layer()->addSublayer(voiceBox_);
        }
        voiceBox_->setFrame(b);
        voiceBox_->rebuild(b.size, 2);
        voiceBox_->setLevel(std::clamp(level_, 0.0, 1.0));
        layer()->cornerRadius = 3;
        layer()->maskedCorners = allCorners;
    }
    if (round) {
        layer()->cornerRadius = b.height() / 2;
        layer()->maskedCorners = allCorners;
    }
    CGRect bar = levelBar_->frame();
    levelBar_->setFrame(CGRect(0, isFlipped() ? b.height() - 3 : 0, bar.size.width, 3));
    setLevel(level_);
}

void MicPill::draw(GraphicsContext& ctx, const CGRect&) {
    if (voiceBox_) return;
    const CGRect b = bounds();
    const CGRect glyph((b.width() - 18) / 2, (b.height() - 18) / 2, 18, 18);
    // The context runs y up in this view; the glyph is drawn top down.
    ctx.saveGState();
    ctx.translateBy(0, b.height());
    ctx.scaleBy(1, -1);
    (void)SystemSymbols::draw(ctx, "mic.fill", glyph, toColor(glyphTint()));
    ctx.restoreGState();
}

void MicPill::mouseDown(const Event&) {
    if (state_ == State::disabled) return;
    downAt_ = currentMediaTime();
    if (onDown) onDown();
}

void MicPill::mouseUp(const Event&) {
    if (state_ == State::disabled) return;
    if (onUp) onUp(currentMediaTime() - downAt_);
}

std::string MicPill::stringForToolTip(CGPoint) {
    return "Zire to talk \u00B7 click to start/stop \u00B7 Esc cancels (gorb, transcribed on this Mac)";
}

}  // namespace vorn
