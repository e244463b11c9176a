/*
 * Builds a titled window at a fixed starting frame and hands the caller shared ownership.
 */
#include "Vorn/desk/OwnTileWindow.h"

#include "Platform/ui/Window.h"

namespace vorn {

std::shared_ptr<Window> makeOwnTileWindow(const std::string& title) {
    auto window = std::make_shared<Window>(CGRect(0, 0, 640, 480), WindowStyle::titled);
    window->setTitle(title);
    return window;
}

}  // namespace vorn
