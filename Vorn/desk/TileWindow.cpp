#include "Vorn/desk/TileWindow.h"

namespace vorn {

std::shared_ptr<TileWindow> TileWindow::dashboard(const std::string& title) {
    auto window = std::make_shared<TileWindow>(CGRect(0, 0, 1400, 820), WindowStyle::resizable);
    window->setTitle(title);
    window->isReleasedWhenClosed = false;
    window->backgroundColor = Color::clear();
    window->isOpaque = false;
    window->hasShadow = true;
    window->collectionBehavior = CollectionBehavior::managed | CollectionBehavior::participatesInCycle;
    return window;
}

}  // namespace vorn
