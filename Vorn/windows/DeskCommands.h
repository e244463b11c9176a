#pragma once
// The small desk commands as a part of the desk, which hot keys, the status menu, the console, the
// info cards and socket commands run on the shown workspace of a display: swap along the tree,
// resize, flip a split, pin to the centre column, apply a dwindle preset, open the layout picker and
// the find panel, step the theme, and the feedback context line. Each changes the layout objects and
// runs a layout pass; none moves a window itself. Its operations are the tiling's
// (Vorn/tiling/DeskCommands.cpp). Owned by the window manager and made with it; main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Vorn/windows/LayoutModel.h"
#include "VornCore/layout/DwindlePreset.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

class DisplayState;
class DeskCore;
class FindPanelToggle;

class DeskCommands {
public:
    explicit DeskCommands(DeskCore& wm) : wm(wm) {}
    DeskCommands(const DeskCommands&) = delete;
    DeskCommands& operator=(const DeskCommands&) = delete;

    // The desk the commands run on; it owns this part.
    DeskCore& wm;

    // The dwindle preset last applied per display key and workspace.
    std::map<std::string, std::map<int, std::string>> dwindlePreset;
    // Where `showFind` hands its anchor (the shell installs the desk's navigation); none: nothing
    // opens.
    std::weak_ptr<FindPanelToggle> finder;

    void swap(int offset);
    void resize(double by);
    void toggleSplit();
    void nextTheme();
    void showFind();
    void openLayoutPicker(DisplayState* display, std::optional<Rect> anchor);
    DeskLayoutModel layoutModel(DisplayState& display);
    bool setCentre(WindowID id, std::optional<bool> on);
    bool isCentre(WindowID id);
    void applyDwindlePreset(DwindlePreset preset, DisplayState& display);
    std::string feedbackContext();
    // A console row's pin: the window pinned to the centre or released, the user told either way
    // (pinning needs the master-centre layout).
    void pinAction(WindowID id, bool pinned);
    // A floating window tiled into a workspace of its display, out of sight at once when that
    // workspace is not shown.
    void tileFloating(WindowID id, int workspace);
    // Lays the display's current workspace out as a desk shape ("3C 1R 2L"…); false for a bad text
    // (Vorn/tiling/ApplyShape.cpp).
    bool applyShape(const std::string& spec, DisplayState& display, bool persistToConfig);
    // The info cards' hooks: the live switch, a desk shape and a dwindle preset picked on a card.
    void onClaudeLive(bool on);
    void onShape(const std::string& spec);
    void onPreset(DwindlePreset preset);
};

}  // namespace vorn
