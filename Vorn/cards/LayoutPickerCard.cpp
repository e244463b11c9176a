// The layout picker card: the desk shapes that fit the workspace (master-centre) or the four dwindle
// presets, each a tile with a sketch and its name; the arrangement in force is marked. A click closes
// the card and hands the choice to the window manager.
#include <cmath>

#include "Platform/graphics/Layer.h"
#include "Platform/graphics/TextLayer.h"
#include "Vorn/cards/CardGeometry.h"
#include "Vorn/cards/LayoutPickerCard.h"

#include "Vorn/cards/InfoCards.h"
#include "Vorn/cards/ShapeTile.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/cards/CardRules.h"

namespace vorn {

namespace {

using K = CardTint::Kind;

// A cell of a sketch at (x, y, w, h) within the sketch layer (bottom-left coordinates of `height`).
void cell(Layer& sketch, double height, double x, double y, double w, double h, CardTint tint) {
    auto c = Layer::make();
    // The inset of 1 on each side leaves a gap of 2 between neighbouring cells: a cell 30 wide is
    // drawn 28 wide. The floor of 0 keeps a cell under 2 points from getting a negative size.
    c->setFrame(flipIn(CGRect(x + 1, y + 1, std::max(w - 2, 0.0), std::max(h - 2, 0.0)), height));
    c->cornerRadius = 2;
    c->backgroundColor = InfoCards::color(tint);
    sketch.addSublayer(c);
}

// Draws the side columns as stacks of equal cells and gives the centre what is left. In a sketch
// 100 wide with both sides filled, each side takes 22.5 and the centre 55; with no left column the
// centre starts at 0 and takes 77.5.
void sketchShape(Layer& sketch, const DeskShape& shape) {
    const double w = sketch.bounds.width(), h = sketch.bounds.height();
    const double s = 0.225 * w;
    for (int i = 0; i < shape.left; ++i) cell(sketch, h, 0, h / shape.left * i, s, h / shape.left, CardTint::accentAt(0));
    const double start = shape.left > 0 ? s : 0;
    const double width = w - (shape.left > 0 ? s : 0) - (shape.right > 0 ? s : 0);
    // A centre count of 0 is drawn as one cell, which also keeps the divisions below from dividing
    // by zero.
    const int n = std::max(shape.centre.n, 1);
    for (int i = 0; i < n; ++i) {
        // Rows share out the height; any other kind of centre is drawn as columns sharing out the
        // width.
        if (shape.centre.kind == DeskShape::Centre::Kind::rows) cell(sketch, h, start, h / n * i, width, h / n, CardTint::of(K::primary));
        else cell(sketch, h, start + width / n * i, 0, width / n, h, CardTint::of(K::primary));
    }
    for (int i = 0; i < shape.right; ++i)
        cell(sketch, h, start + width, h / shape.right * i, s, h / shape.right, CardTint::accentAt(0));
}

void sketchPreset(Layer& sketch, DwindlePreset preset) {
    const double w = sketch.bounds.width(), h = sketch.bounds.height();
    const CardTint p = CardTint::of(K::primary);
    switch (preset) {
        case DwindlePreset::columns:
            for (int i = 0; i < 3; ++i) cell(sketch, h, w / 3 * i, 0, w / 3, h, p);
            break;
        case DwindlePreset::rows:
            for (int i = 0; i < 3; ++i) cell(sketch, h, 0, h / 3 * i, w, h / 3, p);
            break;
        case DwindlePreset::grid:
            // The remainder picks the column and the integer division the row: i = 2 gives column
            // 0, row 1, and i = 3 gives column 1, row 1.
            for (int i = 0; i < 4; ++i) cell(sketch, h, w / 2 * (i % 2), h / 2 * (i / 2), w / 2, h / 2, p);
            break;
        // One cell takes 60% of the width at full height, and two in the accent colour split the
        // remaining 40% into halves.
        case DwindlePreset::mainStack:
            cell(sketch, h, 0, 0, 0.6 * w, h, p);
            cell(sketch, h, 0.6 * w, 0, 0.4 * w, 0.5 * h, CardTint::accentAt(0));
            cell(sketch, h, 0.6 * w, 0.5 * h, 0.4 * w, 0.5 * h, CardTint::accentAt(0));
            break;
    }
}

}  // namespace

// Everything is drawn here, once, including the selected look, so a change of selection or theme
// needs a new tile. The `draw` callback is used during construction and not kept.
ShapeTile::ShapeTile(CGRect frame, const std::string& label, bool selected, const std::function<void(Layer&)>& draw)
    : View(frame), selected(selected) {
    setWantsLayer(true);
    identifier = "tile." + label;
    const double W = frame.width(), H = frame.height();
    Layer& l = *layer();
    l.cornerRadius = 8;
    l.backgroundColor = selected ? InfoCards::color(CardTint::of(K::band, 0.22)) : InfoCards::color(CardTint::of(K::panel));
    l.borderWidth = selected ? 2 : 1;
    l.borderColor = selected ? InfoCards::color(CardTint::of(K::band)) : InfoCards::color(CardTint::of(K::text, 0.12));
    sketch = Layer::make();
    // Leaves 8 points at the sides, 8 above and 22 below; the name sits in that lower band, from 5
    // to 19. The frame has to be set before `draw` runs, because the sketch functions take their
    // scale from the layer's bounds.
    sketch->setFrame(flipIn(CGRect(8, 22, W - 16, H - 30), H));
    if (draw) draw(*sketch);
    l.addSublayer(sketch);
    auto name = std::make_shared<TextLayer>();
    name->setFrame(flipIn(CGRect(0, 5, W, 14), H));
    name->alignmentMode = TextAlignment::center;
    name->attributedString = AttributedString(label, TextAttributes(Theme::display(11),
                                                                    selected ? InfoCards::color(CardTint::of(K::band))
                                                                             : InfoCards::color(CardTint::of(K::text, 0.8)),
                                                                    1));
    l.addSublayer(name);
}

void ShapeTile::mouseDown(const Event&) {
    if (onPick) onPick();
}

void LayoutPickerCard::toggle(const Rect& near, LayoutKind kind, int windowCount, const std::vector<DeskShape>& shapes,
                              const std::optional<std::string>& current) {
    // The same name is passed to show at the end; the two have to match for a second toggle to
    // close the card.
    if (cards_.showing() == "layouts") {
        cards_.close();
        return;
    }
    // Whatever other card is open goes first, since show replaces the panel without putting the
    // old one away.
    cards_.close();
    const bool master = kind == LayoutKind::masterCenter;
    const int n = master ? int(shapes.size()) : int(std::size(kDwindlePresetCases));
    // Possible only for master-centre, when no shape was handed in: the open card has been closed
    // by then and no new one appears.
    if (n == 0) return;
    const auto size = CardRules::layoutsCardSize(n);
    auto view = cards_.card(size.w, size.h,
                     master ? "Master \u00b7 Centre \u00b7 " + std::to_string(windowCount) + " windows" : "Dwindle \u00b7 presets");
    // The tiles belong to the panel that the cards own, so their click handlers hold a weak
    // reference to avoid a cycle.
    std::weak_ptr<InfoCards> weak = cards_.weak_from_this();
    for (int i = 0; i < n; ++i) {
        // Tiles are placed from the card's height, so the size used here has to be the one the
        // card was built with.
        const Rect r = CardRules::layoutsTile(i, size.h);
        const CGRect frame(r.x, r.y, r.w, r.h);
        std::shared_ptr<ShapeTile> tile;
        if (master) {
            const DeskShape shape = shapes[size_t(i)];
            // The spec string serves three ends: it is the tile's label, it is compared with
            // `current` to mark the shape in force, and it is what onShape receives.
            const std::string spec = shape.spec();
            tile = std::make_shared<ShapeTile>(frame, spec, current && *current == spec, [shape](Layer& l) { sketchShape(l, shape); });
            tile->onPick = [weak, spec] {
                auto self = weak.lock();
                if (!self) return;
                self->close();
                if (self->onShape) self->onShape(spec);
            };
        } else {
            const DwindlePreset preset = kDwindlePresetCases[i].value;
            const std::string raw(kDwindlePresetCases[i].raw);
            // The label is for reading only; `current` is compared with the preset's raw name, so
            // that is the form a caller has to pass. Without a `current`, no tile is marked.
            tile = std::make_shared<ShapeTile>(frame, std::string(vorn::label(preset)), current && *current == raw,
                                               [preset](Layer& l) { sketchPreset(l, preset); });
            tile->onPick = [weak, preset] {
                auto self = weak.lock();
                if (!self) return;
                self->close();
                if (self->onPreset) self->onPreset(preset);
            };
        }
        view->addSubview(tile);
    }
    cards_.show(view, "layouts", near, false);
}

}  // namespace vorn
