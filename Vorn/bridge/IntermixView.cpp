/*
 * Builds a tube, cells and captions as layers and runs one repeating opacity pulse on every cell,
 * shifted by column so that it reads as a moving band. update() drives it: a new size or theme
 * rebuilds the layers, and a new pace restarts the pulse. A rebuild sets `period` to 0, so the
 * pace check later in the same call sees no running sweep. `machine` is read only while building,
 * so it has to be set before the update that rebuilds.
 */
#include "Vorn/bridge/IntermixView.h"

#include "Platform/graphics/Animation.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/ui/Window.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/bridge/IntermixGeometry.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

IntermixView::IntermixView(CGRect frame) : View(frame) {
    setWantsLayer(true);
    // The tube is added once and first, so the cells and captions added by each build lie above
    // it.
    layer()->addSublayer(tube);
}

void IntermixView::update(int workingAgents, const std::string& themeKey) {
    const CGSize size = bounds().size;
    if (!(size == laidSize_) || themeKey != laidTheme_) {
        laidSize_ = size;
        laidTheme_ = themeKey;
        build();
    }
    const double p = IntermixGeometry::period(workingAgents);
    if (IntermixGeometry::restarts(period, p)) {
        period = p;
        animate();
    }
}

void IntermixView::build() {
    ++builds_;
    for (auto& c : cells) c->removeFromSuperlayer();
    for (auto& l : labels) l->removeFromSuperlayer();
    cells.clear();
    labels.clear();
    const auto shape = IntermixGeometry::shape(bounds().width(), bounds().height(), machine);
    const Color accent = toColor(Theme::accent(3));
    tube->setFrame(CGRect(shape.tube.x, shape.tube.y, shape.tube.w, shape.tube.h));
    tube->cornerRadius = 6;
    tube->backgroundColor = accent.blended(0.55, Color::black()).value_or(Color::black());
    tube->borderWidth = 1;
    tube->borderColor = accent.withAlpha(0.55);
    const Color cellColour = accent.blendedOr(0.45, Color::white());
    for (const auto& c : shape.cells) {
        auto cell = Layer::make();
        cell->setFrame(CGRect(c.frame.x, c.frame.y, c.frame.w, c.frame.h));
        cell->cornerRadius = shape.cellRadius;
        cell->backgroundColor = cellColour;
        cell->opacity = 0.5;
        // The column travels in the layer's name, and animate() reads it back to time the cell:
        // column 4 is "col:4".
        cell->name = "col:" + std::to_string(c.column);
        layer()->addSublayer(cell);
        cells.push_back(cell);
    }
    double scale = 2;
    // A view not yet in a window keeps the scale of 2.
    if (window())
        if (auto screen = window()->screen()) scale = screen->backingScaleFactor;
    for (const auto& caption : shape.captions) {
        auto t = TextLayer::make();
        t->setFrame(CGRect(caption.frame.x, caption.frame.y, caption.frame.w, caption.frame.h));
        t->contentsScale = scale;
        t->attributedString = AttributedString(
            UnicodeText::upper(caption.text),
            TextAttributes(Theme::display(9), toColor(Theme::palette().text).withAlpha(0.45), 1.2));
        layer()->addSublayer(t);
        labels.push_back(t);
    }
    period = 0;
}

void IntermixView::animate() {
    // With reduced motion the cells get a steady opacity instead of a sweep.
    if (MotionPreference::reduceMotion()) {
        for (auto& c : cells) {
            c->removeAnimation("intermix");
            c->opacity = 0.7;
        }
        return;
    }
    // The cells form two rows, so half their number is the number of columns: 20 cells give 10.
    const int K = cells.size() >= 2 ? static_cast<int>(cells.size() / 2) : 1;
    const double now = currentMediaTime();
    for (auto& c : cells) {
        c->removeAnimation("intermix");
        int column = 0;
        if (c->name.rfind("col:", 0) == 0) column = std::stoi(c->name.substr(4));
        auto a = KeyframeAnimation::make("opacity");
        // With a period of 4 s a cell brightens from 1.2 to 1.8 s, holds until 2.2 s and is dim
        // again at 2.8 s.
        a->values = {0.45, 0.45, 1.0, 1.0, 0.45, 0.45};
        a->keyTimes = {0, 0.3, 0.45, 0.55, 0.7, 1};
        a->duration = period;
        a->repeatCount = INFINITY;
        // All cells share one `now`, converted to each layer's own time, so only the column offset
        // separates them.
        a->beginTime = c->convertTime(now, nullptr) + IntermixGeometry::beginOffset(column, K, period);
        c->addAnimation(a, "intermix");
    }
}

}  // namespace vorn
