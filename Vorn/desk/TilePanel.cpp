/*
 * Opens and closes one panel tile and keeps its refresh timer in step. A derived panel must call
 * attach first, because toggle does nothing without a live window manager and the timer reaches
 * the panel only through self_.
 */
#include "Vorn/desk/TilePanel.h"

#include "Platform/core/RunLoop.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/desk/TermWindow.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

void TilePanel::attach(const std::shared_ptr<DeskCore>& wm, std::weak_ptr<TilePanel> self) {
    wm_ = wm;
    self_ = self;
}

bool TilePanel::closeNamed(const std::string& title) {
    if (title != kind_.tileName) return false;
    if (isOpen()) toggle();
    return true;
}

void TilePanel::toggle() {
    auto wm = wm_.lock();
    if (!wm) return;
    if (window_) {
        if (timer) loop_.cancel(timer);
        timer = 0;
        // The window number is needed for the removal, so window_ is released only after it has
        // left the desk.
        wm->remove(window_->windowNumber());
        window_->orderOut();
        window_.reset();
        forgetTile();
        UserDefaults::standard().setBool(kind_.openDefault, false);
        return;
    }
    UserDefaults::standard().setBool(kind_.openDefault, true);
    window_ = openTile();
    wm->addNative(window_, kind_.tileName);
    refresh();
    if (timer) loop_.cancel(timer);
    timer = loop_.every(kind_.refreshEvery, [self = self_] {
        if (auto panel = self.lock()) panel->refresh();
    });
}

}  // namespace vorn
