// Pointer input handed in by the window manager: a click, a right click or the pointer's position
// becomes a region of the console, which fires its callback, moves the hover highlight or plays the
// press feedback.
#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Transaction.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {
Point pt(CGPoint p) { return Point{p.x, p.y}; }
}  // namespace

// A fresh snapshot of the regions as they are now, in the form the hit test takes. Rows,
// navigation pads and dash pads keep the order of their source lists, because click uses the
// returned index to find the entry again.
ConsoleHits ConsoleWindow::hits() const {
    ConsoleHits h;
    for (const auto& [rect, item] : s.rowHits) h.rows.push_back(toRect(rect));
    // Each pin is tied to the row with the same window id: a match in the third row gives 2.
    // Without a match the index equals the number of rows, which the bounds check in click
    // rejects.
    for (const auto& [rect, item] : s.pinHits) {
        h.pins.push_back(toRect(rect));
        size_t row = 0;
        while (row < s.rowHits.size() && s.rowHits[row].second.id != item.id) ++row;
        h.pinRows.push_back(row);
    }
    h.strip = toRect(s.stripRect);
    h.nav = s.navRects;
    for (const auto& [rect, run] : s.dashHits) h.dash.push_back(toRect(rect));
    h.app = toRect(s.appRect);
    h.lay = toRect(s.layRect);
    h.cog = toRect(s.cogRect);
    h.stardate = toRect(s.stardateRect);
    h.weather = toRect(s.weatherRect);
    h.temp = toRect(s.tempRect);
    h.ai = toRect(s.aiRect);
    h.comms = toRect(s.commsRect);
    h.mic = toRect(s.micRect);
    h.wf = toRect(s.wfRect);
    h.ssd = toRect(s.ssdRect);
    h.cpu = toRect(s.cpuRect);
    h.mem = toRect(s.memRect);
    return h;
}

// ConsoleFeed tests these to decide whether a click is swallowed. They come from the same snapshot
// as click uses, so both judge by the same regions.
std::vector<CGRect> ConsoleWindow::clickRects() const {
    std::vector<CGRect> out;
    for (const Rect& r : hits().clickRects()) out.push_back(toCGRect(r));
    return out;
}

// The hit test names the region and says whether to pulse; this method only turns the answer into
// a callback. The press feedback starts first, before a callback can change the layers.
void ConsoleWindow::click(CGPoint p, bool shift) {
    using Kind = ConsoleHits::Kind;
    ConsoleHits::Click c = hits().click(pt(p), shift, Theme::cassette);
    if (c.pulse) pressPulse();
    auto call = [](const Callback& f) {
        // A callback that was never set is skipped.
        if (f) f();
    };
    // Callbacks may repaint the list; take what they need before calling.
    auto rowItem = [this](size_t i) { return i < s.rowHits.size() ? std::optional(s.rowHits[i].second) : std::nullopt; };
    switch (c.kind) {
        case Kind::trade:
            if (auto item = rowItem(c.index); item && s.onTrade) s.onTrade(*item);
            break;
        case Kind::pin:
            if (auto item = rowItem(c.index); item && s.onPin) s.onPin(*item);
            break;
        case Kind::nav:
            // The index is a place in the list of pads, while the callback gets the pad's own
            // direction value.
            if (c.index < s.navRects.size() && s.onNav) s.onNav(s.navRects[c.index].dir);
            break;
        case Kind::app: call(s.onApp); break;
        case Kind::layout: call(s.onLayout); break;
        case Kind::cog: call(s.onCog); break;
        case Kind::ai: call(s.onAI); break;
        case Kind::mic: call(s.onMic); break;
        case Kind::dash:
            // The callback is copied before it runs, so it survives even if it rebuilds the list
            // that held it.
            if (c.index < s.dashHits.size()) call(Callback(s.dashHits[c.index].second));
            break;
        case Kind::comms: call(s.onComms); break;
        case Kind::temp: call(s.onTemp); break;
        case Kind::stardate: call(s.onStardate); break;
        case Kind::weather: call(s.onWeather); break;
        case Kind::wifi: call(s.onWiFi); break;
        case Kind::ssd: call(s.onSSD); break;
        case Kind::cpu: call(s.onCPU); break;
        case Kind::mem: call(s.onMEM); break;
        case Kind::workspace:
            // For the strip the index itself is the workspace number and needs no lookup.
            if (s.onWorkspace) s.onWorkspace(static_cast<int>(c.index));
            break;
        case Kind::toggle:
            if (auto item = rowItem(c.index); item && s.onToggle) s.onToggle(*item);
            break;
        case Kind::focus:
            if (auto item = rowItem(c.index); item && s.onFocus) s.onFocus(item->id);
            break;
        default: break;
    }
}

