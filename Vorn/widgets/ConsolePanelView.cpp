// The console panels' frame of a redraw, their clock and measure, and their input.
#include "Vorn/widgets/ConsolePanelView.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Transaction.h"
#include "Platform/graphics/Transition.h"
#include "Platform/ui/Cursor.h"
#include "Platform/ui/Event.h"
#include "Vorn/theme/DrawnLayers.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

ConsolePanelView::ConsolePanelView(CGRect frame, double fadeSeconds) : DOVARConsoleView(frame), fadeSeconds_(fadeSeconds) {
    glow.layer()->opacity = 0;
    // Lifts the glow above sibling layers with a lower z position, in whatever order they were
    // added.
    glow.layer()->zPosition = 90;
    glow.layer()->masksToBounds = false;
    glow.restyle();
    layer()->backgroundColor = Color::black();
    layer()->cornerRadius = 12;
    layer()->masksToBounds = true;
}

Color ConsolePanelView::amber() { return Color::rgb(1.0, 176.0 / 255.0, 0.0, 1.0); }

std::string ConsolePanelView::timeOfDay(double seconds) {
    const std::time_t t = std::time_t(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char out[8];
    std::strftime(out, sizeof out, "%H:%M", &tm);
    return out;
}

void ConsolePanelView::layout() {
    DOVARConsoleView::layout();
    const CGSize size = bounds().size;
    // A layout pass that keeps the size costs no redraw. Changed content therefore needs its own
    // call to `rebuild`.
    if (size == laidFor) return;
    laidFor = size;
    rebuild();
}

double ConsolePanelView::measured(const std::string& text, double size) const {
    if (measure) return measure(text, size);
    // The text is measured in capitals, with kerning in proportion to the size: 0.08 × 20 gives
    // 1.6 at size 20.
    return AttributedString(UnicodeText::upper(text), TextAttributes(Theme::display(size), std::nullopt, 0.08 * size))
        .width();
}

double ConsolePanelView::clockNow() const {
    if (now) return now();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void ConsolePanelView::clearLayers() {
    removeDrawnLayers(*this);
    hits.clear();
    squares.clear();
}

void ConsolePanelView::rebuild() {
    ++rebuilds_;
    // Asked before the layers are cleared, because an empty panel has no old picture to fade from.
    if (!reduceMotion() && !layer()->sublayers().empty()) {
        auto fade = Transition::make(Transition::Type::fade);
        fade->duration = fadeSeconds_;
        styleFade(*fade);
        layer()->addAnimation(fade, "refresh");
    }
    // Runs for a panel too small to draw as well, so no click region outlives the picture it
    // belonged to.
    clearLayers();
    const double W = bounds().width(), H = bounds().height();
    // Both limits are exclusive: a panel of exactly 400 × 300 goes to `tooSmall`.
    if (W > 400 && H > 300) {
        Transaction::begin();
        Transaction::setDisableActions(true);
        drawPanel(W, H);
        Transaction::commit();
    } else {
        tooSmall();
    }
    // Attaches the glow on the first redraw, and again whenever clearing the layers has detached
    // it.
    if (glow.layer()->superlayer() != layer().get()) {
        glow.layer()->removeFromSuperlayer();
        layer()->addSublayer(glow.layer());
    }
}

// ---- Input

std::optional<HoverTarget> ConsolePanelView::hoverTarget(CGPoint point) {
    // The first region that contains the point wins, here and in `mouseDown`, so the glow marks
    // the region a click would run.
    for (const auto& [rect, action] : hits) {
        if (!rect.contains(point)) continue;
        // The key is the region's corner cut to whole numbers: (12.7, 40.2) gives "12,40". A
        // redraw that leaves a region in place yields the same key, so the glow does not start
        // over.
        const std::string key = std::to_string(int64_t(std::trunc(rect.minX()))) + "," +
                                std::to_string(int64_t(std::trunc(rect.minY())));
        return HoverTarget{rect, hoverRadius(rect), key};
    }
    return std::nullopt;
}

void ConsolePanelView::mouseExited(const Event&) {
    glow.clear();
    Cursor::arrow().set();
}

void ConsolePanelView::mouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    for (const auto& [rect, action] : hits) {
        if (!rect.contains(p)) continue;
        glow.press();
        // The action may redraw the panel and with it `hits`: run a copy.
        Action run = action;
        // A region without an action still consumes the click; only a click outside all regions
        // reaches the base class.
        if (run) run();
        return;
    }
    DOVARConsoleView::mouseDown(e);
}

}  // namespace vorn
