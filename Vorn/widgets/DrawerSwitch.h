#pragma once
// The small label in a side drawer's header that flips the agent tile's drawer slot to the other
// drawer ("FILES ⇄" in the thoughts drawer, "THOUGHTS ⇄" in the files drawer). The key it names
// shows only in the tool tip; the shortcut itself belongs to the tile.
#include <functional>
#include <string>

#include "Platform/ui/TextField.h"

namespace vorn {

class DrawerSwitch : public TextField {
public:
    DrawerSwitch(std::string to, const std::string& key);

    std::function<void()> onClick;
    const std::string to;
    const std::string toolTip;

    // The target's name and " ⇄" in the display face, accent 3; follows theme changes.
    void paint();

    void mouseDown(const Event& e) override;
    void resetCursorRects() override;
    std::string stringForToolTip(CGPoint point) override;
    void resizeSubviews(CGSize oldSize) override;
};

}  // namespace vorn
