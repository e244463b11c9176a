#pragma once
// The open BRIDGE board: its tile window and the board view in it, fixed for the board's life.
#include <memory>

#include "Vorn/desk/TermWindow.h"
#include "Vorn/bridge/BridgeView.h"

namespace vorn {

struct BridgeTile {
    static inline const char* name = "VORN\u00B7BRIDGE";
    std::shared_ptr<TermWindow> window;
    std::shared_ptr<BridgeView> view;
};

}  // namespace vorn
