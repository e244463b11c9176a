#pragma once
// The placement of windows as a part of the desk: the configuration rule that applies to a window,
// its priority, its leaf in the workspace's tree and, on a master-centre workspace, the centre or a
// side stack; where an own tile goes; and a refusing window turned into a centred overlay. Its
// operations are the tiling's (Vorn/tiling/Placement.cpp). Owned by the window manager and made with
// it; main thread only.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/config/VornConfig.h"
#include "VornCore/layout/DeskShape.h"
#include "VornCore/layout/Geometry.h"
#include "VornCore/layout/TitlePattern.h"

namespace vorn {

class DisplayState;
class DeskCore;
struct Managed;

class DeskPlacement {
public:
    explicit DeskPlacement(DeskCore& wm) : wm(wm) {}
    DeskPlacement(const DeskPlacement&) = delete;
    DeskPlacement& operator=(const DeskPlacement&) = delete;

    // The desk whose windows are placed; it owns this part.
    DeskCore& wm;

    // The configuration's window rules, and their title patterns compiled once.
    std::vector<VornConfig::Rule> rules;
    std::map<std::string, TitlePattern> regexCache;
    // When each pinned centre window left the desk: one back within ten minutes goes to the centre.
    std::map<WindowID, double> leftCentre;

    // The first rule whose bundle and title pattern match; none when none does.
    std::optional<VornConfig::Rule> matchRule(const std::optional<std::string>& bundle,
                                              const std::optional<std::string>& title);
    Priority priority(const Managed& record);
    // Puts a managed window into its workspace's tree, beside the focused window when that one is
    // on the same workspace.
    void insertIntoLayout(WindowID id);
    // The tile a new own tile goes beside: the focused one, else the largest.
    std::optional<WindowID> insertionTarget(DisplayState& display);
    // Floats the window as an overlay centred on its display, clear of the other floats' title bars.
    void floatCentred(WindowID id, const Rect& frame);
};

}  // namespace vorn
