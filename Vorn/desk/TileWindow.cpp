/*
 * Makes the dashboards' window, borrowing the shared tile look from TermWindow instead of setting
 * its own.
 */
#include "Vorn/desk/TileWindow.h"

#include "Vorn/desk/TermWindow.h"

namespace vorn {

std::shared_ptr<TileWindow> TileWindow::dashboard(const std::string& title) {
    auto window = std::make_shared<TileWindow>(CGRect(0, 0, 1400, 820), WindowStyle::resizable);
    TermWindow::styleAsTile(*window, title);
    return window;
}

}  // namespace vorn
