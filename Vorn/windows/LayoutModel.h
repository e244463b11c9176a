#pragma once
// What the layout picker and the status menu offer for a display's current workspace: its layout
// kind and window count, the desk shapes for that many windows, the dwindle presets, and the
// current choice.
#include <optional>
#include <string>
#include <vector>

#include "VornCore/layout/DeskShape.h"
#include "VornCore/layout/LayoutKind.h"

namespace vorn {

// Named apart from the status menu's LayoutModel (Vorn/shell/ShellDesk.h) until the two are made one.
struct DeskLayoutModel {
    LayoutKind kind = LayoutKind::dwindle;
    int windowCount = 0;
    std::vector<DeskShape> shapes;
    std::vector<std::string> presets;
    // The master-centre layout's shape text, else the dwindle preset last applied here.
    std::optional<std::string> current;
};

}  // namespace vorn
