#pragma once
// The strip the Dock occupies or needs along a screen edge, how well a window obeyed the frame it was
// given, and which windows are panel-sized.
#include <optional>
#include <span>
#include <string_view>

#include "VornCore/layout/Geometry.h"
#include "VornCore/text/RawValue.h"

namespace vorn::DeskFit {

enum class DockSide { left, right, bottom, none };
inline constexpr RawCase<DockSide> kDockSideCases[]{
    {DockSide::left, "left"}, {DockSide::right, "right"}, {DockSide::bottom, "bottom"}, {DockSide::none, "none"}};
constexpr std::span<const RawCase<DockSide>> rawCases(DockSide) { return kDockSideCases; }

enum class SlotFit { ok, drifted, refused };

// The strip along the Dock's edge that presses pass through to the Dock: as thick as the margin the
// Dock leaves, at least tile + 20 (12…80) for a Dock that hides itself; none for no Dock or a strip
// thinner than 4 points.
std::optional<Rect> dockPassStrip(const Rect& screen, const Rect& visible, DockSide dock, bool autohide, double tile);

// The visible area cut back to end where that strip begins; unchanged for a Dock that does not hide.
Rect reservedVisible(const Rect& screen, const Rect& visible, DockSide dock, bool autohide, double tile);

// `refused` when the size is off by more than 40 points in either dimension, else `drifted` when the
// position is off by more than 3, else `ok`.
SlotFit slotFit(double gotX, double gotY, double gotW, double gotH, const Rect& want);

// Panel-sized: lower than 200, or lower than 400 and narrower than 500.
bool isOverlayPanel(double width, double height);

}  // namespace vorn::DeskFit
