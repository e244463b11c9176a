/*
 * Looks up screens through the application's window server link, asking anew on every call.
 */
#include "Platform/ui/Screen.h"

#include "Platform/ui/Application.h"
#include "Platform/ui/Window.h"
#include "Platform/ui/WindowServerLink.h"

namespace vorn {

std::vector<Screen> Screen::screens() { return Application::shared().windowServer().screens(); }

std::optional<Screen> Screen::mainScreen() {
    auto list = screens();
    if (list.empty()) return std::nullopt;
    // A key window that reports no screen falls through to the list's first.
    if (auto key = Application::shared().keyWindow()) {
        if (auto s = key->screen()) return s;
    }
    return list.front();
}

}  // namespace vorn
