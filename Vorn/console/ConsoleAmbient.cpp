// The ambient panel at the foot of the rail: the voice face of the DASH family (the voice box with
// its caption and OUT lamp, eight round pads round it and three mode pads under it) or the sensors
// face of the panel family (core bars over a swept well, the MEM bar), both ending in the Wi-Fi and
// comms rows. Rebuilt only when its rectangle changes; the read-outs repaint its values.
#include <cmath>

#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Transaction.h"
#include "Platform/system/MachineFacts.h"
#include "Vorn/console/ConsoleAmbient.h"
#include "Vorn/console/ConsoleComms.h"
#include "Vorn/console/ConsoleReadouts.h"
#include "Vorn/theme/DASHSkin.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/OutputMeter.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/theme/VoiceBoxLayer.h"
#include "Vorn/theme/VoiceLevel.h"
#include "VornCore/console/AmbientLayout.h"

namespace vorn {

namespace {
// The default branch catches yellow along with every value not named above, so a new pad colour
// draws yellow until it gets its own case.
Color padColour(AmbientLayout::PadColour c) {
    switch (c) {
        case AmbientLayout::PadColour::red: return DASHSkin::red();
        case AmbientLayout::PadColour::orange: return DASHSkin::buttonOrange();
        case AmbientLayout::PadColour::blue: return DASHSkin::buttonBlue();
        default: return DASHSkin::buttonYellow();
    }
}
Color accent(int n) { return toColor(Theme::accent(n)); }
Color paletteText() { return toColor(Theme::palette().text); }
CGRect cg(const Rect& r) { return CGRect(r.x, r.y, r.w, r.h); }
}  // namespace

// Undoes what the voice branch of layoutAmbient sets up. With dashVoice and dashOut reset, a late
// level callback and paintOut both find nothing to touch and return. Every sensors layout calls
// this, so it also has to work for a console that never showed the voice face.
void ConsoleAmbient::releaseVoice() {
    VoiceLevel::unwatch(this);
    s.dashVoice.reset();
    s.dashOut.reset();
    OutputMeter& meter = OutputMeter::shared();
    // Read before unsubscribing, so that tapStop runs only when this call took the last claim
    // away. A console without a claim leaves wanted as it was and does not stop the meter a second
    // time.
    bool had = meter.wanted;
    meter.unsubscribe(alive_ ? static_cast<const void*>(alive_.get()) : nullptr);
    // The last console to leave the voice face lets the meter go.
    if (had && !meter.wanted) meter.tapStop();
}

// Recolours the lamp without changing its wording: full amber while the meter runs, the same amber
// at 22% alpha otherwise. It runs once when the face is built and again on each call from the
// meter's subscription; without a lamp it does nothing.
void ConsoleAmbient::paintOut() {
    if (!s.dashOut) return;
    Transaction::Scope quiet(true);
    Color amber = DASHSkin::amber();
    Color colour = OutputMeter::shared().running() ? amber : amber.withAlpha(0.22);
    if (s.dashOut->attributedString) {
        auto text = *s.dashOut->attributedString;
        s.dashOut->attributedString = AttributedString(text.string(), TextAttributes{Theme::display(8), colour, 0.96});
    }
}

void ConsoleAmbient::layoutAmbient(const CGRect& rect) {
    // Below 150 high the panel hides and gives up its click areas, so nothing invisible answers a
    // press. Clearing ambientRect also matters: going from 200 to 140 and back to 200 then counts
    // as a new rectangle and rebuilds the face.
    if (rect.height() < 150) {
        s.ambient->hidden = true;
        s.ambientRect = CGRect();
        s.commsRect = CGRect();
        s.dashHits.clear();
        return;
    }
    s.ambient->hidden = false;
    // An unchanged rectangle keeps the existing layers, so a new palette, alert state or core
    // count does not show through this call alone; ambientRect has to be cleared first.
    if (rect == s.ambientRect) return;
    s.ambientRect = rect;
    Transaction::Scope quiet(true);
    s.ambient->removeAllSublayers();
    s.ambient->setFrame(rect);
    s.ambient->masksToBounds = true;
    s.ambient->contentsScale = scale_;
    // The panel layer joins the canvas once and is reused; later rebuilds replace only its
    // sublayers.
    if (!s.ambient->superlayer()) canvasLayer().addSublayer(s.ambient);
    bool reduce = MotionPreference::reduceMotion();
    s.dashHits.clear();
    double W = rect.width(), H = rect.height();
    Layer* panel = s.ambient.get();
    // The callbacks below may fire after the console has gone, so they hold this weak handle and
    // lock it on each call instead of capturing the console.
    std::weak_ptr<ConsoleWindow*> weak = alive_;

    if (Theme::palette().family == ThemeFamily::dash) {
        auto face = AmbientLayout::voiceFace(W, H, Theme::alertActive);
        Color amber = DASHSkin::amber();
        label("VOICE", 10, amber.withAlpha(0.7), TextAlign::right, cg(face.caption), panel, true, false);
        s.dashOut = label("OUT", 8, amber, TextAlign::left, cg(face.out), panel, true, false);
        // The label was just made in full amber, so it is corrected at once to match the meter's
        // present state.
        paintOut();

        s.dashVoice = VoiceBoxLayer::make();
        s.dashVoice->setFrame(cg(face.voiceBox));
        panel->addSublayer(s.dashVoice);
        // The rebuild takes its size from the layer's bounds, so the frame must be set first.
        s.dashVoice->rebuild(s.dashVoice->bounds.size, scale_);
        s.dashVoice->setLevel(std::clamp(VoiceLevel::level(), 0.0, 1.0));
        // The callback looks dashVoice up each time instead of holding the layer, so after a
        // rebuild it drives the new box. The key is this part's address, the one releaseVoice
        // unwatches.
        VoiceLevel::watch(this, [weak](double level) {
            auto self = weak.lock();
            if (!self || !(*self)->s.dashVoice) return;
            (*self)->s.dashVoice->setLevel(std::clamp(level, 0.0, 1.0));
        });
        OutputMeter& meter = OutputMeter::shared();
        meter.subscribe(alive_, [weak] {
            if (auto self = weak.lock()) (*self)->ambient().paintOut();
        });
        // Matched by the tapStop in releaseVoice, which runs once no subscriber is left.
        meter.tapStart();

        for (const auto& pad : face.pads) {
            console_.comms().dashPad(pad.legend, padColour(pad.colour), pad.lit, cg(pad.frame), pad.round);
            // Pads are drawn in panel coordinates but hit in the canvas's, so the panel's origin
            // is added: a pad at (10, 20) in a panel at (0, 600) answers at (10, 620).
            CGRect hit = cg(pad.frame).offsetBy(rect.minX(), rect.minY());
            std::optional<std::string> action = pad.action;
            s.dashHits.emplace_back(hit, [weak, action] {
                auto self = weak.lock();
                if (!self) return;
                ConsoleWindow& c = **self;
                // A pad with an action reports it through onDash, and one without is the
                // microphone pad. An action with no onDash handler does nothing; it does not fall
                // through to onMic.
                if (action) {
                    if (c.s.onDash) c.s.onDash(*action);
                } else if (c.s.onMic) {
                    c.s.onMic();
                }
            });
        }
        console_.comms().buildWifiComms(face.wifiY, W, rect, amber.withAlpha(0.6));
        s.coreBars.clear();
        return;
    }

    // Sensors face.
    releaseVoice();
    block(CGRect(0, 8, W - 6, 4), accent(2).withAlpha(0.7), 2, panel, false);
    label("SENSORS", 10, paletteText().withAlpha(0.35), TextAlign::right, CGRect(0, 14, W - 12, 14), panel, true, false);
    s.cpuLabel = label("CPU", 10, paletteText().withAlpha(0.45), TextAlign::left, CGRect(2, 30, W - 8, 14), panel, true, false);

    // One bar per core: the sample's per-core loads, or before the sampler has any (its first
    // reading has nothing to compare with), the processors the machine has.
    int cores = s.lastSample && !s.lastSample->cores.empty() ? int(s.lastSample->cores.size()) : MachineFacts::activeProcessors();
    auto bars = AmbientLayout::coreBars(cores, W, H);
    s.coreBars.clear();
    for (int i = 0; i < bars.count; ++i) {
        auto bar = Layer::make();
        // Anchored at the middle of its lower edge, so scaling moves only the top. With a bar
        // height of 40 it spans 46 to 86, and the starting scale of 0.04 leaves a 1.6 high stub
        // resting on 86.
        bar->anchorPoint = CGPoint{0.5, 1};
        bar->bounds = CGRect(0, 0, bars.width, bars.height);
        bar->position = CGPoint{bars.centreX(i), bars.height + 46};
        bar->backgroundColor = accent(i % 2 == 0 ? 0 : 2).withAlpha(0.6);
        bar->cornerRadius = 1.5;
        bar->transform = AffineTransform::scale(1, 0.04);
        bar->contentsScale = scale_;
        panel->addSublayer(bar);
        s.coreBars.push_back(bar);
    }
    auto well = Layer::make();
    well->setFrame(CGRect(0, 46, W - 6, bars.height));
    well->backgroundColor = paletteText().withAlpha(0.04);
    well->cornerRadius = 2;
    well->contentsScale = scale_;
    // Inserted at index 0 because the bars are already in the panel; added last, the well would
    // cover them.
    panel->insertSublayer(well, 0);
    if (!reduce) {
        const Palette& p = Theme::palette();
        auto scan = Layer::make();
        scan->setFrame(CGRect(0, 46, W - 6, 2));
        scan->backgroundColor = toColor(Theme::alertActive ? p.alert : p.band).withAlpha(0.8);
        scan->contentsScale = scale_;
        // Runs down the height of the well in six seconds, then starts again from the top, without
        // end. Reduced motion leaves out the whole scan layer, not just its movement.
        auto sweep = BasicAnimation::make("position.y");
        sweep->fromValue = 46.0;
        sweep->toValue = bars.height + 46;
        sweep->duration = 6;
        sweep->repeatCount = INFINITY;
        scan->addAnimation(sweep, "sweep");
        panel->addSublayer(scan);
    }
    // The memory rows are measured from the panel's foot: at a height of 300 the label sits at
    // 204, the bar at 220 and the Wi-Fi rows at 240.
    s.memLabel = label("MEM", 10, paletteText().withAlpha(0.45), TextAlign::left, CGRect(2, H - 96, W - 8, 14), panel, true, false);
    s.memTrack = Layer::make();
    s.memTrack->setFrame(CGRect(0, H - 80, W - 6, 8));
    s.memTrack->backgroundColor = paletteText().withAlpha(0.08);
    s.memTrack->cornerRadius = 4;
    s.memTrack->contentsScale = scale_;
    panel->addSublayer(s.memTrack);
    s.memFill = Layer::make();
    // Lies exactly over the track with no width, so the bar reads empty until a sample is painted.
    s.memFill->setFrame(CGRect(0, H - 80, 0, 8));
    s.memFill->backgroundColor = accent(2);
    s.memFill->cornerRadius = 4;
    s.memFill->contentsScale = scale_;
    panel->addSublayer(s.memFill);
    console_.comms().buildWifiComms(H - 60, W, rect, paletteText().withAlpha(0.45));
    // Comes last because the labels and bars must exist before a sample is painted into them. It
    // spares a rebuilt panel from standing blank until the next reading.
    if (s.lastSample) console_.readouts().updateMetrics(*s.lastSample);
}

}  // namespace vorn
