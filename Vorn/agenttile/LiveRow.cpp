/*
 * Draws the row that shows an agent at work: a WORKING tag on an elbow shape, a status text, a
 * clock and a thin rail with a light sweeping along it. The constructor builds the layer tree
 * once. layout() derives frames, colours and the sweep from the current bounds and theme, so it
 * has to run again when either changes. set() touches only the two texts and leaves geometry and
 * sweep alone.
 */
#include "Vorn/agenttile/LiveRow.h"

#include <algorithm>
#include <cmath>

#include "Platform/graphics/Animation.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/graphics/Transaction.h"
#include "Platform/graphics/Transition.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

namespace {

// The strip's curve, which every animation of the tile shares.
TimingFunction ease() { return TimingFunction(0.25, 0.1, 0.25, 1.0); }

// The transition has to be on the layer before its content changes, as it blends from the old
// content to the new. With reduced motion the text simply swaps.
void fadeIn(Layer& layer, const std::string& key, double duration) {
    if (MotionPreference::reduceMotion()) return;
    auto fade = Transition::make(Transition::Type::fade);
    fade->duration = duration;
    fade->timingFunction = ease();
    layer.addAnimation(fade, key);
}

}  // namespace

LiveRow::LiveRow(CGRect frame) : View(frame) {
    for (const auto& t : {tagLayer, status, clock}) {
        t->contentsScale = 2;
        t->truncationMode = TextTruncation::end;
    }
    tagLayer->alignmentMode = TextAlignment::right;
    clock->alignmentMode = TextAlignment::right;
    scan->startPoint = {0, 0.5};
    scan->endPoint = {1, 0.5};
    scan->locations = {0, 0.5, 1};
    rail->cornerRadius = 2;
    // The light starts and ends outside the rail, so without this clipping it would show beside
    // it.
    rail->masksToBounds = true;
    rail->addSublayer(scan);
    if (layer()) {
        // The elbow goes in first so that the tag's text lies above its fill.
        layer()->addSublayer(elbow);
        for (const auto& t : {tagLayer, status, clock}) layer()->addSublayer(t);
        layer()->addSublayer(rail);
    }
}

void LiveRow::layout() {
    const Palette& palette = Theme::palette();
    const Color P = toColor(palette.primary);
    const double W = bounds().size.width, H = bounds().size.height;
    {
        // Frames and colours are set inside this scope, which ends before the sweep is added.
        Transaction::Scope quiet(true);
        Path outline;
        if (Theme::cassette) {
            // The bar is at least 12 high: H = 16 would give 10 and is raised to 12.
            outline.addRect(CGRect(2, 3, 1.5, std::max(H - 6, 12.0)));
        } else {
            // A tab 18 high whose round end reaches x = 74 (65 plus the radius 9), with a stem 6
            // wide running on to H.
            outline.moveTo({0, H});
            outline.lineTo({0, 9});
            outline.quadCurveTo({0, 0}, {9, 0});
            outline.lineTo({65, 0});
            outline.addArc({65, 9}, 9, -M_PI / 2, M_PI / 2, false);
            outline.lineTo({12, 18});
            outline.quadCurveTo({6, 18}, {6, 24});
            outline.lineTo({6, H});
            outline.closeSubpath();
        }
        elbow->path = outline;
        elbow->fillColor = P;
        if (Theme::cassette) {
            tagLayer->setFrame(CGRect(8, 2, 66, 16));
            tagLayer->attributedString = AttributedString(
                "WORKING", TextAttributes(Font::monospacedSystem(11, Font::Weight::semibold), P, 0.6, TextShadow{{0, 0}, 4, P.withAlpha(0.9)}));
        } else {
            tagLayer->setFrame(CGRect(8, 2, 56, 16));
            tagLayer->attributedString =
                AttributedString("WORKING", TextAttributes(Theme::display(12), toColor(Theme::ink(palette.primary)), 1));
        }
        // For W = 400 the status spans 88 to 330 and the clock starts at 334, so a long status is
        // cut off before it reaches the clock.
        status->setFrame(CGRect(88, 1, W - 88 - 70, 18));
        clock->setFrame(CGRect(W - 66, 2, 62, 16));
        rail->setFrame(CGRect(88, 23, W - 88 - 4, 4));
        rail->backgroundColor = toColor(palette.panel);
        // The light takes 22 % of the rail but at least 60: W = 400 gives 67.76, W = 300 would
        // give 45.76 and so uses 60.
        const double s = std::max(0.22 * (W - 92), 60.0);
        // Its resting place is just left of the rail, so without the sweep the light stays hidden.
        scan->setFrame(CGRect(-s, 0, s, 4));
        scan->colors = {P.withAlpha(0), P, P.withAlpha(0)};
    }
    if (MotionPreference::reduceMotion()) return;
    const double railW = W - 92, s = std::max(0.22 * railW, 60.0);
    auto sweep = BasicAnimation::make("position");
    // The position is the layer's centre, so half a light's width beyond each end hides it fully.
    // For W = 400 it runs from -33.88 to 341.88, and the jump back at each repeat is not seen.
    sweep->fromValue = CGPoint{-s / 2, 2};
    sweep->toValue = CGPoint{railW + s / 2, 2};
    sweep->duration = 1.6;
    sweep->repeatCount = INFINITY;
    sweep->timingFunction = TimingFunction::named(TimingFunction::Name::easeInEaseOut);
    // The light keeps its phase across layouts.
    sweep->timeOffset = std::fmod(currentMediaTime(), 1.6);
    // The fixed key makes each layout replace the running sweep instead of adding a second one.
    scan->addAnimation(sweep, "sweep");
}

void LiveRow::set(const std::string& statusText, const std::string& elapsed) {
    const Color text = toColor(Theme::palette().text);
    // Repeated calls with the same status skip the fade, which would otherwise restart each time.
    // The clock below is rewritten on every call, without a fade.
    if (statusText != lastStatus) {
        fadeIn(*status, "fade", 0.4);
        status->attributedString =
            Theme::cassette ? AttributedString(statusText, TextAttributes(Font::monospacedSystem(12, Font::Weight::medium), text, 0,
                                                                          TextShadow{{0, 0}, 3, text.withAlpha(0.6)}))
                            : AttributedString(statusText, TextAttributes(Font::system(13, Font::Weight::medium), text));
        lastStatus = statusText;
    }
    clock->attributedString = AttributedString(
        elapsed, TextAttributes(Theme::cassette ? Font::monospacedSystem(11, Font::Weight::medium) : Theme::display(12), text.withAlpha(0.5), 1));
}

}  // namespace vorn