// A row opens its menu at the pointer, or trades the window if no menu callback is set. A
// workspace cell switches just as a left click does. A miss ends without press feedback.
void ConsoleWindow::rightClick(CGPoint p) {
    using Kind = ConsoleHits::Kind;
    ConsoleHits::Click c = hits().rightClick(pt(p));
    if (c.kind == Kind::none) return;
    pressPulse();
    if (c.kind == Kind::rowMenu && c.index < s.rowHits.size()) {
        // Copied because the callback may repaint the list and replace this entry.
        WindowItem item = s.rowHits[c.index].second;
        if (s.onRowMenu) s.onRowMenu(item, p);
        else if (s.onTrade) s.onTrade(item);
    } else if (c.kind == Kind::workspace && s.onWorkspace) {
        s.onWorkspace(static_cast<int>(c.index));
    }
}

// Builds a key for the region under the pointer and acts only when the key changes. Pointer moves
// arrive in quick succession, so most end at that comparison.
void ConsoleWindow::hover(CGPoint p) {
    std::optional<Rect> dot;
    if (Theme::cassette && s.commsDot) dot = toRect(s.commsDot->frame());
    ConsoleHits::Hover h = hits().hover(pt(p), dot);
    std::string key = h.key;
    // The window id is part of the key, so another window moving into the same row counts as a
    // change: a region key of row with window 42 becomes row42.
    if (h.row && *h.row < s.rowHits.size()) key += std::to_string(s.rowHits[*h.row].second.id);
    if (key == s.hoverKey) return;
    s.hoverKey = key;
    // In the cassette look the application pill doubles as a caption for the hovered region,
    // unless a drop hint occupies it.
    if (Theme::cassette && !s.dropHint && s.appText) {
        Transaction::Scope quiet(true);
        std::string text;
        if (h.comms) {
            std::string joined;
            for (const auto& name : s.lastBlocked) joined += (joined.empty() ? "" : " \u00B7 ") + name;
            text = "\u25B8 " + UnicodeText::upper(s.lastBlocked.empty() ? "COMMS " + std::to_string(s.lastComms)
                                                                         : "BLOCKED " + joined);
        } else if (h.row && *h.row < s.rowHits.size()) {
            text = "\u25B8 " + UnicodeText::upper(s.rowHits[*h.row].second.name);
        } else {
            // Away from the rows and the comms region, the pill goes back to the remembered
            // application.
            text = UnicodeText::upper(s.lastApp.value_or("\u2014"));
        }
        s.appText->string = text;
    }
    Transaction::begin();
    // Implicit animation is wanted here, so the highlight glides to its new region in 0.16 s.
    Transaction::setDisableActions(false);
    Transaction::setAnimationDuration(0.16);
    Transaction::setAnimationTimingFunction(TimingFunction::named(TimingFunction::Name::easeOut));
    if (!key.empty()) {
        s.hoverLayer->setFrame(toCGRect(h.highlight));
        s.hoverLayer->cornerRadius = h.radius;
        s.hoverLayer->opacity = 1;
    } else {
        // Only the opacity changes, so the highlight fades out where it was.
        s.hoverLayer->opacity = 0;
    }
    Transaction::commit();
}

// Both animations run towards the layer's resting values and leave those values untouched, so
// nothing has to be restored afterwards.
void ConsoleWindow::pressPulse() {
    auto& layer = *s.hoverLayer;
    auto flashColour = BasicAnimation::make("backgroundColor");
    flashColour->fromValue = toColor(Theme::palette().primary.withAlpha(0.35));
    flashColour->toValue = layer.backgroundColor.value_or(Color::clear());
    flashColour->duration = 0.3;
    flashColour->timingFunction = TimingFunction::named(TimingFunction::Name::easeOut);
    layer.addAnimation(flashColour, "press");
    // Reduce Motion keeps the colour flash and drops the squeeze.
    if (MotionPreference::reduceMotion()) return;
    auto squeeze = SpringAnimation::make("transform.scale");
    squeeze->fromValue = 0.93;
    squeeze->toValue = 1.0;
    squeeze->damping = 11;
    squeeze->stiffness = 320;
    squeeze->mass = 0.6;
    // The settling time depends on damping, stiffness and mass, so it is read after they are set;
    // a shorter duration would cut the spring off.
    squeeze->duration = squeeze->settlingDuration();
    layer.addAnimation(squeeze, "squeeze");
}

}  // namespace vorn
