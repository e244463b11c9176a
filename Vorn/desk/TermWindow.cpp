/*
 * Builds the desk's tile windows, with the look set in one function so that windows of other
 * classes can take it too.
 */
#include "Vorn/desk/TermWindow.h"

namespace vorn {

std::shared_ptr<TermWindow> TermWindow::make(CGRect contentRect, const std::string& title) {
    auto window = std::make_shared<TermWindow>(contentRect, WindowStyle::resizable);
    styleAsTile(*window, title);
    return window;
}

void TermWindow::styleAsTile(Window& window, const std::string& title) {
    window.setTitle(title);
    window.isReleasedWhenClosed = false;
    // A clear background shows through only while the window is not opaque.
    window.isOpaque = false;
    window.hasShadow = true;
    window.backgroundColor = Color::clear();
    window.collectionBehavior = CollectionBehavior::managed | CollectionBehavior::participatesInCycle;
}

}  // namespace vorn
