/*
 * Draws the group toggles and holds the query field, and turns both into one report of item kinds
 * and query text. `on` holds the labels switched on. Drawing records each toggle's frame in
 * `rects`, and clicks and hovering are tested against those frames, so nothing can be hit before
 * the first draw. A click or an edit of the query ends in `emit`, which passes the whole current
 * filter to `onChange`.
 */
#include "Vorn/agenttile/FilterBar.h"

#include "Platform/graphics/Transition.h"
#include "Vorn/agenttile/SwitchStrip.h"
#include "Vorn/agenttile/TileDrawing.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

using AgentStream::Kind;

// Starts with every group on, so the first report lets all the grouped kinds through. The labels
// in `on` must match those in `groups` exactly, as they are compared as strings.
FilterBar::FilterBar(CGRect frame)
    : View(frame),
      groups{{"SAYS", {Kind::says}}, {"HAIL", {Kind::hail, Kind::cmd}}, {"TOOLS", {Kind::tool, Kind::fault}}, {"ASK", {Kind::ask}}},
      on{"SAYS", "HAIL", "TOOLS", "ASK"},
      field(View::make<TextField>()) {
    field->delegate = this;
    addSubview(field);
}

SRGBColour FilterBar::colour(const std::string& name) {
    if (name == "SAYS") return Theme::accent(1);
    if (name == "HAIL") return Theme::accent(3);
    if (name == "TOOLS") return Theme::palette().primary;
    return TileDrawing::amber;
}

void FilterBar::draw(GraphicsContext& ctx, const CGRect&) {
    const double h = bounds().height();
    rects.clear();
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const std::string& name = groups[i].first;
        // Toggles are 64 points wide at a pitch of 70, leaving gaps of 6: the third one spans 140
        // to 204. `layout` counts on the same pitch.
        const CGRect rect(70.0 * static_cast<double>(i), 0, 64, h);
        // Inset by half the 1.5 point stroke, so the outline stays within the toggle's frame.
        const CGRect capsule = rect.insetBy(0.75, 0.75);
        const SRGBColour c = colour(name);
        const bool shown = on.contains(name);
        if (shown) TileDrawing::fillCapsule(ctx, capsule, c);
        else TileDrawing::strokeCapsule(ctx, capsule, c.withAlpha(0.6), 1.5);
        const SRGBColour ink = shown ? Theme::ink(c) : c.withAlpha(0.8);
        TileDrawing::drawLine(*this, ctx, TileDrawing::label(name, Theme::display(12), ink, 1.1), rect, TextAlignment::center);
        rects.push_back(rect);
    }
    if (field) {
        const CGRect f = field->frame();
        const CGRect behind(f.minX() - 8, f.minY() - 3, f.width() + 16, f.height() + 6);
        TileDrawing::fillRounded(ctx, behind, h / 2, Theme::palette().panel);
    }
}

void FilterBar::layout() {
    if (!field) return;
    // With four groups the field starts at 4 × 70 + 4 = 284. In a bar 400 wide it gets 116 points;
    // in a narrower one it keeps at least 60 and may run past the edge.
    const double left = static_cast<double>(groups.size()) * 70 + 4;
    const CGRect b = bounds();
    field->setFrame(CGRect(left, 3, std::max(b.width() - left, 60.0), b.height() - 6));
}

// A group can stand for several kinds: HAIL alone reports both `hail` and `cmd`. With all groups
// off the set is empty, and the query is still sent.
void FilterBar::emit() {
    Kinds kinds;
    for (const auto& [label, members] : groups)
        if (on.contains(label)) kinds.insert(members.begin(), members.end());
    if (onChange) onChange(kinds, field ? field->stringValue() : std::string());
}

void FilterBar::mouseDown(const Event& e) {
    const CGPoint p = convertFromWindow(e.locationInWindow);
    for (std::size_t i = 0; i < rects.size() && i < groups.size(); ++i) {
        if (!rects[i].contains(p)) continue;
        glow.press();
        const std::string& label = groups[i].first;
        // `erase` returns 0 when the label was not there, which means the group was off and is now
        // switched on.
        if (!on.erase(label)) on.insert(label);
        if (!MotionPreference::reduceMotion() && layer()) {
            auto fade = Transition::make(Transition::Type::fade);
            fade->duration = 0.25;
            fade->timingFunction = SwitchStrip::ease();
            layer()->addAnimation(fade, "toggle");
        }
        setNeedsDisplay();
        emit();
        return;
    }
}

// The key is built from the toggle's position, "f0" for the first, so each toggle is a separate
// hover target.
std::optional<HoverTarget> FilterBar::hoverTarget(CGPoint point) {
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(point)) return HoverTarget{rects[i], rects[i].height() / 2, "f" + std::to_string(i)};
    return std::nullopt;
}

}  // namespace vorn
